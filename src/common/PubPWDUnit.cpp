#include "PubPWDUnit.h"

#include "MD5.h"
#include "PubStringUnit.h"

#include <exception>

namespace {

QString TextSetting(const char *name, const char *fallback)
{
    const QByteArray value = qgetenv(name);
    bool printable = !value.isEmpty();
    for (const char c : value)
        printable = printable && c >= 0x21 && c <= 0x7E;
    return QString::fromLatin1(printable ? value : QByteArray(fallback));
}

// The step of position i (from 1): (i + code of the key's character i) mod 256, the key's
// code counting as 0 past its end.
uint MaskStep(qsizetype i, const QString &compositeKey)
{
    const uint k = i <= compositeKey.size() ? compositeKey[i - 1].unicode() : 0u;
    return uint(i + k) % 256u;
}

} // namespace

QString PasswordKeyPrefix()
{
    static const QString prefix = TextSetting("GARNER_PWD_PREFIX", "kQ7#vA");
    return prefix;
}

QString PasswordKeySuffix()
{
    static const QString suffix = TextSetting("GARNER_PWD_SUFFIX", "x2!Lm9T");
    return suffix;
}

QString LoginPasswordKey()
{
    static const QString key = TextSetting("GARNER_LOGIN_PWD_KEY", "Gr4Lpw");
    return key;
}

QString PubPWD::CompositeKey(const QString &key)
{
    return PasswordKeyPrefix() + key + PasswordKeySuffix();
}

QString PubPWD::MaskText(const QString &text, const QString &key)
{
    const QString k = CompositeKey(key);
    QString result = text;
    for (qsizetype i = 1; i <= text.size(); ++i)
        result[i - 1] = QChar(char16_t(text[i - 1].unicode() ^ MaskStep(i, k)));
    for (qsizetype i = text.size() + 1; i <= k.size(); ++i)
        result.append(QChar(char16_t((uint(i) + k[i - 1].unicode()) % 256u)));
    return result;
}

QString PubPWD::UnMaskText(const QString &text, const QString &key)
{
    const QString k = CompositeKey(key);
    QString result = text;
    for (qsizetype i = 1; i <= text.size(); ++i)
        result[i - 1] = QChar(char16_t(text[i - 1].unicode() ^ MaskStep(i, k)));
    return DelphiTrim(result);
}

QString PubPWD::SetPWD(const QString &text, const QString &key)
{
    return PubString::StrToHexStr(MaskText(text, key));
}

QString PubPWD::GetPWD(const QString &text, const QString &key)
{
    return UnMaskText(PubString::HexStrToStr(text), key);
}

bool PubPWD::IsReadablePWD(const QString &text, const QString &key)
{
    QString raw;
    try {
        raw = PubString::HexStrToStr(text);
    } catch (const std::exception &) {
        return false;
    }
    const QString k = CompositeKey(key);
    // With the right key a short password is followed by MaskText's padding, which comes
    // back as zeros up to the key's length, and nothing else comes back as a zero or as a
    // control character (nobody types one into a password box).
    qsizetype zeros = -1;
    for (qsizetype i = 1; i <= raw.size(); ++i) {
        const uint code = raw[i - 1].unicode() ^ MaskStep(i, k);
        if (zeros >= 0) {
            if (code != 0)
                return false;
        } else if (code == 0) {
            zeros = i;
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            return false;
        }
    }
    return zeros < 0 || raw.size() == k.size();
}

QString PubPWD::SetPWDEx(const QString &text, const QString &key)
{
    return PubMD5::GetMd5(SetPWD(text, key));
}
