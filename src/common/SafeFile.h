#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// A file that could not be read or written; the message names the file and the reason.
class TFileError : public std::runtime_error
{
public:
    TFileError(const QString &path, const QString &reason);
    const QString &Path() const { return FPath; }
    const QString &Reason() const { return FReason; }

private:
    QString FPath;
    QString FReason;
};

// Writes bytes to a temporary file beside path, flushes it to disk and renames it over path.
// A crash, a full disk or a failed write never leaves a cut-short file: on failure the old
// file is untouched and TFileError is thrown.
void WriteFileAtomically(const QString &path, const QByteArray &bytes);

// Reads a whole file; throws TFileError when it cannot be opened or read.
QByteArray ReadWholeFile(const QString &path);
