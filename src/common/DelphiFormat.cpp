/*
 * Produces text the way a fixed set of classic formatting routines do, using Qt types: a
 * %-directive formatter over a QVariant list, a pattern-driven date and time formatter, general,
 * fixed and scientific float text, a section-based float picture formatter, and conversion between
 * QDateTime and a day-count double. The float paths share SignificantDigits and RoundedFixed,
 * which round through a 15-significant-digit decimal string rather than binary arithmetic, and
 * InsertThousands for grouping. Date patterns go through AppendDateTime, which can recurse into
 * the fixed short and long date and time formats up to two levels deep. Every setting is a
 * file-level constant, so results never depend on the system locale, and a malformed directive
 * throws TFormatError.
 */
#include "DelphiFormat.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// These settings replace the system locale: '/' and ':' in a date pattern print these separators,
// and the short and long formats are what 'ddddd', 'dddddd', 't', 'tt' and 'c' expand to.
const QChar DateSeparator = u'/';
const QChar TimeSeparator = u':';
const QString ShortDateFormat = u"yyyy/m/d"_s;
const QString LongDateFormat = u"yyyy'\u5e74'm'\u6708'd'\u65e5'"_s;
const QString ShortTimeFormat = u"h:nn"_s;
const QString LongTimeFormat = u"h:nn:ss"_s;
// Printed by the 'ampm' pattern, the first for hours 0-11 and the second for 12-23.
const QString TimeAMString = u"\u4e0a\u5348"_s;
const QString TimePMString = u"\u4e0b\u5348"_s;
// Put in front of the amount, and before any minus sign, by the 'm' directive of DelphiFormat.
const QString CurrencyString = u"\u00a5"_s;

// Indexed by QDate::dayOfWeek() % 7, which maps Qt's Monday=1..Sunday=7 to 1..6 and 0, so Sunday
// has to come first.
const char *const ShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const LongDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Indexed by month - 1.
const char *const ShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const LongMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                      "August", "September", "October", "November", "December"};

// Every rejected directive ends here, so a caller sees a single exception type with the whole
// format string in its message.
[[noreturn]] void InvalidFormat(const QString &format)
{
    throw TFormatError(u"Format '"_s + format + u"' invalid or incompatible with argument"_s);
}

// Digits of |value| rounded to `significant` digits: the digit string (no leading zeros) and
// the decimal exponent, so that value = 0.digits * 10^exponent.
void SignificantDigits(double value, int significant, QString &digits, int &exponent)
{
    // Scientific notation with significant-1 decimals rounds to exactly `significant` digits; for
    // 1234.5 with 3 this is "1.23e+03", giving digits "123" and exponent 3 + 1 = 4, because 1234.5
    // is about 0.123 * 10^4.
    const QString text = QString::number(std::fabs(value), 'e', significant - 1);   // d.dddde+xx
    const qsizetype e = text.indexOf(u'e');
    digits = text.left(e);
    digits.remove(u'.');
    exponent = text.mid(e + 1).toInt() + 1;
    // The text for zero reads e+00, which would give exponent 1, so zero is forced to exponent 0.
    if (std::fabs(value) == 0) exponent = 0;
}

