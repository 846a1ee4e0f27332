#pragma once

#include <QString>
#include <exception>

// Every compile and run-time error of the interpreter, built here so that each one reads
// "line:column: message". A run-time error may be caught by the script's try/except under
// its exception class name; an abort (time-out, cancel, stack overflow) cannot be caught.
class TScriptError : public std::exception
{
public:
    enum class TKind { Compile, Runtime, Abort };

    TScriptError(TKind kind, int line, int column, const QString &message, const QString &className = QString())
        : FKind(kind), FLine(line), FColumn(column), FMessage(message),
          FClassName(className.isEmpty() ? QStringLiteral("Exception") : className) {}

    const char *what() const noexcept override { return "script error"; }
    TKind Kind() const { return FKind; }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    const QString &Message() const { return FMessage; }
    const QString &ClassName() const { return FClassName; }
    // "line:column: message"
    QString Text() const;
    // Conversions deep inside a routine throw without a position; the evaluator adds it.
    bool HasPosition() const { return FLine > 0; }
    void SetPosition(int line, int column)
    {
        FLine = line;
        FColumn = column;
    }

private:
    TKind FKind;
    int FLine;
    int FColumn;
    QString FMessage;
    QString FClassName;
};

namespace ScriptErrors {

[[noreturn]] void Compile(int line, int column, const QString &message);
// "message near 'token'" (or "near end of text" at the end)
[[noreturn]] void Syntax(int line, int column, const QString &message, const QString &token, bool atEnd);
// "'end' expected (to close 'begin' at line N)"
[[noreturn]] void Unclosed(int line, int column, const QString &expected, const QString &opener, int openLine,
                           const QString &token, bool atEnd);
[[noreturn]] void Runtime(int line, int column, const QString &message, const QString &className = QString());
[[noreturn]] void Abort(int line, int column, const QString &message);

// Texts used in more than one place.
QString UnknownIdentifier(const QString &name);
QString NotValidInteger(const QString &text);
QString NotValidFloat(const QString &text);
QString CannotConvert(const QString &from, const QString &to);
QString IndexOutOfBounds(qint64 index);
QString OutOfMemory();

} // namespace ScriptErrors
