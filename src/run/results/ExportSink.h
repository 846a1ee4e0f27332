#pragma once

#include "ResultExport.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// One export format, writing to a path it owns (a temporary file that the caller renames):
// the headers and column widths first, then each row's values in the same order, then Finish,
// which completes the file. Failures throw TExportError.
class TExportSink
{
public:
    virtual ~TExportSink() = default;
    virtual void Begin(const QStringList &headers, const std::vector<int> &widths) = 0;
    virtual void Row(qint64 number, const std::vector<QString> &values) = 0;   // number from 1
    virtual void Finish() = 0;
    QStringList Notes;
};

// What every export does before it writes: throws when no column or a column the table lacks is chosen.
void CheckExportColumns(const TDataTable &table, const TExportOptions &options);
// The exported columns' headers: their titles, a repeated one numbered (标题, 标题_2).
QStringList ExportHeaders(const TDataTable &table, const std::vector<TExportColumn> &columns);
// Hands the table's rows to sink, from Begin to Finish; a row whose value is empty in a column
// that asks for it is left out. A cancel returns before Finish.
TExportReport WriteExportRows(const TDataTable &table, const TExportOptions &options, TExportSink &sink,
                              const TExportProgress &progress);

std::unique_ptr<TExportSink> NewCsvSink(const QString &path, char16_t delimiter, bool guardFormulas);
std::unique_ptr<TExportSink> NewJsonLinesSink(const QString &path);
std::unique_ptr<TExportSink> NewSqliteSink(const QString &path);
std::unique_ptr<TExportSink> NewXlsxSink(const QString &path);

// The text formats' file: UTF-8 lines gathered and written a megabyte at a time.
class TTextExportFile
{
public:
    explicit TTextExportFile(const QString &path);
    void Write(const QString &text);
    void WriteBytes(QByteArrayView bytes);
    void Close();

private:
    void Spill();
    QFile FFile;
    QByteArray FBuffer;
};
