/*
 * Loads two Chinese catalogues from Qt's translations folder, each into its own translator owned
 * by the application object, installs each one, and counts those that succeed.
 */
#include "ChineseTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

int InstallChineseTranslations()
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    int loaded = 0;
    for (const QString &catalogue : {u"qt_zh_CN"_s, u"qtwebengine_zh_CN"_s}) {
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(catalogue, folder) && QCoreApplication::installTranslator(translator)) {
            ++loaded;
            continue;
        }
        // A catalogue that failed to load or install is freed here, so it stays neither installed
        // nor parented.
        delete translator;
    }
    return loaded;
}
