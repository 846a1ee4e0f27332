#pragma once

#include "ScriptValue.h"

#include <memory>
#include <vector>

// Syntax tree. Names are resolved while parsing: a variable is a slot of its frame or of
// the unit, a call points at its routine or built-in, so the evaluator never looks a name up.
// The evaluation of each node is in ScriptEval.cpp.

class TExec;
struct TBuiltin;
struct TRoutine;

enum class TFlow : quint8 { Normal, Break, Continue, Exit };

// Declared types as far as the evaluator cares: what a variable starts as and what an
// assignment converts to.
enum class TTypeKind : quint8 { Variant, Int, Float, Str, Bool, Array, Object };

// A declared type: its kind, and for a static array its bounds and element type.
struct TTypeInfo
{
    TTypeKind Kind = TTypeKind::Variant;
    bool Static = false;
    qint64 Low = 0;
    qint64 High = -1;
    std::shared_ptr<TTypeInfo> Element;
};

struct TNode
{
    int Line = 0;
    int Column = 0;
};

struct TExpr : TNode
{
    virtual ~TExpr() = default;
    virtual TValue Eval(TExec &x) = 0;
    // A condition's truth (if, while, until); comparisons answer it without building a value.
    virtual bool Test(TExec &x);
    // The storage of a variable, for assignment and var parameters; nullptr otherwise.
    virtual TValue *Ref(TExec &) { return nullptr; }
    // The value without a copy, for variables and constants; nullptr for anything computed.
    virtual const TValue *Peek(TExec &) { return nullptr; }
    virtual bool IsVariable() const { return false; }
    virtual bool IsConstant() const { return false; }
};
using TExprPtr = std::unique_ptr<TExpr>;
using TExprList = std::vector<TExprPtr>;

struct TStmt : TNode
{
    virtual ~TStmt() = default;
    virtual TFlow Exec(TExec &x) = 0;
};
using TStmtPtr = std::unique_ptr<TStmt>;

// ---- expressions

struct TConstExpr final : TExpr
{
    explicit TConstExpr(TValue value) : Value(std::move(value)) {}
    TValue Eval(TExec &) override { return Value; }
    const TValue *Peek(TExec &) override { return &Value; }
    bool IsConstant() const override { return true; }
    TValue Value;
};

struct TLocalExpr final : TExpr
{
    explicit TLocalExpr(int slot) : Slot(slot) {}
    TValue Eval(TExec &x) override;
    TValue *Ref(TExec &x) override;
    const TValue *Peek(TExec &x) override { return Ref(x); }
    bool IsVariable() const override { return true; }
    int Slot;
};

// A var or out parameter: the frame holds a pointer to the caller's variable.
struct TVarParamExpr final : TExpr
{
    explicit TVarParamExpr(int slot) : Slot(slot) {}
    TValue Eval(TExec &x) override;
    TValue *Ref(TExec &x) override;
    const TValue *Peek(TExec &x) override { return Ref(x); }
    bool IsVariable() const override { return true; }
    int Slot;
};

struct TGlobalExpr final : TExpr
{
    explicit TGlobalExpr(int slot) : Slot(slot) {}
    TValue Eval(TExec &x) override;
    TValue *Ref(TExec &x) override;
    const TValue *Peek(TExec &x) override { return Ref(x); }
    bool IsVariable() const override { return true; }
    int Slot;
};

// Where an operator finds an operand: a local variable or a constant is read in place, an
// operator is evaluated by a direct call, and only the rest goes through the node's table.
struct TOperandPlace
{
    enum class TWhere : quint8 { Stored, Computed, Local, Constant, Binary };
    TWhere Where = TWhere::Computed;
    int Slot = 0;
    const TValue *Constant = nullptr;
    static TOperandPlace Of(TExpr &operand);
    bool InPlace() const { return Where == TWhere::Local || Where == TWhere::Constant; }
};

enum class TOp : quint8 {
    Add, Sub, Mul, Divide, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, In, Neg, Not, Plus
};

