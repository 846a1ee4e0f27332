#pragma once

#include <QList>
#include <QString>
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
    TValue(const QString &value) : FStr(value), FKind(TValueKind::Str), FInt(0) {}
    TValue(QString &&value) : FStr(std::move(value)), FKind(TValueKind::Str), FInt(0) {}
    TValue(const char16_t *) = delete;
    explicit TValue(TScriptObject *object) : FKind(object ? TValueKind::Object : TValueKind::Null), FObj(object)
    {
        if (object) object->AddRef();
    }
    TValue(const TValue &other) : FStr(other.FStr), FKind(other.FKind), FInt(other.FInt)
    {
        if (FKind == TValueKind::Object) FObj->AddRef();
    }
    TValue(TValue &&other) noexcept : FStr(std::move(other.FStr)), FKind(other.FKind), FInt(other.FInt)
    {
        other.FKind = TValueKind::Null;
    }
    TValue &operator=(const TValue &other)
    {
        if (this != &other) {
            if (other.FKind == TValueKind::Object) other.FObj->AddRef();
            ReleaseObject();
            FStr = other.FStr;
            FKind = other.FKind;
            FInt = other.FInt;
        }
        return *this;
    }
    TValue &operator=(TValue &&other) noexcept
    {
        if (this != &other) {
            ReleaseObject();
            FStr = std::move(other.FStr);
            FKind = other.FKind;
            FInt = other.FInt;
            other.FKind = TValueKind::Null;
        }
        return *this;
    }
    // Inlined where the compiler would call it: every operator's temporaries end here, and
    // for a number the whole of it is two tests.
    [[gnu::always_inline]] inline ~TValue() { ReleaseObject(); }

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
    const QString &RawStr() const { return FStr; }
    QString &RawStr() { return FStr; }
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
    void ReleaseObject()
    {
        if (FKind == TValueKind::Object) FObj->Release();
    }

    QString FStr;
    TValueKind FKind;
    union {
        bool FBool;
        qint64 FInt;
        double FFloat;
        TScriptObject *FObj;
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
