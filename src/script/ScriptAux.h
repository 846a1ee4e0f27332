#pragma once

#include "ScriptExec.h"

#include <QStringView>

// Built-in routines share one signature and are registered from tables (one table per
// library file, joined in ScriptLibInit.cpp). TArgs checks and converts arguments, so every
// bad-argument message reads the same.

struct TArgs
{
    TExec &X;
    const TBuiltin &Fn;
    TValue *const *Values;
    int Count;

    const TValue &At(int i) const { return *Values[i]; }
    // var parameter: the caller's variable
    TValue &Var(int i) const { return *Values[i]; }
    bool Has(int i) const { return i < Count; }
    QString Str(int i) const;
    qint64 Int(int i) const;
    double Float(int i) const;
    bool Bool(int i) const;
    [[noreturn]] void BadArgument(int i, const QString &expected) const;
    // A routine that builds a string or array of count items of itemSize units each: beyond
    // MaxScriptLength units it is an error, never an allocation (nor an overflow).
    void CheckLength(qint64 count, qint64 itemSize = 1) const;
    [[noreturn]] void Error(const QString &message, const QString &className = QString()) const
    {
        X.Error(message, className);
    }
};

using TBuiltinFn = TValue (*)(TArgs &args);

constexpr qint64 MaxScriptLength = 50000000;

struct TBuiltin
{
    const char *Name;
    TBuiltinFn Fn;
    qint8 MinArgs;
    qint8 MaxArgs;        // -1: any number
    quint16 VarMask = 0;  // bit i: argument i is a var parameter
};

struct TBuiltinTable
{
    const TBuiltin *Items;
    int Count;
};

// The tables of the library files.
TBuiltinTable StringBuiltins();
TBuiltinTable NumberBuiltins();
TBuiltinTable DateFileBuiltins();
TBuiltinTable SystemBuiltins();

const TBuiltin *FindBuiltin(QStringView name);
// Named constants: True, False, Null, rfReplaceAll, MaxInt ...
bool FindBuiltinConstant(QStringView name, TValue &value);
// Built-in class names usable with .Create and in "on E: ..." handlers.
bool IsBuiltinClass(QStringView name);
TValue CreateBuiltinObject(TExec &x, const QString &className, int member, TValue *const *args, int count);

// Case-insensitive ASCII name comparison, for the tables above and for the host's names.
bool SameName(QStringView a, QStringView b);
bool SameName(QStringView a, const char *ascii);

// Format with an array of const (a set literal's value), errors as script errors.
QString ScriptFormat(TExec &x, const QString &pattern, const TValue &arguments);
// TDateTime of now, and the QDateTime of a TDateTime value.
double ScriptNow();
