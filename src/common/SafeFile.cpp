#include "SafeFile.h"

#include "LargePages.h"

#include <QFile>
#include <QSaveFile>

TFileError::TFileError(const QString &path, const QString &reason)
    : std::runtime_error(QString(path + QStringLiteral(": ") + reason).toStdString()), FPath(path), FReason(reason)
{
}

void WriteFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TFileError(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw TFileError(path, reason);
    }
    if (!file.commit())
        throw TFileError(path, file.errorString());
}

QByteArray ReadWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw TFileError(path, file.errorString());
    QByteArray bytes;
    // A file of many megabytes is read into an advised buffer (see LargePages.h); whatever
    // the file holds beyond its size of a moment ago is read on after it.
    const qint64 size = file.isSequential() ? 0 : file.size();
    if (size >= LargePageWorthwhile) {
        bytes.resize(size);
        AdviseLargePages(bytes.constData(), size);
        const qint64 read = file.read(bytes.data(), size);
        bytes.truncate(qMax(read, qint64(0)));
    }
    bytes += file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TFileError(path, file.errorString());
    return bytes;
}