// |value| in fixed notation with `decimals` decimals, rounded the way Delphi does: first to
// 15 significant digits, then half away from zero (so 2.5 gives 3 and 1.005 gives 1.01).
QString RoundedFixed(double value, int decimals)
{
    // Clamping keeps decimals non-negative and bounded, so the zero padding below stays small.
    decimals = std::clamp(decimals, 0, 18);
    const double magnitude = std::fabs(value);
    QString digits;
    int exponent = 0;
    // Zero skips the digit step and leaves d empty with exponent 0, which the branch below
    // handles.
    if (magnitude != 0) SignificantDigits(magnitude, 15, digits, exponent);
    std::string d = digits.toStdString();
    // Example, 2.5 with 0 decimals: digits "250000000000000", exponent 1, so keep is 1, and d[1]
    // is '5', which rounds "2" up to "3".
    int keep = exponent + decimals;   // digits of d that stay
    // A negative keep means every digit lies more than one place below the last decimal, e.g.
    // 0.0004 with 2 decimals has exponent -3 and keep -1 and prints 0.00. With keep 0 the first
    // digit still decides rounding, so 0.006 gives 0.01.
    if (magnitude == 0 || keep < 0) {
        d.clear();
        keep = 0;
    } else if (keep < int(d.size())) {
        const bool up = d[size_t(keep)] >= '5';
        d.resize(size_t(keep));
        if (up) {
            int k = keep - 1;
            while (k >= 0 && d[size_t(k)] == '9') d[size_t(k--)] = '0';
            if (k >= 0) ++d[size_t(k)];
            else {
                d.insert(d.begin(), '1');
                ++exponent;
            }
        }
    }
    // d now holds the digits from 10^(exponent-1) downwards; pad to the decimals wanted.
    const int total = exponent + decimals;
    // Needed when 15 significant digits are fewer than the places asked for: 1e20 with 2 decimals
    // needs 23 digits, and the last 8 are zeros.
    if (int(d.size()) < total) d.append(size_t(total - int(d.size())), '0');
    QString intPart, decPart;
    // A positive exponent is the count of integer digits. Otherwise the value is below 1, and its
    // decimals start with -exponent zeros.
    if (exponent > 0) {
        intPart = QString::fromLatin1(d.substr(0, size_t(exponent)));
        decPart = QString::fromLatin1(d.substr(size_t(exponent), size_t(decimals)));
    } else {
        intPart = u"0"_s;
        // min() stops the leading zeros from outgrowing the decimals when the whole value rounds
        // away.
        const std::string lead(size_t(std::min(-exponent, decimals)), '0');
        decPart = QString::fromLatin1(lead + d).left(decimals);
    }
    if (intPart.isEmpty()) intPart = u"0"_s;
    // leftJustified supplies the decimals that d did not reach.
    return decimals > 0 ? intPart + u'.' + decPart.leftJustified(decimals, u'0') : intPart;
}

// Puts a ',' before each digit whose remaining count is a multiple of three, so "1234567" becomes
// "1,234,567". Expects digits only, with no sign.
QString InsertThousands(const QString &integerPart)
{
    QString result;
    const qsizetype n = integerPart.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) result += u',';
        result += integerPart.at(i);
    }
    return result;
}

// Gives up to `precision` significant digits with trailing zeros dropped, in plain notation unless
// the decimal exponent is past precision or the value is below 1e-5. Precision outside 1..18 falls
// back to 15.
QString GeneralFloat(double value, int precision)
{
    if (std::isnan(value)) return u"NAN"_s;
    if (std::isinf(value)) return value > 0 ? u"INF"_s : u"-INF"_s;
    if (value == 0) return u"0"_s;
    if (precision < 1 || precision > 18) precision = 15;
    QString digits;
    int exponent = 0;
    SignificantDigits(value, precision, digits, exponent);
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString result = value < 0 ? u"-"_s : QString();
    // Example: 1e-6 has digits "1" and exponent -5 and prints "1E-6"; 1e16 at precision 15 has
    // exponent 17 and prints "1E16". This form has no '+' and no exponent padding, unlike
    // ScientificFloat.
    if (exponent > precision || exponent < -4) {
        result += digits.at(0);
        if (digits.size() > 1) result += u'.' + digits.mid(1);
        const int e = exponent - 1;
        result += u'E' + (e < 0 ? u"-"_s : QString()) + QString::number(std::abs(e));
        return result;
    }
    // 0.0001 has exponent -3, which gives "0." plus three zeros plus "1".
    if (exponent <= 0) return result + u"0."_s + QString(-exponent, u'0') + digits;
    // Whole numbers are refilled with zeros: 1200 trims to digits "12" with exponent 4 and prints
    // "1200".
    if (digits.size() <= exponent) return result + digits + QString(exponent - digits.size(), u'0');
    return result + digits.left(exponent) + u'.' + digits.mid(exponent);
}

