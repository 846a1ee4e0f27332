/*
 * Keeps a result folder's index.dat as a one-record table through TPelMemoryDataSet. The reader
 * returns nothing when the file is absent, has no record, or lacks the pageindex field. Source is
 * optional and stays empty when its field is missing. The writer creates the folder first and
 * always writes both fields into one fresh record.
 */
#include "PageIndexFile.h"

#include "PelMemoryDataSet.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {

QString IndexPath(const QString &folder)
{
    return QDir(folder).filePath(u"index.dat"_s);
}

} // namespace

std::optional<TPageIndex> ReadPageIndex(const QString &folder)
{
    const QString path = IndexPath(folder);
    if (!QFile::exists(path))
        return std::nullopt;
    TPelMemoryDataSet table;
    table.LoadFromFile(path);
    if (table.IsEmpty() || !table.FindField(u"pageindex"_s))
        return std::nullopt;
    TPageIndex index;
    index.PageIndex = table.FieldByName(u"pageindex"_s)->AsInteger();
    // Files without a source field still load, with Source left empty.
    if (table.FindField(u"source"_s))
        index.Source = table.FieldByName(u"source"_s)->AsString();
    return index;
}

void WritePageIndex(const QString &folder, const TPageIndex &index)
{
    QDir().mkpath(folder);
    TPelMemoryDataSet table;
    table.Fields()->Add(u"pageindex"_s, TMFieldType::mftInteger);
    table.Fields()->Add(u"source"_s, TMFieldType::mftString);
    table.Append();
    table.FieldByName(u"pageindex"_s)->SetAsInteger(index.PageIndex);
    table.FieldByName(u"source"_s)->SetAsString(index.Source);
    table.SaveToFile(IndexPath(folder));
}
