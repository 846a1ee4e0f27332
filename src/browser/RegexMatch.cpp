/*
 * Finds the first non-empty match of a pattern in a text with PCRE2's 16-bit library, handing it
 * QString's UTF-16 buffer and its length in code units directly. The compiled pattern and the
 * match data sit in unique_ptrs whose deleters call PCRE2's own free functions, so every return
 * path releases them.
 */
#include "RegexMatch.h"

// Must come before pcre2.h: it makes the unsuffixed PCRE2 names refer to the 16-bit functions and
// types.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QString PcreMessage(int code)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
    // A non-positive length means PCRE2 had no message for the code, so the bare number is shown.
    return length > 0 ? QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), length) : QString::number(code);
}

struct TCodeFree
{
    void operator()(pcre2_code *code) const { pcre2_code_free(code); }
};
struct TMatchDataFree
{
    void operator()(pcre2_match_data *data) const { pcre2_match_data_free(data); }
};

} // namespace

TRegexMatch FirstRegexMatch(const QString &pattern, const QString &subject)
{
    TRegexMatch result;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, TCodeFree> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.utf16()), PCRE2_SIZE(pattern.size()), PCRE2_UTF,
                      &errorCode, &errorOffset, nullptr));
    if (!code) {
        result.Error = PcreMessage(errorCode) + u" (offset "_s + QString::number(errorOffset) + u')';
        return result;
    }
    std::unique_ptr<pcre2_match_data, TMatchDataFree> data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.utf16()), PCRE2_SIZE(subject.size()),
                               0, PCRE2_NOTEMPTY, data.get(), nullptr);
    // No match is no error: Matched stays false and Error stays empty.
    if (rc == PCRE2_ERROR_NOMATCH)
        return result;
    if (rc < 0) {
        result.Error = PcreMessage(rc);
        return result;
    }
    const PCRE2_SIZE *offsets = pcre2_get_ovector_pointer(data.get());
    result.Matched = true;
    // Offsets count UTF-16 code units, so they index the QString directly.
    result.Value = subject.mid(qsizetype(offsets[0]), qsizetype(offsets[1] - offsets[0]));
    return result;
}
