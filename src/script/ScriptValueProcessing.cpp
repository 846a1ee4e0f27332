#include "ScriptValueProcessing.h"

#include "ScriptRunner.h"

using namespace Qt::StringLiterals;

QString QuoteScriptString(const QString &text)
{
    QString inner = text;
    inner.replace(u'\'', u"''"_s);
    return u'\'' + inner + u'\'';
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
