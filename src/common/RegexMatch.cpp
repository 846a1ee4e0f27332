/*
 * Wraps PCRE2's 16-bit interface: a pattern is compiled once in UTF mode and, where available, for
 * JIT, then matched with match data made afresh on each call while the compiled code is only read.
 * The free functions check UTF-16 validity so a caller can skip PCRE2's own scan, and
 * FirstRegexMatch compiles and matches once.
 */
#include "RegexMatch.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

using namespace Qt::StringLiterals;

namespace {

QString PcreMessage(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    // A non-positive length means PCRE2 does not know the code or its text did not fit; the bare
    // number is shown then.
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length) : QString::number(code);
}

struct TMatchDataFree
{
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

} // namespace

TRegexPattern::TRegexPattern(const QString &pattern)
{
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed explicitly, so the pattern needs no terminator; errorOffset counts
    // UTF-16 units.
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), PCRE2_UTF,
                          &errorCode, &errorOffset, nullptr);
    if (!FCode) {
        FError = PcreMessage(errorCode) + u" (offset "_s + QString::number(errorOffset) + u')';
        return;
    }
    uint32_t captures = 0;
    pcre2_pattern_info(FCode, PCRE2_INFO_CAPTURECOUNT, &captures);
    FCaptureCount = int(captures);
    // Compiled matching is many times faster on long records; without JIT support the
    // interpreter answers the same.
    pcre2_jit_compile(FCode, PCRE2_JIT_COMPLETE);
}

TRegexPattern::~TRegexPattern()
{
    pcre2_code_free(FCode);
}

TRegexPattern::TMatch TRegexPattern::FirstMatch(QStringView subject, bool subjectIsValidUtf16) const
{
    TMatch result;
    if (!FCode) {
        result.Error = FError;
        return result;
    }
    std::unique_ptr<pcre2_match_data, TMatchDataFree> data(pcre2_match_data_create_from_pattern(FCode, nullptr));
    // An empty view may have no storage; PCRE2 wants a valid pointer even for length 0.
    static const char16_t empty = 0;
    const char16_t *units = subject.isEmpty() ? &empty : subject.utf16();
    // Without the skip flag PCRE2 checks the whole subject, and a lone surrogate comes back as an
    // Error rather than a match.
    const uint32_t options = PCRE2_NOTEMPTY | (subjectIsValidUtf16 ? PCRE2_NO_UTF_CHECK : 0);
    const int rc = pcre2_match(FCode, reinterpret_cast<PCRE2_SPTR>(units), PCRE2_SIZE(subject.size()), 0, options,
                               data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH)
        return result;
    if (rc < 0) {
        result.Error = PcreMessage(rc);
        return result;
    }
    const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(data.get());
    result.Matched = true;
    result.Start = qsizetype(offsets[0]);
    result.Length = qsizetype(offsets[1] - offsets[0]);
    // rc is one more than the highest group set, so rc 1 means no group took part; for example
    // "a(b)?" on "xa" gives rc 1 and GroupStart stays -1.
    if (rc > 1 && offsets[2] != PCRE2_UNSET) {
        result.GroupStart = qsizetype(offsets[2]);
        result.GroupLength = qsizetype(offsets[3] - offsets[2]);
    }
    return result;
}

bool IsValidUtf16(QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate())
            continue;
        // A low surrogate first, or a high one not followed by a low one, is a lone surrogate; a
        // valid pair is stepped over whole.
        if (c.isLowSurrogate() || i + 1 == n || !text[i + 1].isLowSurrogate())
            return false;
        ++i;
    }
    return true;
}

bool IsWholeCharacterPiece(QStringView text, qsizetype start, qsizetype length)
{
    // A boundary at either end of text never splits a pair; for example in "a" plus an emoji
    // (three units), start 2 or end 2 falls on the low surrogate and is refused.
    if (start > 0 && start < text.size() && text[start].isLowSurrogate())
        return false;
    const qsizetype end = start + length;
    return !(end > 0 && end < text.size() && text[end].isLowSurrogate());
}

TRegexMatch FirstRegexMatch(const QString &pattern, const QString &subject)
{
    TRegexMatch result;
    // Compiled afresh on each call and matched with PCRE2's full validity check.
    const TRegexPattern compiled(pattern);
    if (!compiled.IsValid()) {
        result.Error = compiled.Error();
        return result;
    }
    const TRegexPattern::TMatch match = compiled.FirstMatch(subject);
    result.Error = match.Error;
    result.Matched = match.Matched;
    if (match.Matched)
        result.Value = subject.mid(match.Start, match.Length);
    return result;
}
