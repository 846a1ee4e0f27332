/*
 * Runs ReadPageElements against a real page opened by TBrowserHarness, and TryElementQuery against
 * its own blank page. Query builds the JSON request: a record selector, a span flag, a markup flag
 * and a list of fields. Read sends it and waits for the callback, and Values turns the answer's
 * records into string lists. The first test checks text, markup and attribute reading, frames and
 * address resolution. The second checks how a bad selector is reported, and the third feeds a stub
 * script call silent answers to test the single retry.
 */
#include "BrowserHarness.h"
#include "ElementReader.h"
#include "PageScripts.h"
#include "QtPrinters.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEngineScript>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The element reader in a real page: what it reads, what the page cannot change, and how a
// document that goes away while it is read is asked again.

namespace {

// The page overrides what a reader in its world would lean on; the reader runs in Garner's
// own world and never sees it.
const QByteArray Page = R"html(<html><head><base href="http://example.test/docs/"></head><body>
<script>
document.querySelectorAll = function () { return []; };
Element.prototype.querySelector = function () { return null; };
JSON.stringify = function () { return 'page'; };
</script>
<dl class="g">
  <dt id="a">Alpha</dt><dd>first <b>bold</b><script>var unseen = 1;</script></dd><dd>second definition</dd>
  <dt id="b">Beta</dt><dd>with <dl><dt>Inner</dt><dd>inner def</dd></dl></dd>
</dl>
<p><a class="x" href="one.html">  spaced
   text  </a><img src="/img/p.png" alt="pic"></p>
<iframe srcdoc="<dl class='g'><dt id='f'>Framed</dt><dd>in a frame</dd></dl>"></iframe>
</body></html>)html";

// The keys "records", "span", "markup" and "fields" are the request's shape; markup defaults to
// false, so no element markup is returned.
QString Query(const QString &records, bool span, const QJsonArray &fields, bool markup = false)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{u"records"_s, records}, {u"span"_s, span}, {u"markup"_s, markup}, {u"fields"_s, fields}})
            .toJson(QJsonDocument::Compact));
}

// An empty selector reads the record's own element: Field(QString()) on a dt record gives "Alpha",
// and with take "attr" and attribute "id" it gives "a". With abs set, the attribute is resolved to
// a full address.
QJsonObject Field(const QString &selector, const QString &take = u"text"_s, const QString &attribute = {},
                  bool absolute = false)
{
    return QJsonObject{{u"sel"_s, selector}, {u"take"_s, take}, {u"attr"_s, attribute}, {u"abs"_s, absolute}};
}

// If no answer comes within ReportTimeoutMs, the EXPECT fails and answer stays empty, so fromJson
// yields an empty object rather than a crash in the caller.
QJsonObject Read(TBrowserHarness &h, const QString &query)
{
    QString answer;
    bool done = false;
    ReadPageElements(OwnWorldCall(h.Browser->page()), &h.Panel, query, [&](const QString &text) {
        answer = text;
        done = true;
    });
    // qWaitFor spins the event loop, which is what lets the asynchronous callback set done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, TBrowserHarness::ReportTimeoutMs));
    return QJsonDocument::fromJson(answer.toUtf8()).object();
}

// Column 0 of a record holds the element's markup when it was asked for and is empty otherwise, so
// field values start at index 1. A value that is not a string becomes the empty string.
QList<QStringList> Values(const QJsonObject &answer)
{
    QList<QStringList> records;
    for (const QJsonValue &record : answer.value(u"records"_s).toArray()) {
        QStringList values;
        for (const QJsonValue &value : record.toArray())
            values.append(value.toString());
        records.append(values);
    }
    return records;
}

} // namespace

