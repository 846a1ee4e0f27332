#pragma once

#include <QList>
#include <QString>
#include <cstring>
#include <utility>

// The interpreter's variant: null, boolean, 64-bit integer, float, UTF-16 string, object or
// array. Scalars live in a union beside the string, so copying a number touches no heap.
enum class TValueKind : quint8 { Null, Bool, Int, Float, Str, Object };

class TExec;
class TValue;

// Objects and arrays are reference counted without atomics: an interpreter and its values
// belong to the main thread.
class TScriptObject
{
public:
    virtual ~TScriptObject() = default;
    virtual QString ClassName() const = 0;
    virtual bool IsArray() const { return false; }
    // Members by the ids of ScriptMembers.h; false when the object has no such member.
    // `args` holds `count` arguments (a property index, or a method's arguments).
    virtual bool GetMember(TExec &x, int member, TValue *const *args, int count, TValue &result);
    virtual bool SetMember(TExec &x, int member, TValue *const *args, int count, const TValue &value);
    void AddRef() { ++FRefs; }
    void Release()
    {
        if (--FRefs == 0) delete this;
    }

private:
    int FRefs = 0;
};

class TValue
{
public:
    TValue() : FKind(TValueKind::Null), FInt(0) {}
    TValue(bool value) : FKind(TValueKind::Bool), FInt(0) { FBool = value; }
    TValue(int value) : FKind(TValueKind::Int), FInt(value) {}
    TValue(qint64 value) : FKind(TValueKind::Int), FInt(value) {}
    TValue(double value) : FKind(TValueKind::Float), FFloat(value) {}
    TValue(const QString &value) : FKind(TValueKind::Str), FStr(value) {}
    TValue(QString &&value) : FKind(TValueKind::Str), FStr(std::move(value)) {}
    TValue(const char16_t *) = delete;
    explicit TValue(TScriptObject *object) : FKind(object ? TValueKind::Object : TValueKind::Null), FObj(object)
    {
        if (object) object->AddRef();
    }
    TValue(const TValue &other) : FKind(other.FKind), FInt(0)
    {
        if (FKind == TValueKind::Str) new (&FStr) QString(other.FStr);
        else FInt = other.FInt;
        if (FKind == TValueKind::Object) FObj->AddRef();
    }
    TValue(TValue &&other) noexcept { Relocate(other); }
    // Two numbers (the common case in a loop) are copied inline; the rest takes a call.
    TValue &operator=(const TValue &other)
    {
        if (HasPayload() || other.HasPayload()) return AssignPayload(other);
        FKind = other.FKind;
        FInt = other.FInt;
        return *this;
    }
    TValue &operator=(TValue &&other) noexcept
    {
        if (HasPayload() || other.HasPayload()) return TakePayload(other);
        FKind = other.FKind;
        FInt = other.FInt;
        return *this;
    }
    // Inlined where the compiler would call it: every operator's temporaries end here, and
    // for a number the whole of it is one test.
    [[gnu::always_inline]] inline ~TValue()
    {
        if (HasPayload()) ReleasePayload();
    }

    TValueKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TValueKind::Null; }
    bool IsInt() const { return FKind == TValueKind::Int; }
    bool IsFloat() const { return FKind == TValueKind::Float; }
    bool IsNumber() const { return FKind == TValueKind::Int || FKind == TValueKind::Float; }
    bool IsStr() const { return FKind == TValueKind::Str; }
    bool IsBool() const { return FKind == TValueKind::Bool; }
    bool IsObject() const { return FKind == TValueKind::Object; }

    // Raw access, valid only for the matching kind.
    bool RawBool() const { return FBool; }
    qint64 RawInt() const { return FInt; }
    double RawFloat() const { return FFloat; }
    const QString &RawStr() const
    {
        Q_ASSERT(FKind == TValueKind::Str);
        return FStr;
    }
    QString &RawStr()
    {
        Q_ASSERT(FKind == TValueKind::Str);
        return FStr;
    }
    TScriptObject *RawObject() const { return FKind == TValueKind::Object ? FObj : nullptr; }

    void SetInt(qint64 value)
    {
        if (FKind != TValueKind::Int) *this = TValue(value);
        else FInt = value;
    }

    // Variant conversions; they throw a script error when the value does not convert.
    QString ToStr() const;
    qint64 ToInt() const;
    double ToFloat() const;
    bool ToBool() const;
    // The type name Delphi's variant messages use: "Null", "Boolean", "Int64", "Double", "String".
    QString TypeName() const;

private:
    // Strings and objects own something; the kinds before them are plain bits.
    bool HasPayload() const { return FKind >= TValueKind::Str; }
    void ReleasePayload();
    // Moves the bits of from here, leaving it null. A QString may be moved in memory as it is
    // (Qt's containers do the same), so no string is made or dropped.
    void Relocate(TValue &from) noexcept
    {
        std::memcpy(static_cast<void *>(&FStr), static_cast<const void *>(&from.FStr), sizeof(QString));
        FKind = from.FKind;
        from.FKind = TValueKind::Null;
    }
    TValue &AssignPayload(const TValue &other);
    TValue &TakePayload(TValue &other) noexcept;

    TValueKind FKind;
    // The string shares the union with the scalars: making or dropping a number touches no
    // string header.
    union {
        bool FBool;
        qint64 FInt;
        double FFloat;
        TScriptObject *FObj;
        QString FStr;
    };
};

// Static and dynamic arrays; `Low` is the lower bound (0 for dynamic arrays).
class TScriptArray final : public TScriptObject
{
public:
    QString ClassName() const override { return QStringLiteral("array"); }
    bool IsArray() const override { return true; }
    QList<TValue> Items;
    qint64 Low = 0;
    bool Static = false;
    quint8 ElementKind = 0;   // a TTypeKind: what SetLength fills new elements with
};

// A set literal's value is an array of its members; `in` and StringReplace's flags read it.

// Delphi's number syntax for StrToInt and StrToFloat (and the variant conversions).
bool ScriptParseInteger(QStringView text, qint64 &out);
bool ScriptParseFloat(QStringView text, double &out);
