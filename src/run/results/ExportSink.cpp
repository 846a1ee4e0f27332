/*
 * Gathers text export output as UTF-8 and writes it to the file once a megabyte has built up.
 * Close writes the rest and flushes.
 */
#include "ExportSink.h"

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype SpillSize = qsizetype(1) << 20;

} // namespace

TTextExportFile::TTextExportFile(const QString &path) : FFile(path)
{
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TExportError(u"%1: %2"_s.arg(path, FFile.errorString()));
    // The extra quarter leaves room for the append that crosses the limit.
    FBuffer.reserve(SpillSize + SpillSize / 4);
}

void TTextExportFile::Write(const QString &text)
{
    FBuffer += text.toUtf8();
    if (FBuffer.size() >= SpillSize)
        Spill();
}

void TTextExportFile::WriteBytes(QByteArrayView bytes)
{
    FBuffer.append(bytes.data(), bytes.size());
    if (FBuffer.size() >= SpillSize)
        Spill();
}

void TTextExportFile::Spill()
{
    // A short write is an error, and the buffer is emptied only after a full write.
    if (FFile.write(FBuffer) != FBuffer.size())
        throw TExportError(u"%1: %2"_s.arg(FFile.fileName(), FFile.errorString()));
    FBuffer.resize(0);
}

void TTextExportFile::Close()
{
    Spill();
    if (!FFile.flush())
        throw TExportError(u"%1: %2"_s.arg(FFile.fileName(), FFile.errorString()));
    FFile.close();
}
