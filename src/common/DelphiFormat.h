#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>

// Delphi's formatting routines, shared by the script interpreter and by every place that
// writes a stamp or a status text, so that a log line and a script see the same digits.
// Settings are those of a Simplified Chinese Windows with English day and month names.

class TFormatError : public std::runtime_error
{
public:
    explicit TFormatError(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message) {}
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Format: %[index:][-][width][.precision]type with d u e f g n m p s x and %%; arguments are
// qlonglong/int, double, QString or bool. Throws TFormatError with Delphi's message.
QString DelphiFormat(const QString &format, const QList<QVariant> &args);

// FormatDateTime with Delphi's patterns (c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy
// h hh n nn s ss z zzz t tt am/pm a/p ampm / : and quoted text).
QString FormatDateTime(const QString &format, const QDateTime &dateTime);

// FloatToStr (general format, 15 digits) and FormatFloat ('0', '#', '.', ',', 'E+', ';').
QString DelphiFloatToStr(double value);
QString FormatFloat(const QString &format, double value);

// Delphi's TDateTime: days since 1899-12-30, the fraction the time of day.
double DateTimeToDelphi(const QDateTime &dateTime);
QDateTime DelphiToDateTime(double value);

// The date and time settings used by DateToStr, TimeToStr and DateTimeToStr.
QString DelphiShortDateFormat();
QString DelphiLongTimeFormat();
