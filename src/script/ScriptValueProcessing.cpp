/*
 * Turns values into script string literals and builds the script unit a value expression runs in,
 * with the value inserted through QuoteScriptString.
 */
#include "ScriptValueProcessing.h"

#include "ScriptRunner.h"

using namespace Qt::StringLiterals;

QString QuoteScriptString(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    // Tracks whether a quote is open, so a run of printable characters shares one pair of quotes
    // and each control code is written outside it: "it's" gives 'it''s'.
    bool quoted = false;
    for (const QChar c : text) {
        if (c.unicode() < 32) {
            if (quoted) literal += u'\'';
            quoted = false;
            literal += u'#' + QString::number(c.unicode());
            continue;
        }
        if (!quoted) literal += u'\'';
        quoted = true;
        literal += c;
        if (c == u'\'') literal += c;
    }
    if (quoted) literal += u'\'';
    if (literal.isEmpty()) literal = u"''"_s;
    return literal;
}

QString WrapValueExpression(const QString &expression, const QString &value)
{
    QString e = expression;
    e.replace(u"{VALUE}"_s, QuoteScriptString(value), Qt::CaseInsensitive);
    if (TScriptRunner::IsPasUnit(e)) return e;
    return u"unit MainU; \r\n"_s
           u"  \r\n"_s
           u"procedure Main; \r\n"_s
           u"begin \r\n"_s
           u"  ResultValue := "_s + e + u"\r\n"_s
           u"end; \r\n"_s
           u"  \r\n"_s
           u"end. \r\n"_s;
}
