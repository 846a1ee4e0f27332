/*
 * Builds and throws the interpreter's error objects, and makes the message texts used in more than
 * one place. Compile, Syntax and Unclosed nest: Unclosed makes the "expected ... to close" text,
 * Syntax adds the "near" suffix, and Compile throws it with the Compile kind. Runtime carries an
 * optional exception class name for script handlers, while Abort throws the kind that handlers let
 * pass. The text helpers only return strings, which callers then hand to these throwers.
 */
#include "ScriptError.h"

using namespace Qt::StringLiterals;

QString TScriptError::Text() const
{
    return QString::number(FLine) + u':' + QString::number(FColumn) + u": "_s + FMessage;
}

namespace ScriptErrors {

void Compile(int line, int column, const QString &message)
{
    throw TScriptError(TScriptError::TKind::Compile, line, column, message);
}

void Syntax(int line, int column, const QString &message, const QString &token, bool atEnd)
{
    // For message "';' expected" and token "end" the text is "';' expected near 'end'"; at the end
    // of the text the token is ignored.
    Compile(line, column, message + (atEnd ? u" near end of text"_s : u" near '"_s + token + u"'"_s));
}

void Unclosed(int line, int column, const QString &expected, const QString &opener, int openLine, const QString &token,
              bool atEnd)
{
    // openLine is the opener's line, which can differ from line, the place where the closer was
    // looked for.
    const QString message = u"'"_s + expected + u"' expected (to close '"_s + opener + u"' at line "_s +
                            QString::number(openLine) + u")"_s;
    Syntax(line, column, message, token, atEnd);
}

void Runtime(int line, int column, const QString &message, const QString &className)
{
    // An empty className becomes "Exception" in the TScriptError constructor, so every run-time
    // error has a class for handlers to match.
    throw TScriptError(TScriptError::TKind::Runtime, line, column, message, className);
}

void Abort(int line, int column, const QString &message)
{
    throw TScriptError(TScriptError::TKind::Abort, line, column, message);
}

QString UnknownIdentifier(const QString &name)
{
    return u"unknown identifier '"_s + name + u"'"_s;
}

QString NotValidInteger(const QString &text)
{
    return u"'"_s + text + u"' is not a valid integer value"_s;
}

QString NotValidFloat(const QString &text)
{
    return u"'"_s + text + u"' is not a valid floating point value"_s;
}

QString CannotConvert(const QString &from, const QString &to)
{
    return u"Could not convert variant of type ("_s + from + u") into type ("_s + to + u")"_s;
}

QString OutOfMemory()
{
    return u"out of memory"_s;
}

QString IndexOutOfBounds(qint64 index)
{
    return u"index "_s + QString::number(index) + u" out of bounds"_s;
}

} // namespace ScriptErrors