// Always gives the d.ddd form, keeping all `precision` digits (no trimming), and a signed exponent
// of at least three digits: 1234.56 at precision 4 gives "1.235E+003".
QString ScientificFloat(double value, int precision)
{
    if (precision < 1 || precision > 18) precision = 15;
    QString digits;
    int exponent = 0;
    SignificantDigits(value, precision, digits, exponent);
    // Zero gets exponent 0 rather than -1.
    const int e = value == 0 ? 0 : exponent - 1;
    QString result = value < 0 ? u"-"_s : QString();
    result += digits.at(0);
    if (digits.size() > 1) result += u'.' + digits.mid(1);
    result += (e < 0 ? u"E-"_s : u"E+"_s) + QString::number(std::abs(e)).rightJustified(3, u'0');
    return result;
}

// RoundedFixed returns an unsigned text, so grouping sees digits only, and the sign is added last.
// A negative value that rounds to zero still gets '-', e.g. -0.001 at 2 decimals gives "-0.00".
QString FixedFloat(double value, int precision, bool thousands)
{
    if (precision < 0) precision = 2;
    QString text = RoundedFixed(value, precision);
    if (thousands) {
        const qsizetype dot = text.indexOf(u'.');
        text = InsertThousands(dot < 0 ? text : text.left(dot)) + (dot < 0 ? QString() : text.mid(dot));
    }
    return (value < 0 ? u"-"_s : QString()) + text;
}

} // namespace

QString DelphiFloatToStr(double value)
{
    return GeneralFloat(value, 15);
}

