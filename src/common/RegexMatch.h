#pragma once

#include <QString>
#include <QStringView>

#include <memory>

struct pcre2_real_code_16;

// A Perl-compatible regular expression compiled once and matched many times (PCRE2 with
// PCRE2_UTF over the UTF-16 text itself). An empty match never counts (PCRE2_NOTEMPTY), so a
// match always covers at least one character. Safe to match from several threads at once.
class TRegexPattern
{
public:
    explicit TRegexPattern(const QString &pattern);
    ~TRegexPattern();
    TRegexPattern(const TRegexPattern &) = delete;
    TRegexPattern &operator=(const TRegexPattern &) = delete;

    bool IsValid() const { return FCode != nullptr; }
    // Why the pattern did not compile (with the offset), empty when it did.
    const QString &Error() const { return FError; }
    int CaptureCount() const { return FCaptureCount; }

    struct TMatch
    {
        bool Matched = false;
        qsizetype Start = 0;         // the whole match, in UTF-16 units of the subject
        qsizetype Length = 0;
        qsizetype GroupStart = -1;   // capture group 1; -1 when it did not take part
        qsizetype GroupLength = 0;
        QString Error;               // the match failed (a limit reached, text not valid UTF-16)
    };
    // The first match in subject. subjectIsValidUtf16 skips PCRE2's validity scan of the whole
    // subject, for a caller that matches many pieces of a text it has checked once.
    TMatch FirstMatch(QStringView subject, bool subjectIsValidUtf16 = false) const;

private:
    pcre2_real_code_16 *FCode = nullptr;
    QString FError;
    int FCaptureCount = 0;
};

// True when text holds no lone surrogate, so that any piece of it that does not split a
// surrogate pair is valid UTF-16.
bool IsValidUtf16(QStringView text);
// Whether a piece [start, start + length) of a valid text begins and ends on whole characters.
bool IsWholeCharacterPiece(QStringView text, qsizetype start, qsizetype length);

// The first match of a pattern compiled for one use, an empty match not counting.
struct TRegexMatch
{
    bool Matched = false;
    QString Value;  // the whole first match
    QString Error;  // the pattern did not compile, or the text was not valid UTF-16
};

TRegexMatch FirstRegexMatch(const QString &pattern, const QString &subject);
