#pragma once

#include <QStringView>

// A named character reference of HTML: its name without "&" and ";", and its text (one or
// two characters, up to four UTF-16 units; unused units are 0).
struct THtmlEntity
{
    QStringView Name;
    char16_t Text[4];
};

// Every name that HTML knows, sorted by name (UTF-16 order).
extern const THtmlEntity HtmlEntities[];
extern const qsizetype HtmlEntityCount;