// Walks the format once, copying plain text and expanding each directive with the next argument.
// argIndex is shared by the directives and by any '*' width or precision, so an explicit index
// moves the position for every directive after it.
QString DelphiFormat(const QString &format, const QList<QVariant> &args)
{
    QString out;
    int argIndex = 0;
    const qsizetype n = format.size();
    auto nextArg = [&]() -> const QVariant & {
        // Running out of arguments throws rather than printing nothing.
        if (argIndex >= args.size()) InvalidFormat(format);
        return args.at(argIndex++);
    };
    // Only these four type ids count as integers; toLongLong below reads any of them.
    auto isInteger = [](const QVariant &v) {
        const int t = v.typeId();
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::UInt || t == QMetaType::ULongLong;
    };
    auto isFloat = [](const QVariant &v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = format.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        // "%%" prints one percent sign and takes no argument.
        if (i < n && format.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // %[index:][-][width][.precision]type; a width or precision is at most 100000, also
        // when an argument gives it ('*'), so that no pattern asks for gigabytes of padding.
        constexpr int MaxWidth = 100000;
        auto readNumber = [&](int &number) -> bool {
            if (i < n && format.at(i) == u'*') {
                const QVariant &v = nextArg();
                if (!isInteger(v)) InvalidFormat(format);
                // A negative width from '*' passes the clamp but then fails the width > size test,
                // so it pads nothing. A negative precision acts as if none were given.
                number = int(std::clamp<qlonglong>(v.toLongLong(), -MaxWidth, MaxWidth));
                ++i;
                return true;
            }
            bool any = false;
            number = 0;
            // The < 128 test keeps digits outside ASCII, which isDigit also accepts, out of the
            // arithmetic.
            while (i < n && format.at(i).isDigit() && format.at(i).unicode() < 128) {
                number = std::min(number * 10 + (format.at(i).unicode() - '0'), MaxWidth);
                any = true;
                ++i;
            }
            return any;
        };
        int width = -1, precision = -1;
        bool left = false;
        int number = 0;
        {
            // An index is digits followed by ':'; anything else is read again as width.
            qsizetype k = i;
            // Example: in "%1:5d" the digit 1 stops at ':', so argIndex becomes 1 and reading
            // resumes at "5d". In "%5d" no ':' follows, so i is unchanged and 5 is read again as
            // the width.
            int index = 0;
            while (k < n && format.at(k).unicode() >= '0' && format.at(k).unicode() <= '9')
                index = std::min(index * 10 + (format.at(k++).unicode() - '0'), 100000);
            if (k > i && k < n && format.at(k) == u':') {
                // The index is zero-based and applies to this directive and every later one. An
                // index past the list makes nextArg throw.
                argIndex = index;
                i = k + 1;
            }
        }
        if (i < n && format.at(i) == u'-') {
            left = true;
            ++i;
        }
        if (readNumber(number)) width = number;
        if (i < n && format.at(i) == u'.') {
            ++i;
            // A '.' with no digits leaves number 0, so precision becomes 0.
            readNumber(number);
            precision = number;
        }
        // A format ending right after '%' or its modifiers has no type letter.
        if (i >= n) InvalidFormat(format);
        // Type letters are case-insensitive.
        const QChar type = format.at(i).toLower();
        ++i;
        const QVariant &arg = nextArg();
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!isInteger(arg)) InvalidFormat(format);
            qlonglong v = arg.toLongLong();
            // Only 'd' prints a sign. The magnitude is formed as unsigned, so the most negative
            // 64-bit value negates without overflow. Precision pads zeros after the sign: -5 with
            // %.3d gives "-005".
            const bool negative = v < 0 && type == u'd';
            // 'u' keeps the low 32 bits, so -1 prints 4294967295.
            QString digits = type == u'u' ? QString::number(static_cast<quint32>(v))
                                          : QString::number(v < 0 ? -static_cast<qulonglong>(v) : static_cast<qulonglong>(v));
            if (precision > digits.size()) digits = QString(precision - digits.size(), u'0') + digits;
            text = (negative ? u"-"_s : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isInteger(arg)) InvalidFormat(format);
            // A negative value shows its 64-bit two's complement, so -1 prints sixteen F digits.
            text = QString::number(static_cast<qulonglong>(arg.toLongLong()), 16).toUpper();
            if (precision > text.size()) text = QString(precision - text.size(), u'0') + text;
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            // Integers are accepted here and converted to double.
            if (!isFloat(arg) && !isInteger(arg)) InvalidFormat(format);
            const double v = arg.toDouble();
            if (type == u'e') text = ScientificFloat(v, precision < 0 ? 15 : precision);
            else if (type == u'f') text = FixedFloat(v, precision < 0 ? 2 : precision, false);
            else if (type == u'n') text = FixedFloat(v, precision < 0 ? 2 : precision, true);
            else if (type == u'g') text = GeneralFloat(v, precision < 0 ? 15 : precision);
            else {
                // 'm' formats the magnitude with grouping, then puts the currency string before
                // the minus sign.
                const QString amount = FixedFloat(std::fabs(v), precision < 0 ? 2 : precision, true);
                text = CurrencyString + (v < 0 ? u"-"_s : QString()) + amount;
            }
            break;
        }
        case 's': {
            // Only a QString argument passes. Precision truncates the text to that many UTF-16
            // units.
            if (arg.typeId() != QMetaType::QString) InvalidFormat(format);
            text = arg.toString();
            if (precision >= 0 && precision < text.size()) text.truncate(precision);
            break;
        }
        case 'p': {
            if (!isInteger(arg)) InvalidFormat(format);
            // Always prints exactly 16 uppercase hex digits.
            text = QString::number(static_cast<qulonglong>(arg.toLongLong()), 16).toUpper().rightJustified(16, u'0');
            break;
        }
        default:
            InvalidFormat(format);
        }
        // Width only pads and never cuts longer text. '-' puts the spaces on the right: %-6s with
        // "ab" gives "ab" and four spaces.
        if (width > text.size()) {
            const QString pad(width - text.size(), u' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

QString DelphiShortDateFormat()
{
    return ShortDateFormat;
}

QString DelphiLongTimeFormat()
{
    return LongTimeFormat;
}

namespace {

// Expands a pattern into out one specifier at a time. k is the number of pattern characters the
// current case consumes. depth limits the nested expansion of c, t, tt, ddddd and dddddd to two
// levels, so no expansion can loop.
void AppendDateTime(QString &out, const QString &format, const QDateTime &dateTime, int depth)
{
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const qsizetype n = format.size();
    bool twelveHour = false;
    {
        const QString lower = format.toLower();
        // 12-hour form is decided once for the whole pattern, so an am/pm marker anywhere, even
        // after the hour, affects it.
        twelveHour = lower.contains(u"am/pm") || lower.contains(u"a/p") || lower.contains(u"ampm");
    }
    // After an h, a following m or mm means minutes. Separators, quoted text, other literals and
    // am/pm markers leave this set, so "h:mm" prints minutes, while any other specifier clears it.
    bool lastWasHour = false;
    qsizetype i = 0;
    // Counts the run of this letter from i, case-insensitively.
    auto count = [&](QChar letter) {
        qsizetype k = i;
        while (k < n && format.at(k).toLower() == letter) ++k;
        return int(k - i);
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes. An unclosed quote copies the rest of the
        // pattern.
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        int k = 1;
        switch (lc.unicode()) {
        case 'y':
            k = count(u'y');
            // One or two y print the last two digits of the year; three or more print the full
            // year padded to four.
            out += k <= 2 ? QString::number(date.year() % 100).rightJustified(2, u'0')
                          : QString::number(date.year()).rightJustified(4, u'0');
            lastWasHour = false;
            break;
        case 'm':
            k = count(u'm');
            // mmm and longer always mean a month name, even after an hour. A run longer than four
            // consumes four letters, and the rest is read again as a new run.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, u'0');
            } else if (k == 1) {
                out += QString::number(date.month());
            } else if (k == 2) {
                out += QString::number(date.month()).rightJustified(2, u'0');
            } else if (k == 3) {
                out += QLatin1StringView(ShortMonthNames[date.month() - 1]);
            } else {
                k = 4;
                out += QLatin1StringView(LongMonthNames[date.month() - 1]);
            }
            lastWasHour = false;
            break;
        case 'd':
            // Runs are capped at six. Five and six expand the short and long date formats, and at
            // depth 2 they expand to nothing.
            k = std::min(count(u'd'), 6);
            if (k == 1) out += QString::number(date.day());
            else if (k == 2) out += QString::number(date.day()).rightJustified(2, u'0');
            else if (k == 3) out += QLatin1StringView(ShortDayNames[date.dayOfWeek() % 7]);
            else if (k == 4) out += QLatin1StringView(LongDayNames[date.dayOfWeek() % 7]);
            else if (depth < 2) AppendDateTime(out, k == 5 ? ShortDateFormat : LongDateFormat, dateTime, depth + 1);
            lastWasHour = false;
            break;
        case 'h': {
            k = std::min(count(u'h'), 2);
            int hour = time.hour();
            // In 12-hour form, hours 0 and 12 both print as 12, and 13 prints 1.
            if (twelveHour) {
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out += k == 1 ? QString::number(hour) : QString::number(hour).rightJustified(2, u'0');
            lastWasHour = true;
            break;
        }
        case 'n':
            k = std::min(count(u'n'), 2);
            out += k == 1 ? QString::number(time.minute()) : QString::number(time.minute()).rightJustified(2, u'0');
            lastWasHour = false;
            break;
        case 's':
            k = std::min(count(u's'), 2);
            out += k == 1 ? QString::number(time.second()) : QString::number(time.second()).rightJustified(2, u'0');
            lastWasHour = false;
            break;
        case 'z':
            // Three or more z print milliseconds padded to three and consume three letters. A
            // shorter run consumes one z at a time, and each prints the milliseconds unpadded.
            k = count(u'z') >= 3 ? 3 : 1;
            out += k == 1 ? QString::number(time.msec()) : QString::number(time.msec()).rightJustified(3, u'0');
            lastWasHour = false;
            break;
        case 't':
            k = std::min(count(u't'), 2);
            if (depth < 2) AppendDateTime(out, k == 1 ? ShortTimeFormat : LongTimeFormat, dateTime, depth + 1);
            lastWasHour = false;
            break;
        case 'c':
            if (depth < 2) {
                AppendDateTime(out, ShortDateFormat, dateTime, depth + 1);
                // At exactly midnight c omits the time part.
                if (time != QTime(0, 0)) {
                    out += u' ';
                    AppendDateTime(out, LongTimeFormat, dateTime, depth + 1);
                }
            }
            lastWasHour = false;
            break;
        case 'a': {
            const QStringView rest = QStringView(format).mid(i);
            const bool pm = time.hour() >= 12;
            // ampm prints the fixed strings. am/pm and a/p copy their marker from the pattern
            // itself, so case follows the pattern: "AM/PM" at 14:00 prints "PM", and "a/p" prints
            // "p".
            if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
                out += pm ? TimePMString : TimeAMString;
                k = 4;
            } else if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
                const QStringView word = pm ? rest.mid(3, 2) : rest.mid(0, 2);
                out += word;
                k = 5;
            } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
                out += pm ? rest.mid(2, 1) : rest.mid(0, 1);
                k = 3;
            } else {
                // An 'a' that starts none of the markers is literal text.
                out += c;
            }
            break;
        }
        case '/':
            out += DateSeparator;
            break;
        case ':':
            out += TimeSeparator;
            break;
        default:
            out += c;
            break;
        }
        i += k;
    }
}

} // namespace

