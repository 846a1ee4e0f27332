#pragma once

#include <QString>
#include <QStringView>
#include <stdexcept>

// A text that is not a number of the form asked for (Delphi's EConvertError); Message()
// says which text, as "'$ZZ' is not a valid integer value".
class EConvertError : public std::runtime_error
{
public:
    explicit EConvertError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Removes every character up to U+0020 (blanks and control characters) at both ends,
// as Delphi's Trim does.
QString DelphiTrim(QStringView text);
// The same on a text the caller owns, without copying it: for long texts that are trimmed
// as the last step of building them.
void DelphiTrimInPlace(QString &text);

// String helpers of the password masking: hexadecimal forms and left filling.
class PubString
{
public:
    // Sub put in front of text (len - length of text) times; text itself when it is
    // already len long or longer.
    static QString FillChar(const QString &text, const QString &sub, int len);
    // Two upper-case hexadecimal digits per character: its code modulo 256.
    static QString StrToHexStr(const QString &text);
    // One character per whole pair of hexadecimal digits; an odd last character is
    // ignored. Throws EConvertError on a pair that is not hexadecimal.
    static QString HexStrToStr(const QString &text);
};