// The operators that give an integer for two integers (division may refuse: by 0 or -1).
inline bool IsIntArithmetic(TOp op)
{
    return op == TOp::Add || op == TOp::Sub || op == TOp::Mul || op == TOp::IntDiv || op == TOp::Mod;
}

inline bool IsComparison(TOp op)
{
    return op >= TOp::Eq && op <= TOp::Ge;
}

struct TUnaryExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    TOp Op = TOp::Neg;
    TExprPtr Operand;
};

struct TBinaryExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    bool Test(TExec &x) override;
    TOp Op = TOp::Add;
    TExprPtr Left;
    TExprPtr Right;
    TOperandPlace LeftAt;
    TOperandPlace RightAt;
    // Both operands are local variables, constants or plain arithmetic of their own: reading
    // them has no effect, so integers are computed directly, and any other operands are
    // evaluated in full afterwards.
    bool Plain = false;
    // Both operands are local variables or constants.
    bool Leaf = false;
    // Sets the operand places and Plain once the operands are in place.
    void Prepare();
    // The result of integer operands (0 or 1 for a comparison); false, having changed nothing,
    // when an operand is not an integer or the operator needs the full evaluation.
    bool IntResult(TExec &x, qint64 &out);

private:
    // Apart from the integer path, which then needs no stack frame of its own.
    TValue EvalInFull(TExec &x);
    bool TestInFull(TExec &x);
};

// a op b op c ...: a run of two or more adding or multiplying operators, evaluated left to
// right in a loop, so that a run of any length needs no more stack than one operator.
struct TChainExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    struct TLink : TNode
    {
        TOp Op = TOp::Add;
        TExprPtr Operand;
        TOperandPlace OperandAt;
    };
    TExprPtr First;
    std::vector<TLink> Links;
};

// [a, b, c..d]: members and ranges (High is null for a single member).
struct TSetExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    bool Contains(TExec &x, const TValue &value);
    struct TItem
    {
        TExprPtr Low;
        TExprPtr High;
    };
    std::vector<TItem> Items;
};

struct TInExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    TExprPtr Left;
    TExprPtr Right;
};

// a[i], s[i], List[i] (default property), a[i, j]. It is storage only when its base is: an
// element of a temporary (Make()[0]) dies with the temporary.
struct TIndexExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    TValue *Ref(TExec &x) override;
    bool IsVariable() const override { return Base->IsVariable(); }
    TExprPtr Base;
    TExprList Indexes;
};

struct TCallExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    TRoutine *Routine = nullptr;
    TExprList Args;
};

struct TBuiltinExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    const TBuiltin *Builtin = nullptr;
    TExprList Args;
};

// A name the interpreter does not know: asked of the host's get-value callback.
struct THostExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    QString Name;
    TExprList Args;
};

// obj.Member, obj.Member(args), obj.Member[index]
struct TMemberExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    TExprPtr Base;
    QString Name;
    int Member = -1;
    TExprList Args;
};

// TStringList.Create, Exception.Create(...), Exception.CreateFmt(...)
struct TNewExpr final : TExpr
{
    TValue Eval(TExec &x) override;
    QString ClassName;
    int Member = -1;
    TExprList Args;
};

// ---- statements

// The condition of an if, while or repeat. Most are comparisons, and those are tested by a
// direct call rather than through the node's table.
struct TCondition
{
    TExprPtr Expr;
    TBinaryExpr *Comparison = nullptr;
    void Set(TExprPtr expr)
    {
        Expr = std::move(expr);
        Comparison = dynamic_cast<TBinaryExpr *>(Expr.get());
    }
    bool Test(TExec &x) { return Comparison ? Comparison->TBinaryExpr::Test(x) : Expr->Test(x); }
};

struct TExprStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TExprPtr Expr;
};

struct TAssignStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TExprPtr Target;
    TExprPtr Value;
    TTypeKind Type = TTypeKind::Variant;
    // Target := Target + Value on a string variable appends in place.
    bool Append = false;
    // A local variable's slot, stored into without a call; -1 for any other target.
    int TargetSlot = -1;
    TOperandPlace ValueAt;
    // A local integer variable given plain integer arithmetic: computed in place.
    bool IntArithmetic = false;

