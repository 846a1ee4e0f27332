/*
 * Names, lists and prunes evidence pieces in a folder under the result folder; a piece is every
 * file that shares one base name.
 */
#include "EvidenceFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

TEvidenceFolder::TEvidenceFolder(const QString &resultFolder) : FPath(QDir(resultFolder).filePath(u"evidence"_s)) {}

QString TEvidenceFolder::NewPiece(const QString &reason, const QDateTime &when) const
{
    QDir().mkpath(FPath);
    QString safeReason;
    for (const QChar c : reason)
        safeReason += c.isLetterOrNumber() && c.unicode() < 128 ? c.toLower() : u'-';
    const QString stem = when.toString(u"yyyyMMdd-HHmmss-zzz"_s) + u'-' + safeReason;
    const QDir dir(FPath);
    QString name = stem;
    // When files of any extension already use the stem, "-2", "-3", … is appended until a name is
    // free.
    for (int n = 2; !dir.entryList({name + u".*"_s}, QDir::Files).isEmpty(); ++n)
        name = stem + u'-' + QString::number(n);
    return dir.filePath(name);
}

QStringList TEvidenceFolder::Pieces() const
{
    QSet<QString> names;
    for (const QFileInfo &file : QDir(FPath).entryInfoList(QDir::Files))
        names.insert(file.completeBaseName());
    QStringList pieces(names.begin(), names.end());
    pieces.sort();
    return pieces;
}

void TEvidenceFolder::Prune(int keep) const
{
    const QStringList pieces = Pieces();
    QDir dir(FPath);
    // Name order is time order. With 25 pieces and keep 20, the first 5 are deleted.
    for (qsizetype i = 0; i + keep < pieces.size(); ++i)
        for (const QString &file : dir.entryList({pieces.at(i) + u".*"_s}, QDir::Files))
            dir.remove(file);
}
