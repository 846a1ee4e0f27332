/*
 * Reads a typed run limit into TRunLimit, digits only so "+5" is refused, builds the message for a
 * refused limit, and turns a wait bound into seconds, falling back to DefaultWaitForMaxSeconds
 * when empty or refused.
 */
#include "RunLimit.h"

using namespace Qt::StringLiterals;

TRunLimit ReadRunLimit(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const QChar c : trimmed)
        if (c < u'0' || c > u'9')
            return {false, 0};
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok || value <= 0)
        return {false, 0};
    return {true, value};
}

QString RunLimitError(const QString &what, const QString &text)
{
    return u"%1必须是正整数（留空表示不限），不能是“%2”"_s.arg(what, text.trimmed());
}

int WaitForMaxSeconds(const QString &text)
{
    const TRunLimit bound = ReadRunLimit(text);
    return bound.Value > 0 ? bound.Value : DefaultWaitForMaxSeconds;
}
