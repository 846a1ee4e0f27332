/*
 * Reads database export addresses and rebuilds them. A scheme table maps the address prefix to a
 * server kind. Parsing checks the address through QUrl in strict mode and refuses a password or
 * any missing part. Login and Shown rebuild the address with one fixed scheme name for each kind.
 */
#include "DatabaseAddress.h"

#include "ResultExport.h"

#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

struct TScheme
{
    const char16_t *Name;
    TDatabaseKind Kind;
};

const TScheme Schemes[] = {
    {u"postgresql", TDatabaseKind::PostgreSql},
    {u"postgres", TDatabaseKind::PostgreSql},
    {u"mysql", TDatabaseKind::MariaDb},
    {u"mariadb", TDatabaseKind::MariaDb},
};

const TScheme *SchemeOf(const QString &text)
{
    for (const TScheme &scheme : Schemes)
        if (text.startsWith(QString::fromUtf16(scheme.Name) + u"://"_s, Qt::CaseInsensitive))
            return &scheme;
    return nullptr;
}

QString SchemeName(TDatabaseKind kind)
{
    return kind == TDatabaseKind::PostgreSql ? u"postgresql"_s : u"mysql"_s;
}

} // namespace

QString TDatabaseAddress::Login() const
{
    QUrl url;
    url.setScheme(SchemeName(Kind));
    url.setUserName(User);
    url.setHost(Host);
    // A port of 0 stands for the kind's default, so it is left out of the address instead of being
    // written as ":0".
    if (Port > 0)
        url.setPort(Port);
    url.setPath(u'/' + Database);
    return url.toString(QUrl::FullyEncoded);
}

QString TDatabaseAddress::Shown() const
{
    // The table name is percent-encoded, so a "&" or "#" in it cannot break the query.
    return Login() + u"?table="_s + QString::fromUtf8(QUrl::toPercentEncoding(Table));
}

bool IsDatabaseAddress(const QString &text)
{
    return SchemeOf(text.trimmed()) != nullptr;
}

TDatabaseAddress ParseDatabaseAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const TScheme *scheme = SchemeOf(trimmed);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!scheme || !url.isValid())
        throw TExportError(u"数据库地址应为 postgresql://用户@主机[:端口]/数据库?table=表名 或 mysql://…：%1"_s
                               .arg(url.isValid() ? url.toString(QUrl::RemovePassword) : u"无法解析"_s));
    // The address is shown in messages, logs and JSON lines: a password written into it would
    // be shown there too, so it is refused rather than used.
    if (!url.password().isEmpty())
        throw TExportError(u"数据库地址中不能写密码（%1）：请用 ~/.pgpass、PGPASSWORD、~/.my.cnf、MYSQL_PWD，"
                           "或在导出窗口中保存密码"_s.arg(url.toString(QUrl::RemovePassword)));
    TDatabaseAddress address;
    address.Kind = scheme->Kind;
    address.User = url.userName(QUrl::FullyDecoded);
    address.Host = url.host(QUrl::FullyDecoded);
    // port(0) gives 0 when no port is written, which means the kind's default.
    address.Port = url.port(0);
    // mid(1) drops the leading slash. A path like "/shop/x" keeps a slash and is refused below.
    address.Database = url.path(QUrl::FullyDecoded).mid(1);
    address.Table = QUrlQuery(url).queryItemValue(u"table"_s, QUrl::FullyDecoded).trimmed();
    const QString shown = url.toString();
    if (address.Host.isEmpty())
        throw TExportError(u"数据库地址没有主机：%1"_s.arg(shown));
    if (address.Database.isEmpty() || address.Database.contains(u'/'))
        throw TExportError(u"数据库地址应在主机后写一个数据库名：%1"_s.arg(shown));
    if (address.Table.isEmpty())
        throw TExportError(u"数据库地址没有表名（?table=表名）：%1"_s.arg(shown));
    return address;
}
