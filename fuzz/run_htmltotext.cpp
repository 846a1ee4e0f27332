// fuzzes: garner_runcore
// HtmlToText takes any markup a page holds. The text it answers may repeat pieces (a ">"
// before a "<"), but never grows beyond its bound, and a text without markup characters,
// entities or line ends only loses its ends' blanks.
#include "FuzzInput.h"
#include "HtmlToText.h"
#include "PubStringUnit.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = FuzzText(data, size);
    const QString text = HtmlToText(html);
    if (text.size() > 3 * html.size() + (qsizetype(1) << 20))
        abort();
    bool plain = true;
    for (const QChar c : html)
        if (c == u'<' || c == u'>' || c == u'&' || c == u'\r')
            plain = false;
    if (plain && text != DelphiTrim(html))
        abort();
    return 0;
}
