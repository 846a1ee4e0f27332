#include "TempHome.h"

#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <stdexcept>

TTempHome::TTempHome()
    : FPrevious(qgetenv("GARNER_HOME")), FHadPrevious(qEnvironmentVariableIsSet("GARNER_HOME"))
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary program folder");
    qputenv("GARNER_HOME", FDir.path().toLocal8Bit());
}

namespace {

// Every entry under folder with its size and time of change.
QString Snapshot(const QString &folder)
{
    QString text;
    for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo info(it.next());
        text += info.filePath() + u' ' + QString::number(info.size()) + u' '
                + QString::number(info.lastModified().toMSecsSinceEpoch()) + u'\n';
    }
    return text;
}

// The browser engine writes what a closed profile kept on threads of its own, shortly after
// the profile has gone, and offers no word when it is done; so the folder is left alone
// until it has stayed unchanged for a while (bounded, should the engine never stop).
void WaitUntilStill(const QString &folder)
{
    constexpr qint64 StillMs = 500;
    constexpr qint64 LimitMs = 10000;
    QElapsedTimer total;
    QElapsedTimer still;
    total.start();
    still.start();
    QString last = Snapshot(folder);
    while (still.elapsed() < StillMs && total.elapsed() < LimitMs) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
        const QString now = Snapshot(folder);
        if (now != last) {
            last = now;
            still.restart();
        }
    }
}

} // namespace

TTempHome::~TTempHome()
{
    // The browser profile writes into its folder until it is closed; closed after the
    // folder went, it would make the folder again.
    if (ReleaseProgramFolder())
        WaitUntilStill(FDir.path());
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
