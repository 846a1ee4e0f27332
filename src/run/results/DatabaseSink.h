#pragma once

#include "DatabaseExport.h"
#include "DatabaseTable.h"
#include "ExportSink.h"

#include <memory>
#include <optional>

// The export into one kind of database server: the steps are shared, the client library's
// calls are the kind's (PostgresSink.cpp, MariaDbSink.cpp). A sink that did not finish rolls
// its transaction back when it goes.
class TDatabaseSink : public TExportSink
{
public:
    TDatabaseSink(const TDatabaseTarget &target, const QStringList &keyHeaders)
        : FAddress(target.Address), FPassword(target.Password), FRuleId(target.RuleId), FKeyHeaders(keyHeaders)
    {
    }

    // The table's columns in order; empty when there is no such table.
    virtual QStringList ExistingColumns() = 0;

    void Begin(const QStringList &headers, const std::vector<int> &widths) override;
    void Row(qint64 number, const std::vector<QString> &values) override;
    void Finish() override;

protected:
    virtual void Exec(const QString &sql) = 0;
    virtual void BeginTransaction() = 0;
    virtual void PrepareInsert(const QString &sql, int parameters) = 0;
    virtual void Insert(const std::vector<QString> &values) = 0;
    virtual void Commit() = 0;
    // A message that names the address (never a password) and what the server said.
    QString Failure(const QString &what, const QString &serverMessage) const;

    TDatabaseAddress FAddress;
    QString FPassword;   // typed for this export; empty: none

private:
    QString FRuleId;
    QStringList FKeyHeaders;
    std::optional<TDatabaseTable> FTable;
    std::vector<QString> FRow;
};

// Both connect at once; throw TExportError when they cannot.
std::unique_ptr<TDatabaseSink> NewPostgresSink(const TDatabaseTarget &target, const QStringList &keyHeaders);
std::unique_ptr<TDatabaseSink> NewMariaDbSink(const TDatabaseTarget &target, const QStringList &keyHeaders);
