#pragma once

#include <QString>

#include <optional>

// index.dat in a rule's result folder: a record table in the stored form with the columns
// pageindex (the page a run reached) and source (that page's source), one record.
struct TPageIndex
{
    int PageIndex = 0;
    QString Source;
};

// Nothing when the file is not there or holds no record; throws (EReadError, TFileError) when
// it cannot be read.
std::optional<TPageIndex> ReadPageIndex(const QString &folder);
// Replaces the file only once the new one is whole.
void WritePageIndex(const QString &folder, const TPageIndex &index);
