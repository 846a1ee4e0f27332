#include "SafeFile.h"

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
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw TFileError(path, file.errorString());
    return bytes;
}
