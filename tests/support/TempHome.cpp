#include "TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

TTempHome::TTempHome()
    : FPrevious(qgetenv("GARNER_HOME")), FHadPrevious(qEnvironmentVariableIsSet("GARNER_HOME"))
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    qputenv("GARNER_HOME", FDir.path().toLocal8Bit());
}

TTempHome::~TTempHome()
{
    if (FHadPrevious)
        qputenv("GARNER_HOME", FPrevious);
    else
        qunsetenv("GARNER_HOME");
}

void TTempHome::Write(const QString &name, const QByteArray &bytes) const
{
    const QString path = File(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray TTempHome::Read(const QString &name) const
{
    QFile file(File(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString FixturePath(const QString &name)
{
    return QDir(QStringLiteral(GARNER_FIXTURES_DIR)).filePath(name);
}
