/*
 * Splits a cut expression into start and end text by finding its markers in order, each search
 * starting where the previous one ended.
 */
#include "CutBounds.h"

using namespace Qt::StringLiterals;

namespace {

QStringView Before(QStringView text, QStringView marker)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.left(at);
}

QStringView After(QStringView text, QStringView marker)
{
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? text : text.mid(at + marker.size());
}

} // namespace

TCutBounds ReadCutBounds(QStringView expression)
{
    const QStringView a = After(expression, u"{#start#}");
    const QStringView b = After(a, u"{#@#}{#end#}");
    // Example: "{#start#}<b>{#@#}{#end#}</b>{#@#}" gives "<b>" and "</b>".
    return TCutBounds{Before(a, u"{#@#}{#end#}").toString(), Before(b, u"{#@#}").toString()};
}