private:
    TFlow ExecInFull(TExec &x);
};

// Assignment to a name the interpreter does not know: the host's set-value callback.
struct THostAssignStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    QString Name;
    TExprPtr Value;
};

struct TMemberAssignStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TMemberExpr *Target = nullptr;   // owned by TargetOwner
    TExprPtr TargetOwner;
    TExprPtr Value;
};

struct TBlockStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    std::vector<TStmtPtr> Body;
};

struct TIfStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TCondition Cond;
    TStmtPtr Then;
    TStmtPtr Else;
};

struct TWhileStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TCondition Cond;
    TStmtPtr Body;
};

struct TRepeatStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TCondition Cond;
    std::vector<TStmtPtr> Body;
};

struct TForStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TExprPtr Var;
    TExprPtr From;
    TExprPtr To;
    bool Down = false;
    TStmtPtr Body;
};

struct TCaseStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    struct TBranch
    {
        std::vector<std::pair<TValue, TValue>> Labels;   // low and high (equal for a single label)
        TStmtPtr Body;
    };
    TExprPtr Selector;
    std::vector<TBranch> Branches;
    std::unique_ptr<TBlockStmt> Else;
};

struct TTryExceptStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    struct THandler
    {
        QString ClassName;   // empty: any exception
        int Slot = -1;       // the "E" variable; -1 without one
        bool Global = false;
        TStmtPtr Body;
    };
    std::unique_ptr<TBlockStmt> Body;
    std::vector<THandler> Handlers;     // on ... do
    std::unique_ptr<TBlockStmt> Else;   // bare except block, or the else after the handlers
};

struct TTryFinallyStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    std::unique_ptr<TBlockStmt> Body;
    std::unique_ptr<TBlockStmt> Finally;
};

struct TRaiseStmt final : TStmt
{
    TFlow Exec(TExec &x) override;
    TExprPtr Value;   // null: raise the exception being handled again
};

struct TFlowStmt final : TStmt
{
    explicit TFlowStmt(TFlow flow) : Flow(flow) {}
    TFlow Exec(TExec &x) override;
    TFlow Flow;
    TExprPtr Result;   // Exit(value)
    int ResultSlot = -1;
};

// ---- routines

struct TParam
{
    QString Name;
    bool ByRef = false;
    TTypeKind Type = TTypeKind::Variant;
    int Slot = 0;   // value slot, or var-parameter slot when ByRef
    TExprPtr Default;
};

struct TRoutine
{
    QString Name;
    int Line = 0;
    int Column = 0;
    bool IsFunction = false;
    bool Defined = false;
    TTypeKind ResultType = TTypeKind::Variant;
    std::vector<TParam> Params;
    int ResultSlot = -1;
    int ValueSlots = 0;
    int RefSlots = 0;
    std::vector<std::pair<int, TTypeInfo>> Locals;   // slots set to their type's empty value on entry
    std::unique_ptr<TBlockStmt> Body;
    int MinArgs() const
    {
        int n = 0;
        for (const TParam &p : Params)
            if (!p.Default) ++n;
        return n;
    }
};

// The empty value of a declared type; a static array gets its elements.
TValue DefaultValueOf(TTypeKind type);
TValue DefaultValueOf(const TTypeInfo &type);
TValue CoerceValue(const TValue &value, TTypeKind type);
// -1, 0, 1, or 2 when the two values do not compare.
int CompareValues(TExec &x, const TValue &a, const TValue &b);

// A compiled unit: its routines, its variables' slots and start values, its main block.
struct TScriptProgram
{
    std::vector<std::unique_ptr<TRoutine>> Routines;
    std::vector<std::pair<int, TTypeInfo>> Globals;
    std::vector<std::pair<int, TExprPtr>> GlobalStarts;   // typed constants and initialised variables
    int GlobalCount = 0;
    std::unique_ptr<TBlockStmt> Main;                     // initialization part or begin ... end.
    QList<QString> Uses;
    TRoutine *Find(QStringView name) const;
};
