#pragma once

// The benchmark page of the extraction figures: records of nested markup with a title, a price,
// a link, a description with entities and a script block, every tenth title repeated. Cut by
// bench/extract_rule.json (garner-bench-extract, garner-bench-commands).

#include <QString>

using namespace Qt::StringLiterals;

inline const QString Marker = u"<li class=\"item\">"_s;

inline QString Record(int i)
{
    const int titleOf = i % 10 == 9 ? i - 5 : i;   // every tenth record repeats a title
    const QString title = (i % 10 == 9 ? u"TITLE "_s : u"Title "_s) + QString::number(titleOf) + u" 商品名称 "_s
                          + QString::number(titleOf);
    QString description;
    for (int k = 0; k < 7; ++k)
        description += u"<p>Description of item &amp; its parts, size &lt;b&gt; &quot;large&quot;&nbsp;"
                       u"描述文字：这是一段商品的说明文字，包含若干中文字符与标点。</p>\r\n"_s;
    return Marker + u"\r\n  <div class=\"box\"><div class=\"inner\">\r\n"_s
           + u"    <h3 class=\"t\"><a href=\"/item/"_s + QString::number(i) + u".html\">"_s + title + u"</a></h3>\r\n"_s
           + u"    <span class=\"p\">&yen;"_s + QString::number(10 + i % 990) + u".50</span>\r\n"_s
           + u"    <a class=\"link\" href=\"http://shop.example.com/item/"_s + QString::number(i)
           + u".html?from=list&amp;page=1\">详情</a>\r\n"_s
           + u"    <div class=\"d\">"_s + description
           + u"<script type=\"text/javascript\">var x"_s + QString::number(i)
           + u" = {a: 1, b: \"<b>\"}; if (a < b) track("_s + QString::number(i) + u");</script></div>\r\n"_s
           + u"  </div></div>\r\n</li>\r\n"_s;
}

inline QString Page(int records)
{
    QString page = u"<html><head><title>list</title><style>li { color: red }</style></head><body><ul>\r\n"_s;
    for (int i = 0; i < records; ++i)
        page += Record(i);
    return page + u"</ul></body></html>\r\n"_s;
}
