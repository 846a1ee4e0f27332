/*
 * Answers the script names that every window owning an interpreter shares. GetValue compares the
 * called name with each known name through SameName. On a match it reads the arguments through
 * HostArg, stores a value in result and returns true; an unmatched name returns false, so a
 * derived window can try its own names. SetValue accepts only ResultValue and keeps it as text
 * together with a flag saying it was assigned. IsMobilePhone and IsTelPhone both classify the
 * pieces that SplitPhones cuts from their text, and the Ex helpers wrap TPub's delimiter functions
 * so that an absent delimiter gives an empty answer.
 */
#include "ScriptHostNames.h"

#include "CommaList.h"
#include "ScriptAux.h"
#include "ScriptRunner.h"
#include "TalPubFuncUnit.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The object a script gets for MainWindow: it names the window's class and nothing more.
class TWindowObject final : public TScriptObject
{
public:
    explicit TWindowObject(const QString &className) : FClass(className) {}
    QString ClassName() const override { return FClass; }

private:
    QString FClass;
};

// One piece of a phone text. Item is the piece as it was cut; Mobile and Blank are judged on a
// cleaned copy, which has '+' turned into a blank, is trimmed and may have a leading 86 cut off.
struct TPhoneItem
{
    QString Item;
    bool Mobile;
    bool Blank;
};

// Blanks, ';' and ',' all become line breaks, so SplitLines yields one item per number. The two
// passes that replace a double blank each halve a run of blanks, so runs of up to four blanks
// become one separator.
QList<TPhoneItem> SplitPhones(const QString &text)
{
    QString t = TrimText(text);
    t.replace(u"  "_s, u" "_s);
    t.replace(u"  "_s, u" "_s);
    t.replace(u' ', u"\r\n"_s);
    t.replace(u';', u"\r\n"_s);
    t.replace(u',', u"\r\n"_s);
    // This runs after the blank split, so a full-width semicolon becomes a blank inside an item
    // rather than a separator.
    t.replace(QChar(0xFF1B), u' ');
    QList<TPhoneItem> items;
    for (const QString &item : SplitLines(t)) {
        QString c = item;
        c.replace(u'+', u' ');
        c = TrimText(c);
        if (item.startsWith(u"86")) c = TPub::GetDeliBack(c, u"86"_s);
        // Example: "13812345678" has 11 characters and starts with 1, so it is Mobile.
        // "010-12345678" is neither Mobile nor Blank, so IsTelPhone keeps it. A piece that is
        // empty after cleaning is Blank, and both functions drop it.
        items.append({item, c.size() == 11 && c.startsWith(u'1'), TrimText(c).isEmpty()});
    }
    return items;
}

} // namespace

// Every argument is turned to text through ToStr, whatever its type. The error is raised with
// position 0,0.
QString HostArg(const QList<TValue> &args, int i, const QString &name)
{
    if (i >= args.size()) ScriptErrors::Runtime(0, 0, u"not enough actual parameters for '"_s + name + u"'"_s);
    return args[i].ToStr();
}

QString IsMobilePhone(const QString &text)
{
    QStringList out;
    for (const TPhoneItem &p : SplitPhones(text))
        if (p.Mobile) out << p.Item;
    return out.join(u';');
}

QString IsTelPhone(const QString &text)
{
    QStringList out;
    for (const TPhoneItem &p : SplitPhones(text))
        if (!p.Mobile && !p.Blank) out << p.Item;
    return out.join(u';');
}

QString GetDeliPriEx(const QString &text, const QString &delimiter)
{
    // An empty delimiter or one that does not occur gives an empty string; only otherwise is TPub
    // called.
    if (delimiter.isEmpty() || !text.contains(delimiter)) return QString();
    return TPub::GetDeliPri(text, delimiter);
}

QString GetDeliBackEx(const QString &text, const QString &delimiter)
{
    if (delimiter.isEmpty() || !text.contains(delimiter)) return QString();
    return TPub::GetDeliBack(text, delimiter);
}

void TBaseScriptHost::WaitStep(int milliseconds)
{
    // processEvents lets window messages run during the wait, and the interpreter may be entered
    // again from them.
    QThread::msleep(milliseconds);
    QCoreApplication::processEvents();
}

bool TBaseScriptHost::GetValue(const QString &name, QList<TValue> &args, TValue &result)
{
    if (SameName(name, u"GetDeliPri")) {
        result = TValue(TPub::GetDeliPri(HostArg(args, 0, name), HostArg(args, 1, name)));
    } else if (SameName(name, u"GetDeliBack")) {
        result = TValue(TPub::GetDeliBack(HostArg(args, 0, name), HostArg(args, 1, name)));
    } else if (SameName(name, u"GetDeliPriEx")) {
        result = TValue(GetDeliPriEx(HostArg(args, 0, name), HostArg(args, 1, name)));
    } else if (SameName(name, u"GetDeliBackEx")) {
        result = TValue(GetDeliBackEx(HostArg(args, 0, name), HostArg(args, 1, name)));
    } else if (SameName(name, u"IsMobilePhone")) {
        result = TValue(IsMobilePhone(HostArg(args, 0, name)));
    } else if (SameName(name, u"IsTelPhone")) {
        result = TValue(IsTelPhone(HostArg(args, 0, name)));
    } else if (SameName(name, u"AddLog")) {
        WriteLog(HostArg(args, 0, name));
        result = TValue();
    } else if (SameName(name, u"WaintForTime")) {
        // A missing argument counts as zero seconds.
        const qint64 seconds = args.isEmpty() ? 0 : args[0].ToInt();
        // Seconds are capped at one day and counted in 100 ms steps, with at least one step.
        // Example: 3 gives 30 steps of 100 ms; 0 or a negative number still waits one step.
        const qint64 steps = std::max<qint64>(1, std::min<qint64>(seconds, 24 * 3600) * 10);
        for (qint64 i = 0; i < steps; ++i) WaitStep(100);
        result = TValue();
    } else if (SameName(name, u"Call")) {
        const QString routine = HostArg(args, 0, name);
        // The routine's name is dropped, so the called routine receives only the arguments after
        // it. args is the caller's list and is changed in place.
        args.removeFirst();
        if (!FRunner) ScriptErrors::Runtime(0, 0, ScriptErrors::UnknownIdentifier(routine));
        result = FRunner->Interpreter().Call(routine, args);
    } else if (SameName(name, u"MainWindow")) {
        result = TValue(new TWindowObject(WindowClassName()));
    } else if (SameName(name, u"UseUnit") || SameName(name, u"ODS") || SameName(name, u"Editor")) {
        // These names are answered with an empty value, so a script that uses them runs on instead
        // of failing on an unknown name.
        result = TValue();
    } else {
        return false;
    }
    return true;
}

bool TBaseScriptHost::SetValue(const QString &name, const TValue &value)
{
    if (!SameName(name, u"ResultValue")) return false;
    // An object is stored as its class name, anything else as its text; FResultAssigned tells an
    // assigned empty text apart from no assignment.
    FRunPas_Pro_Result = value.IsObject() ? value.RawObject()->ClassName() : value.ToStr();
    FResultAssigned = true;
    return true;
}