QString FormatDateTime(const QString &format, const QDateTime &dateTime)
{
    QString out;
    // An empty format means "c".
    if (format.isEmpty()) {
        AppendDateTime(out, u"c"_s, dateTime, 0);
        return out;
    }
    AppendDateTime(out, format, dateTime, 0);
    return out;
}

// Counts whole days from 1899-12-30 and adds the time of day as a fraction. Before that date the
// fraction is subtracted instead, so 1899-12-29 06:00 gives -1 - 0.25 = -1.25.
double DateTimeToDelphi(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DelphiToDateTime(double value)
{
    static const QDate epoch(1899, 12, 30);
    // Values that are not finite, or beyond three million days either way, fall back to day 0.
    if (!std::isfinite(value) || std::fabs(value) > 3e6) value = 0;
    // The sign of value covers both parts: -1.25 gives day -1 and 06:00, the reverse of
    // DateTimeToDelphi.
    const double whole = std::trunc(value);
    const double fraction = std::fabs(value - whole);
    qint64 msecs = qRound64(fraction * 86400000.0);
    qint64 days = static_cast<qint64>(whole);
    // Rounding can reach a whole day, e.g. 0.9999999999 rounds to 86400000 ms. That carries into
    // the next day, away from zero for negative values.
    if (msecs >= 86400000) {
        msecs -= 86400000;
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(epoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

// Formats with a picture of up to three ';'-separated sections, for positive, negative and zero
// values. The chosen section is scanned into placeholder counts, prefix text and suffix text, and
// the value is then rendered in fixed or exponent form from those counts.
QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty()) return DelphiFloatToStr(value);
    QStringList sections;
    {
        // Sections split at ';' outside quotes.
        QString current;
        QChar quote;
        // A ';' inside single or double quotes stays part of the section.
        for (const QChar c : format) {
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                current += c;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                current += c;
            } else if (c == u';') {
                sections << current;
                current.clear();
            } else {
                current += c;
            }
        }
        sections << current;
    }
    QString section = sections.at(0);
    bool signInSection = false;
    // An empty second section falls back to the first with '-' in front. A non-empty one is used
    // as is and must supply its own sign text.
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        signInSection = true;
    }
    // Scan the placeholders of the chosen section.
    int intZeros = 0, intHashes = 0, decZeros = 0, decHashes = 0, expDigits = 0;
    bool thousands = false, hasDot = false, hasExp = false, expPlus = false;
    qsizetype first = -1;
    QString prefix, suffix;
    {
        QChar quote;
        for (qsizetype i = 0; i < section.size(); ++i) {
            const QChar c = section.at(i);
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
                else (first < 0 ? prefix : suffix) += c;
                continue;
            }
            if (c == u'"' || c == u'\'') {
                quote = c;
                continue;
            }
            // Only E or e followed by a sign starts an exponent. The zeros after it set the
            // minimum exponent digits, and i is left on the last character read because the loop
            // increments it.
            if ((c == u'E' || c == u'e') && i + 1 < section.size() && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
                hasExp = true;
                expPlus = section.at(i + 1) == u'+';
                i += 2;
                while (i < section.size() && section.at(i) == u'0') {
                    ++expDigits;
                    ++i;
                }
                --i;
                continue;
            }
            if (c == u'0' || c == u'#') {
                if (first < 0) first = i;
                if (hasDot) (c == u'0' ? decZeros : decHashes)++;
                else if (c == u'0') ++intZeros;
                else if (intZeros == 0) ++intHashes;
                else ++intZeros;
                continue;
            }
            // A '.' after the exponent is plain text.
            if (c == u'.' && !hasExp) {
                if (first < 0) first = i;
                hasDot = true;
                continue;
            }
            // A ',' anywhere before the '.' turns on grouping, whatever its position.
            if (c == u',' && !hasDot) {
                thousands = true;
                continue;
            }
            (first < 0 ? prefix : suffix) += c;
        }
    }
    // A section with no placeholders prints only its text, without the value or a sign.
    if (first < 0 && !hasExp) return prefix + suffix;
    const double magnitude = std::fabs(value);
    const int maxDecimals = decZeros + decHashes;
    QString body;
    if (hasExp) {
        // Example "0.00E+00" with 1234.5: significant is 1 + 2 = 3, so digits are "123" with
        // exponent 4, e is 4 - 1 = 3, and the body is "1.23E+03".
        const int significant = std::max(1, intZeros + intHashes) + maxDecimals;
        QString digits;
        int exponent = 0;
        SignificantDigits(magnitude, std::min(significant, 18), digits, exponent);
        const int intDigits = std::max(1, intZeros + intHashes);
        // e is chosen so that intDigits digits stand before the point.
        int e = magnitude == 0 ? 0 : exponent - intDigits;
        QString intPart = digits.left(intDigits);
        QString decPart = digits.mid(intDigits);
        while (decPart.size() > decZeros && decPart.endsWith(u'0')) decPart.chop(1);
        body = intPart + (decPart.isEmpty() ? QString() : u'.' + decPart);
        body += u'E' + (e < 0 ? u"-"_s : (expPlus ? u"+"_s : QString())) +
                QString::number(std::abs(e)).rightJustified(expDigits, u'0');
    } else {
        // Example "#,##0.00" with 1234.5: two decimals give "1234.50", the one required integer
        // zero is already met, and grouping gives "1,234.50".
        QString text = RoundedFixed(magnitude, maxDecimals);
        const qsizetype dot = text.indexOf(u'.');
        QString intPart = dot < 0 ? text : text.left(dot);
        QString decPart = dot < 0 ? QString() : text.mid(dot + 1);
        while (decPart.size() > decZeros && decPart.endsWith(u'0')) decPart.chop(1);
        // With no '0' in the integer part a zero integer is left out, so "#.##" with 0.5 prints
        // ".5".
        if (intPart == u"0" && intZeros == 0) intPart.clear();
        if (intPart.size() < intZeros) intPart = QString(intZeros - intPart.size(), u'0') + intPart;
        if (thousands) intPart = InsertThousands(intPart);
        body = intPart + (decPart.isEmpty() ? QString() : u'.' + decPart);
    }
    // As Delphi does, a negative value that rounds to zero keeps its sign ("-0.0").
    const bool negative = value < 0 && !signInSection;
    // The third section is for zero; it holds no ';', so this does not recurse again.
    if (value == 0 && sections.size() >= 3 && !sections.at(2).isEmpty()) return FormatFloat(sections.at(2), 0.0);
    // The '-' goes before the prefix text.
    return (negative ? u"-"_s : QString()) + prefix + body + suffix;
}