TEST(ElementReader, ReadsSpansFramesAndAttributesWhateverThePageReplaced)
{
    TBrowserHarness h;
    // Served from the test server, so that the frame of the same origin is readable.
    ASSERT_TRUE(h.Open(u"/elements.html"_s, Page));

    // With span on, a dt record reaches to the next dt, so "dd" finds the first dd ("first bold"),
    // not "second definition". Text leaves out the script's content while html keeps it, and the
    // same-origin srcdoc frame adds the third record.
    const QJsonObject spans =
        Read(h, Query(u"dl.g > dt"_s, true, {Field(QString()), Field(u"dd"_s), Field(u"dd"_s, u"html"_s),
                                             Field(QString(), u"attr"_s, u"id"_s)}));
    // Two frames: the main document and its iframe.
    EXPECT_EQ(spans.value(u"frames"_s).toInt(), 2);
    EXPECT_EQ(Values(spans),
              (QList<QStringList>{{QString(), u"Alpha"_s, u"first bold"_s, u"first <b>bold</b><script>var unseen = 1;</script>"_s, u"a"_s},
                                  {QString(), u"Beta"_s, u"with Inner inner def"_s,
                                   u"with <dl><dt>Inner</dt><dd>inner def</dd></dl>"_s, u"b"_s},
                                  {QString(), u"Framed"_s, u"in a frame"_s, u"in a frame"_s, u"f"_s}}));

    // Without the span a record is its element alone; a nested match belongs to its record.
    const QJsonObject nested = Read(h, Query(u"dt, dd"_s, false, {Field(QString())}, true));
    // Seven records come back: each dt and dd of both documents, but not the dt and dd nested
    // inside Beta's dd.
    const QList<QStringList> records = Values(nested);
    QStringList texts;
    for (const QStringList &record : records)
        texts.append(record.value(1));
    EXPECT_EQ(texts, (QStringList{u"Alpha"_s, u"first bold"_s, u"second definition"_s, u"Beta"_s,
                                  u"with Inner inner def"_s, u"Framed"_s, u"in a frame"_s}));
    // With markup set, column 0 carries the element's outer HTML exactly as serialized.
    EXPECT_EQ(records.at(0).at(0), u"<dt id=\"a\">Alpha</dt>"_s) << "the markup, when asked for";

    // Link text is trimmed and its inner whitespace collapsed to one space. Raw href stays
    // "one.html", while abs resolves it against the base href to ".../docs/one.html", and
    // "/img/p.png" against the host root. A missing title and an absent table both read as empty.
    const QJsonObject links = Read(h, Query(u"p"_s, false,
                                            {Field(u"a.x"_s), Field(u"a"_s, u"attr"_s, u"href"_s),
                                             Field(u"a"_s, u"attr"_s, u"href"_s, true),
                                             Field(u"img"_s, u"attr"_s, u"src"_s, true),
                                             Field(u"img"_s, u"attr"_s, u"title"_s, true), Field(u"table"_s)}));
    EXPECT_EQ(Values(links), (QList<QStringList>{{QString(), u"spaced text"_s, u"one.html"_s,
                                                  u"http://example.test/docs/one.html"_s,
                                                  u"http://example.test/img/p.png"_s, QString(), QString()}}));
}

// "field" tells where the bad selector sits: -1 for the record selector, otherwise the 0-based
// index into fields. The error text names the browser's complaint.
TEST(ElementReader, ASelectorTheBrowserRejectsIsAnsweredWithItsPlace)
{
    TBrowserHarness h;
    ASSERT_TRUE(h.Open(u"/elements.html"_s, Page));
    const QJsonObject record = Read(h, Query(u"dl.g >"_s, false, {Field(u"a"_s)}));
    EXPECT_EQ(record.value(u"field"_s).toInt(), -1);
    EXPECT_FALSE(record.value(u"error"_s).toString().isEmpty());
    const QJsonObject field = Read(h, Query(u"dt"_s, false, {Field(u"a"_s), Field(u"td:nope("_s)}));
    EXPECT_EQ(field.value(u"field"_s).toInt(), 1);
    EXPECT_TRUE(field.value(u"error"_s).toString().contains(u"td:nope("_s)) << field.value(u"error"_s).toString().toStdString();

    // The same judgement without a page of the caller's: a blank page of its own.
    EXPECT_EQ(QJsonDocument::fromJson(TryElementQuery(Query(u"ul >"_s, false, {})).toUtf8()).object().value(u"field"_s).toInt(5), -1);
    // A valid query on the blank page is accepted and simply finds zero records.
    EXPECT_EQ(QJsonDocument::fromJson(TryElementQuery(Query(u"ul > li"_s, true, {Field(u"a[href]"_s)})).toUtf8())
                  .object()
                  .value(u"records"_s)
                  .toArray()
                  .size(),
              0);
}

// A document replaced while it is read answers nothing at all: the reader asks once more,
// and after a second silence hands over the empty text.
TEST(ElementReader, ASilentAnswerIsAskedOnceMoreThenGivenUp)
{
    TBrowserHarness h;
    // Three cases: silence then "second" (two calls, "second"), silence twice (two calls, empty
    // text, since a null QVariant's toString is empty), and "first" at once (one call).
    for (const QList<QVariant> &answers : {QList<QVariant>{QVariant(), QVariant(u"second"_s)},
                                           QList<QVariant>{QVariant(), QVariant()},
                                           QList<QVariant>{QVariant(u"first"_s)}}) {
        int calls = 0;
        // The stub answers by call count; QList::value past the end gives a null QVariant, which
        // acts as silence.
        const TScriptCall call = [&](const QString &script, const TScriptAnswer &answered) {
            EXPECT_TRUE(script.contains(u"querySelectorAll"_s));
            answered(answers.value(calls++));
        };
        QString answer = u"<none>"_s;
        ReadPageElements(call, &h.Panel, u"{}"_s, [&](const QString &text) { answer = text; }, 10);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer != u"<none>"_s; }, 2000));
        // The reader never asks more than twice, whatever the stub could still offer.
        EXPECT_EQ(calls, qMin<int>(answers.size(), 2));
        EXPECT_EQ(answer, answers.last().toString());
    }
}
