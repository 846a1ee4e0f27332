/*
 * Tests password masking and the digests used with it. SetPWD masks a password with a composite
 * key built from LoginPasswordKey and stores the result as uppercase hexadecimal. GetPWD reverses
 * that, and IsReadablePWD tells when the stored text was masked with another key. Hex conversion
 * errors, FillChar, and MD5 with both the standard initial words and the program's variant, which
 * changes the first and fourth words, are checked as well.
 */
#include "MD5.h"
#include "PubPWDUnit.h"
#include "PubStringUnit.h"
#include "QtPrinters.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(PubPWD, PasswordsComeBackTrimmedAndLowByteOnly)
{
    struct TCase
    {
        QString Password;
        QString Back;
    };
    const TCase cases[] = {
        {u"secret"_s, u"secret"_s},
        {u""_s, u""_s},
        {u"  padded\t"_s, u"padded"_s},
        {u"a very long password that is longer than the composite key"_s,
         u"a very long password that is longer than the composite key"_s},
        {u"p\u4E2Dx"_s, u"p\u002Dx"_s}, // 中 is U+4E2D: its low 8 bits are '-'
        {u"\u00FF\u0001z"_s, u"\u00FF\u0001z"_s},
    };
    const QString key = LoginPasswordKey();
    // The stored text is pairs of uppercase hexadecimal digits and nothing else; an empty string
    // matches too.
    static const QRegularExpression hex(u"^([0-9A-F]{2})*$"_s);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Password.toStdString());
        const QString stored = PubPWD::SetPWD(c.Password, key);
        EXPECT_TRUE(hex.match(stored).hasMatch()) << stored.toStdString();
        // The mask is padded to at least the composite key's length, which is 19 here: "secret"
        // has 6 characters but is stored as 38 digits, while the 58-character password is stored
        // as 116.
        const qsizetype masked = std::max(c.Password.size(), PubPWD::CompositeKey(key).size());
        EXPECT_EQ(stored.size(), masked * 2);
        EXPECT_EQ(PubPWD::GetPWD(stored, key), c.Back);
    }
}

TEST(PubPWD, EmptyPasswordStoresTheCompositeKeyLengthAndEmptyTextStaysEmpty)
{
    const QString key = LoginPasswordKey();
    EXPECT_EQ(PasswordKeyPrefix().size(), 6);
    EXPECT_EQ(PasswordKeySuffix().size(), 7);
    EXPECT_EQ(key.size(), 6);
    const QString masked = PubPWD::MaskText(QString(), key);
    // The lengths add up to prefix, key and suffix, 6 + 6 + 7 = 19, and masking empty text gives
    // exactly that many characters.
    EXPECT_EQ(masked.size(), 6 + key.size() + 7);
    // An empty password still gives a non-empty mask, but empty stored text reads back as empty.
    EXPECT_FALSE(PubPWD::SetPWD(QString(), key).isEmpty());
    EXPECT_EQ(PubPWD::GetPWD(QString(), key), QString());
    // Another key does not give the password back.
    EXPECT_NE(PubPWD::GetPWD(PubPWD::SetPWD(u"secret"_s, key), u"other1"_s), u"secret"_s);
}

TEST(PubPWD, PasswordsMaskedWithOtherKeysAreToldUnreadable)
{
    const QString key = LoginPasswordKey();
    // A mask made with the right key is readable for every sample, the empty password included.
    for (const QString &password : {u"a"_s, u"secret"_s, u"s3cret! 2024"_s, QString(),
                                    u"a very long password that is longer than the composite key"_s})
        EXPECT_TRUE(PubPWD::IsReadablePWD(PubPWD::SetPWD(password, key), key)) << password.toStdString();
    // A password shorter than the keys' own part leaves padding that only the right key
    // turns back into zeros, so any other key is told, however little it differs; a longer
    // one is told only where the other key turns it into control characters.
    for (const QString &password : {u"a"_s, u"secret"_s, u"pw 1"_s})
        for (const QString &other : {u"other1"_s, u"Gr4Lpx"_s, u"longer-key"_s, u"k"_s})
            EXPECT_FALSE(PubPWD::IsReadablePWD(PubPWD::SetPWD(password, other), key))
                << password.toStdString() << " / " << other.toStdString();
    // Text that is not hexadecimal is reported as unreadable here, whereas GetPWD raises
    // EConvertError for it.
    EXPECT_FALSE(PubPWD::IsReadablePWD(u"4G"_s, key)) << "not hexadecimal";
}

TEST(PubPWD, MaskingFollowsTheKeyStepsExactly)
{
    // Position i (from 1) is combined with (i + code of key character i) mod 256.
    const QString key = u"k"_s;
    // The composite key is longer than the two-character text, so position 3 is padding. A zero
    // character combined with the key step leaves only the step.
    const QString k = PubPWD::CompositeKey(key);
    const QString text = u"AB"_s;
    const QString masked = PubPWD::MaskText(text, key);
    ASSERT_EQ(masked.size(), k.size());
    // Positions count from 1 in the formula while indices count from 0, hence 1 + k[0].
    EXPECT_EQ(masked[0].unicode(), u'A' ^ ((1 + k[0].unicode()) % 256));
    EXPECT_EQ(masked[1].unicode(), u'B' ^ ((2 + k[1].unicode()) % 256));
    EXPECT_EQ(masked[2].unicode(), (3 + k[2].unicode()) % 256);
    EXPECT_EQ(PubPWD::UnMaskText(masked, key), text);
}

