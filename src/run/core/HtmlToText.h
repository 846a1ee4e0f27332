#pragma once

#include <QString>
#include <QStringView>

// The text of an HTML fragment as a cut value shows it: from "<body" on when the fragment
// has one, without script and style blocks and tags, without CR LF pairs, the common
// entities replaced, trimmed, "&nbsp;" in any letter case a blank; and with that last step
// every character reference of the page still left is decoded (DecodeReferenceAt), so "&#39;"
// or "&eacute;" never reach the results. An "&" that replacing "&amp;" leaves starts none of
// them (the page showed "&amp;#39;" as "&#39;"), though it still starts "&lt;" and the other
// entities of the replacing step, and "&nbsp;".
//
// Tags are removed by a block remover that looks for the closing ">" from the start of the
// remaining text rather than from the "<", so a ">" before the first "<" makes the text
// between them appear twice: " x>ab<b>c" gives " x>abab" + "c". Rules are written against
// that result, so it is kept. The repetition is bounded: once the repeated text would make
// the result more than twice the fragment's length plus a megabyte, the remover looks for
// the ">" after the "<", so that no fragment can make the result grow without limit.
QString HtmlToText(QStringView text);
