#pragma once

#include <QString>

// The first match of a Perl-compatible regular expression, an empty match not counting
// (PCRE2 with PCRE2_UTF and PCRE2_NOTEMPTY over the UTF-16 text itself).
struct TRegexMatch
{
    bool Matched = false;
    QString Value;  // the whole first match
    QString Error;  // the pattern did not compile, or the text was not valid UTF-16
};

TRegexMatch FirstRegexMatch(const QString &pattern, const QString &subject);