TEST(PubString, HexFormsAndTheirErrors)
{
    // Only the low byte of each character is kept, which is why 中 gives 2D.
    EXPECT_EQ(PubString::StrToHexStr(u"Az\u4E2D"_s), u"417A2D"_s);
    EXPECT_EQ(PubString::HexStrToStr(u"417a2D"_s), u"Az-"_s);
    EXPECT_EQ(PubString::HexStrToStr(u"4142F"_s), u"AB"_s); // an odd last character is ignored
    EXPECT_EQ(PubString::HexStrToStr(QString()), QString());
    // Each bad string fails as a whole, even where part of it looks numeric, and GetPWD raises the
    // same error rather than returning text.
    for (const QString &bad : {u"ZZ"_s, u"4G"_s, u" 1"_s, u"+1"_s, u"中文"_s}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW(PubString::HexStrToStr(bad), EConvertError);
        EXPECT_THROW(PubPWD::GetPWD(bad, LoginPasswordKey()), EConvertError);
    }
    try {
        PubString::HexStrToStr(u"41ZZ"_s);
    } catch (const EConvertError &error) {
        // The message quotes the first bad pair with a $ prefix.
        EXPECT_EQ(error.Message(), u"'$ZZ' is not a valid integer value"_s);
    }
    // FillChar pads on the left to a width of 3.
    EXPECT_EQ(PubString::FillChar(u"7"_s, u"0"_s, 3), u"007"_s);
}

TEST(MD5, StandardWordsGiveTheRfc1321Suite)
{
    struct TCase
    {
        QByteArray Message;
        QString Digest;
    };
    const TCase cases[] = {
        {"", u"d41d8cd98f00b204e9800998ecf8427e"_s},
        {"a", u"0cc175b9c0f1b6a831c399e269772661"_s},
        {"abc", u"900150983cd24fb0d6963f7d28e17f72"_s},
        {"message digest", u"f96b697d7cb7938d525a2f31aaf161d0"_s},
        {"abcdefghijklmnopqrstuvwxyz", u"c3fcd3d76192e4007dfb496cca67e13b"_s},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", u"d174ab98d277d9f5a5611c2c9f419d9f"_s},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         u"57edf4a22be3c955ac49da2e2107b67a"_s},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        // With the standard words, MD5Bytes must give the well-known digests, which shows the
        // rounds themselves are standard.
        EXPECT_EQ(PubMD5::MD5Print(MD5Bytes(c.Message, StandardMD5InitialWords())), c.Digest);
        // Fed in uneven pieces, the context gives the same digest.
        TMD5Context pieces(StandardMD5InitialWords());
        for (qsizetype at = 0; at < c.Message.size(); at += 7)
            pieces.Update(c.Message.mid(at, 7));
        EXPECT_EQ(PubMD5::MD5Print(pieces.Final()), c.Digest);
    }
}

TEST(MD5, TheVariantChangesOnlyTheFirstAndFourthWords)
{
    const TMD5InitialWords standard = StandardMD5InitialWords();
    const TMD5InitialWords garner = GarnerMD5InitialWords();
    EXPECT_EQ(garner.B, standard.B);
    EXPECT_EQ(garner.C, standard.C);
    EXPECT_NE(garner.A, standard.A);
    EXPECT_NE(garner.D, standard.D);

    // GetMd5 uses the variant words, so its digest for abc differs from the standard one but
    // matches MD5Bytes with the variant.
    const QString digest = PubMD5::GetMd5(u"abc"_s);
    EXPECT_EQ(digest.size(), 32);
    EXPECT_NE(digest, u"900150983cd24fb0d6963f7d28e17f72"_s);
    EXPECT_EQ(digest, PubMD5::MD5Print(MD5Bytes("abc", garner)));
    EXPECT_TRUE(PubMD5::MD5Match(PubMD5::MD5String(u"abc"_s), PubMD5::MD5String(u"abc"_s)));
    EXPECT_FALSE(PubMD5::MD5Match(PubMD5::MD5String(u"abc"_s), PubMD5::MD5String(u"abd"_s)));
    // A missing file is the digest of no data.
    EXPECT_EQ(PubMD5::MD5File(u"/no/such/file"_s), PubMD5::MD5String(QString()));
    const QString stored = PubPWD::SetPWD(u"pw"_s, LoginPasswordKey());
    // SetPWDEx gives the variant digest of the hexadecimal mask that SetPWD stores.
    EXPECT_EQ(PubPWD::SetPWDEx(u"pw"_s, LoginPasswordKey()), PubMD5::GetMd5(stored));
}
