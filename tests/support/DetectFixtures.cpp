/*
 * Reads a named fixture from the detect folder: the HTML page, and a records file whose first line
 * gives the field names and whose other lines give one record each. It also rewrites a page's line
 * breaks for tests that compare break styles.
 */
#include "DetectFixtures.h"

#include "TempHome.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Empty when the file cannot be opened.
QString ReadUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

TDetectFixture ReadDetectFixture(const QString &name)
{
    TDetectFixture fixture;
    fixture.Page = ReadUtf8(FixturePath(u"detect/"_s + name + u".html"_s));
    QStringList lines = ReadUtf8(FixturePath(u"detect/"_s + name + u".records"_s)).split(u'\n', Qt::SkipEmptyParts);
    // Without a records file, or with an empty one, the fixture has the page but no names or
    // records.
    if (lines.isEmpty())
        return fixture;
    fixture.Names = lines.takeFirst().split(u" | "_s);
    for (const QString &line : std::as_const(lines))
        fixture.Records.append(line.split(u" | "_s));
    return fixture;
}

QString WithLineBreaks(const QString &page, const QString &lineBreak)
{
    QString text = page;
    // Turning CRLF into LF first keeps existing CRLF breaks from turning into CR CR LF when
    // lineBreak is "\r\n". A lone CR is left as it is.
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u"\n"_s, lineBreak);
    return text;
}
