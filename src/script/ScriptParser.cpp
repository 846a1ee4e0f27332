/*
 * Turns script source into a TScriptProgram by recursive descent over the lexer's token vector.
 * ParseUnit first registers every routine name, then reads the unit head, interface and
 * implementation declarations, and the main block. Names are resolved while parsing into slot,
 * constant, call or host nodes. FRoutine decides whether new variables take routine or unit slots.
 * Calls of script routines are checked against their parameters only after the whole unit is read,
 * and errors raise TScriptError through ScriptErrors.
 */
#include "ScriptParser.h"

#include "ScriptAux.h"
#include "ScriptMembers.h"

#include <QSet>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Cap on Enter depth, so deeply nested source ends in a compile error instead of recursing without
// bound.
constexpr int MaxNesting = 200;
// Most elements a static array type may hold; it is checked for one dimension and for an array of
// static arrays.
constexpr qint64 MaxStaticArray = 1000000;

// Local and VarParam symbols use routine slots, Global uses unit slots, Const carries a Value and
// Type carries a TTypeInfo.
enum class TSymKind : quint8 { Local, VarParam, Global, Const, Type };

struct TSymbol
{
    TSymbol(QStringView name, const QString &ownName, TSymKind kind) : Name(name), OwnName(ownName), Kind(kind) {}
    QStringView Name;   // points into the source, which outlives the parse
    QString OwnName;    // for names the parser makes up
    TSymKind Kind;
    int Slot = -1;
    TTypeInfo Type;
    TValue Value;
    // Lookups compare this key, preferring the owned copy when there is one (parameter names,
    // Result).
    QStringView Key() const { return OwnName.isEmpty() ? Name : QStringView(OwnName); }
};

// A call of a script routine recorded while parsing. Its arguments are checked at the end of
// ParseUnit, once every routine's header has been read.
struct TPendingCall
{
    TCallExpr *Call;
    int Line;
    int Column;
};

class TParser
{
public:
    // FTokens refers into FLex, which is declared first and so is built before the reference
    // binds.
    explicit TParser(QStringView source) : FLex(source), FTokens(FLex.Tokens()) {}

    std::unique_ptr<TScriptProgram> ParseUnit();
    // Where the parser stands, for an error that arose without a place of its own.
    const TToken &Current() const { return Tok(); }

private:
    // ---- tokens
    const TToken &Tok() const { return FTokens[FPos]; }
    // Clamps to the final token, so a peek past the end returns that token.
    const TToken &PeekTok(int ahead = 1) const
    {
        const size_t i = std::min(FPos + size_t(ahead), FTokens.size() - 1);
        return FTokens[i];
    }
    bool Is(TTok kind) const { return Tok().Kind == kind; }
    void Next()
    {
        // Never moves past the final token, so Tok() stays valid after the input ends.
        if (FPos + 1 < FTokens.size()) ++FPos;
    }
    bool Accept(TTok kind)
    {
        if (!Is(kind)) return false;
        Next();
        return true;
    }
    QString TokenText(const TToken &t) const
    {
        // The end of input has no text; other tokens are cut to 40 characters for messages.
        if (t.Kind == TTok::End) return QString();
        return FLex.Text(t).left(40).toString();
    }
    [[noreturn]] void Expected(const QString &what) const
    {
        ScriptErrors::Syntax(Tok().Line, Tok().Column, what + u" expected"_s, TokenText(Tok()), Is(TTok::End));
    }
    [[noreturn]] void ErrorAt(const TToken &t, const QString &message) const
    {
        ScriptErrors::Compile(t.Line, t.Column, message);
    }
    void Expect(TTok kind)
    {
        if (!Accept(kind)) Expected(TScriptLexer::Spelling(kind));
    }
    // Closes a block opened by `opener` at `openLine`: "'end' expected (to close 'begin' at line N)".
    void Close(TTok kind, TTok opener, int openLine)
    {
        if (Accept(kind)) return;
        ScriptErrors::Unclosed(Tok().Line, Tok().Column, TScriptLexer::Spelling(kind).mid(1).chopped(1),
                               TScriptLexer::Spelling(opener).mid(1).chopped(1), openLine, TokenText(Tok()), Is(TTok::End));
    }
    QStringView Ident()
    {
        if (!Is(TTok::Ident)) Expected(u"identifier"_s);
        // The view points into the source, which outlives the parse, so symbols may keep it.
        const QStringView name = FLex.Text(Tok());
        Next();
        return name;
    }
    template <class T>
    std::unique_ptr<T> Make(const TToken &at)
    {
        // Each node takes the place of the token it starts at, for compile and run-time messages.
        auto node = std::make_unique<T>();
        node->Line = at.Line;
        node->Column = at.Column;
        return node;
    }
    void Enter()
    {
        // Every Enter is paired with a Leave on the normal path; an error ends the parse, so an
        // unpaired count does not matter.
        if (++FNesting > MaxNesting) ErrorAt(Tok(), u"nesting too deep"_s);
    }
    void Leave() { --FNesting; }

    // ---- names
    const TSymbol *FindLocal(QStringView name) const;
    const TSymbol *FindGlobal(QStringView name) const;
    TRoutine *FindRoutine(QStringView name) const;
    void DeclareLocal(const TToken &at, TSymbol symbol);
    void DeclareGlobal(const TToken &at, TSymbol symbol);
    int NewVariable(const TToken &at, QStringView name, const TTypeInfo &type);

    // ---- declarations
    void PreDeclareRoutines();
    void Declarations(bool inRoutine);
    void UsesClause();
    void ConstSection(bool inRoutine);
    void VarSection(bool inRoutine);
    void TypeSection(bool inRoutine);
    TTypeInfo TypeSpec();
    void RoutineDecl(bool headerOnly);
    TValue ConstantExpr(TTypeKind type = TTypeKind::Variant);

    // ---- statements
    std::unique_ptr<TBlockStmt> StatementList(TTok closer, TTok opener, int openLine, std::initializer_list<TTok> alsoEnd = {});
    TStmtPtr Statement();
    TStmtPtr CompoundStmt();
    TStmtPtr IfStmt();
    TStmtPtr WhileStmt();
    TStmtPtr LoopBody();
    TStmtPtr RepeatStmt();
    TStmtPtr ForStmt();
    TStmtPtr CaseStmt();
    TStmtPtr TryStmt();
    TStmtPtr RaiseStmt();
    TStmtPtr SimpleStmt();
    bool StartsStatement(TTok kind) const;

    // ---- expressions
    TExprPtr Expression();
    TExprPtr SimpleExpr();
    TExprPtr Term();
    TExprPtr Factor();
    TExprPtr LeftAssociative(TExprPtr (TParser::*operand)(), std::optional<TOp> (*operatorOf)(TTok));
    TExprPtr Designator(bool assignTarget, bool &hostAssign, QStringView &hostName);
    TExprPtr SetConstructor();
    TExprList ArgumentList(TTok close);
    TExprPtr Binary(const TNode &at, TOp op, TExprPtr left, TExprPtr right);

    TScriptLexer FLex;
    const std::vector<TToken> &FTokens;
    size_t FPos = 0;
    int FNesting = 0;
    // Above zero while a WHILE, FOR or REPEAT body is parsed; break and continue need it.
    int FLoopDepth = 0;
    // Set while ConstantExpr parses, so Designator rejects names that need run-time state.
    bool FConstOnly = false;

    // Created by ParseUnit; routines, globals and their start values collect here.
    std::unique_ptr<TScriptProgram> FProgram;
    std::vector<TSymbol> FGlobals;
    // Symbols of the routine being parsed: parameters, Result, locals, consts and types. They are
    // cleared at the start and end of each body.
    std::vector<TSymbol> FLocals;
    TRoutine *FRoutine = nullptr;   // the routine being parsed; null in the main block
    std::vector<TPendingCall> FPendingCalls;
    std::vector<TStmtPtr> FRoutineStarts;   // typed local constants, set on entry
    // Routines whose header has been read, so a later declaration can tell one came first even
    // when it had no parameters.
    QSet<TRoutine *> FHeaderSeen;
};

// Compares a source name with a lower-case word, for directives and for words such as on, break
// and exit that are not keywords.
bool NameIs(QStringView name, const char *word)
{
    return SameName(name, word);
}

// Why an expression cannot be assigned to or passed as a var parameter: an element of a
// temporary (Make()[0]) would be written after the temporary is gone.
QString NotAssignable(const TExpr *target, const QString &otherwise)
{
    if (dynamic_cast<const TIndexExpr *>(target)) return u"cannot assign to a temporary value"_s;
    return otherwise;
}

// ---------------------------------------------------------------- names

const TSymbol *TParser::FindLocal(QStringView name) const
{
    // Searches newest first, so the most recently added symbol of a name wins.
    for (auto it = FLocals.rbegin(); it != FLocals.rend(); ++it)
        if (SameName(it->Key(), name)) return &*it;
    return nullptr;
}

const TSymbol *TParser::FindGlobal(QStringView name) const
{
    for (auto it = FGlobals.rbegin(); it != FGlobals.rend(); ++it)
        if (SameName(it->Key(), name)) return &*it;
    return nullptr;
}

TRoutine *TParser::FindRoutine(QStringView name) const
{
    // Routine names all come from PreDeclareRoutines, so this finds a routine declared anywhere in
    // the source, before or after this point.
    return FProgram->Find(name);
}

void TParser::DeclareLocal(const TToken &at, TSymbol symbol)
{
    // Only the current scope is checked, so a local may reuse a global's name and hides it because
    // lookups try locals first.
    for (const TSymbol &s : FLocals)
        if (SameName(s.Key(), symbol.Key())) ErrorAt(at, u"identifier redeclared: '"_s + symbol.Key().toString() + u"'"_s);
    FLocals.push_back(std::move(symbol));
}

void TParser::DeclareGlobal(const TToken &at, TSymbol symbol)
{
    for (const TSymbol &s : FGlobals)
        if (SameName(s.Key(), symbol.Key())) ErrorAt(at, u"identifier redeclared: '"_s + symbol.Key().toString() + u"'"_s);
    FGlobals.push_back(std::move(symbol));
}

// A variable of the routine being parsed, or of the unit in the main block.
int TParser::NewVariable(const TToken &at, QStringView name, const TTypeInfo &type)
{
    // Slots are counted per routine and per unit. An empty name reserves a slot that no symbol can
    // reach.
    TSymbol symbol{name, QString(), FRoutine ? TSymKind::Local : TSymKind::Global};
    symbol.Type = type;
    if (FRoutine) {
        // Value slots follow the value parameters and Result, e.g. after two value parameters and
        // Result the first local gets slot 3.
        symbol.Slot = FRoutine->ValueSlots++;
        FRoutine->Locals.emplace_back(symbol.Slot, type);
        if (!name.isEmpty()) DeclareLocal(at, std::move(symbol));
        return FRoutine->ValueSlots - 1;
    }
    symbol.Slot = FProgram->GlobalCount++;
    FProgram->Globals.emplace_back(symbol.Slot, type);
    if (!name.isEmpty()) DeclareGlobal(at, std::move(symbol));
    return FProgram->GlobalCount - 1;
}

// ---------------------------------------------------------------- declarations

// Routines may be called before they are declared (a unit's interface lists them, and the
// scripts users paste rely on it), so every routine name is known before any body is read.
void TParser::PreDeclareRoutines()
{
    // Any procedure or function token followed by an identifier counts, whether interface header,
    // forward or body. The first occurrence gives the place used by the unsatisfied-forward error.
    for (size_t i = 0; i + 1 < FTokens.size(); ++i) {
        const TToken &t = FTokens[i];
        if ((t.Kind != TTok::Procedure && t.Kind != TTok::Function) || FTokens[i + 1].Kind != TTok::Ident) continue;
        const QStringView name = FLex.Text(FTokens[i + 1]);
        // A name seen again keeps its first entry.
        if (FindRoutine(name)) continue;
        auto routine = std::make_unique<TRoutine>();
        routine->Name = name.toString();
        routine->Line = FTokens[i + 1].Line;
        routine->Column = FTokens[i + 1].Column;
        routine->IsFunction = t.Kind == TTok::Function;
        FProgram->Routines.push_back(std::move(routine));
    }
}

std::unique_ptr<TScriptProgram> TParser::ParseUnit()
{
    FProgram = std::make_unique<TScriptProgram>();
    PreDeclareRoutines();
    // unit -> UNIT name ';' [INTERFACE decls] [IMPLEMENTATION decls] [INITIALIZATION stmts | BEGIN stmts] END '.'
    const TToken &first = Tok();
    // A 'program' head is read like a 'unit' head; only the closing error names which one was
    // used.
    if (Accept(TTok::Unit) || Accept(TTok::Program)) {
        Ident();
        Expect(TTok::Semi);
    } else {
        Expected(u"'unit'"_s);
    }
    // Interface routines are headers only; RoutineDecl(true) reads the signature and leaves the
    // body to the implementation.
    if (Accept(TTok::Interface)) {
        for (;;) {
            if (Is(TTok::Uses)) UsesClause();
            else if (Is(TTok::Const)) ConstSection(false);
            else if (Is(TTok::Var)) VarSection(false);
            else if (Is(TTok::Type)) TypeSection(false);
            else if (Is(TTok::Procedure) || Is(TTok::Function)) RoutineDecl(true);
            else break;
        }
    }
    // The implementation keyword is optional, so declarations may follow the head directly.
    Accept(TTok::Implementation);
    Declarations(false);
    if (Is(TTok::Initialization) || Is(TTok::Begin)) {
        const TToken opener = Tok();
        Next();
        // The main block ends at 'end' or at 'finalization', and StatementList leaves either token
        // for this code.
        FProgram->Main = StatementList(TTok::End_, opener.Kind, opener.Line, {TTok::Finalization});
        // Finalization statements are parsed for errors, but the returned block is not kept.
        if (Accept(TTok::Finalization)) StatementList(TTok::End_, opener.Kind, opener.Line);
        // Consumes the 'end' that StatementList stopped at.
        Next();   // 'end'
    } else {
        // Without a main block the unit must still end with 'end', and the error names the unit or
        // program head.
        Close(TTok::End_, first.Kind == TTok::Program ? TTok::Program : TTok::Unit, first.Line);
    }
    if (!Accept(TTok::Dot)) Expected(u"'.'"_s);

    // By now every routine needs a body; one seen only in a header or forward is reported at its
    // first place.
    for (const auto &routine : FProgram->Routines)
        if (!routine->Defined)
            ScriptErrors::Compile(routine->Line, routine->Column,
                                  u"unsatisfied forward declaration: '"_s + routine->Name + u"'"_s);
    // Arguments are checked here rather than at the call because a call may precede the routine's
    // header, when its Params are still empty.
    for (const TPendingCall &pending : FPendingCalls) {
        TRoutine &routine = *pending.Call->Routine;
        const size_t count = pending.Call->Args.size();
        // Too few counts against MinArgs, too many against the full parameter list.
        if (count < size_t(routine.MinArgs())) ScriptErrors::Compile(pending.Line, pending.Column, u"not enough actual parameters"_s);
        if (count > routine.Params.size()) ScriptErrors::Compile(pending.Line, pending.Column, u"too many actual parameters"_s);
        // A var or out parameter needs an argument that IsVariable accepts.
        for (size_t i = 0; i < count; ++i)
            if (routine.Params[i].ByRef && !pending.Call->Args[i]->IsVariable())
                ScriptErrors::Compile(pending.Call->Args[i]->Line, pending.Call->Args[i]->Column,
                                      NotAssignable(pending.Call->Args[i].get(), u"variable required"_s));
    }
    return std::move(FProgram);
}

// inRoutine forbids uses clauses and nested routines. The loop ends at the first token that starts
// no declaration.
void TParser::Declarations(bool inRoutine)
{
    for (;;) {
        if (Is(TTok::Uses) && !inRoutine) UsesClause();
        else if (Is(TTok::Const)) ConstSection(inRoutine);
        else if (Is(TTok::Var)) VarSection(inRoutine);
        else if (Is(TTok::Type)) TypeSection(inRoutine);
        else if (Is(TTok::Procedure) || Is(TTok::Function)) {
            if (inRoutine) ErrorAt(Tok(), u"nested routines are not supported"_s);
            RoutineDecl(false);
        } else if (Is(TTok::Record) || Is(TTok::Class) || Is(TTok::Label)) {
            ErrorAt(Tok(), TScriptLexer::Spelling(Tok().Kind) + u" is not supported"_s);
        } else {
            break;
        }
    }
}

// uses -> USES name {',' name} ';'
void TParser::UsesClause()
{
    Next();
    do {
        // Dotted names are joined into one entry, e.g. A.B.C is stored as "A.B.C".
        QString name = Ident().toString();
        while (Accept(TTok::Dot)) name += u'.' + Ident().toString();
        FProgram->Uses.append(name);
    } while (Accept(TTok::Comma));
    Expect(TTok::Semi);
}

// A constant, converted to the type it is declared as; a value that does not convert is a
// compile error at the constant's place.
TValue TParser::ConstantExpr(TTypeKind type)
{
    // The flag makes Designator refuse names that need run-time state; restoring the saved value
    // keeps any outer setting.
    const bool saved = FConstOnly;
    FConstOnly = true;
    const TToken at = Tok();
    TExprPtr expr = Expression();
    FConstOnly = saved;
    // The expression is evaluated at once with a fresh TExec, so a built-in call on constants is
    // folded here too.
    TExec x;
    try {
        return CoerceValue(expr->Eval(x), type);
    } catch (TScriptError &error) {
        // Evaluation and conversion errors lose their own place and are reported at the constant's
        // first token.
        ScriptErrors::Compile(at.Line, at.Column, error.Message());
    }
}

// const -> CONST { name [':' type] '=' expr ';' }
void TParser::ConstSection(bool inRoutine)
{
    Next();
    while (Is(TTok::Ident)) {
        const TToken at = Tok();
        const QStringView name = Ident();
        if (Accept(TTok::Colon)) {
            // A typed constant is a variable with a start value.
            const TTypeInfo type = TypeSpec();
            Expect(TTok::Eq);
            const TValue value = ConstantExpr(type.Kind);
            const int slot = NewVariable(at, name, type);
            auto start = std::make_unique<TConstExpr>(value);
            if (FRoutine) {
                // Locals start empty on entry; the start value is set by an assignment there.
                FRoutine->Locals.back().second = type;
                auto assign = std::make_unique<TAssignStmt>();
                assign->Line = at.Line;
                assign->Column = at.Column;
                assign->Target = std::make_unique<TLocalExpr>(slot);
                assign->Value = std::move(start);
                // Collected here and put at the start of the body once the body is parsed.
                FRoutineStarts.push_back(std::move(assign));
            } else {
                // A unit-level typed constant gets its start value through GlobalStarts, keyed by
                // slot.
                FProgram->GlobalStarts.emplace_back(slot, std::move(start));
            }
        } else {
            Expect(TTok::Eq);
            // An untyped constant has no slot; Designator replaces each use with a copy of its
            // value.
            TSymbol symbol{name, QString(), TSymKind::Const};
            symbol.Value = ConstantExpr();
            if (inRoutine) DeclareLocal(at, std::move(symbol));
            else DeclareGlobal(at, std::move(symbol));
        }
        Expect(TTok::Semi);
    }
}

// var -> VAR { name {',' name} ':' type ['=' expr] ';' }
void TParser::VarSection(bool inRoutine)
{
    Next();
    while (Is(TTok::Ident)) {
        // All names before the colon share one type, e.g. a, b: Integer.
        std::vector<std::pair<TToken, QStringView>> names;
        do {
            const TToken at = Tok();
            names.emplace_back(at, Ident());
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        const TTypeInfo type = TypeSpec();
        TExprPtr start;
        if (Accept(TTok::Eq)) {
            if (inRoutine) ErrorAt(Tok(), u"local variables cannot be initialised"_s);
            start = std::make_unique<TConstExpr>(ConstantExpr(type.Kind));
        }
        for (const auto &[at, name] : names) {
            const int slot = NewVariable(at, name, type);
            // Each name gets its own constant node holding a copy of the one start value.
            if (start) FProgram->GlobalStarts.emplace_back(slot, std::make_unique<TConstExpr>(static_cast<TConstExpr *>(start.get())->Value));
        }
        Expect(TTok::Semi);
    }
}

// type -> TYPE { name '=' typespec ';' }
void TParser::TypeSection(bool inRoutine)
{
    Next();
    while (Is(TTok::Ident)) {
        const TToken at = Tok();
        const QStringView name = Ident();
        Expect(TTok::Eq);
        // A type alias is a symbol whose TTypeInfo TypeSpec returns whole wherever the name is
        // used.
        TSymbol symbol{name, QString(), TSymKind::Type};
        symbol.Type = TypeSpec();
        if (inRoutine) DeclareLocal(at, std::move(symbol));
        else DeclareGlobal(at, std::move(symbol));
        Expect(TTok::Semi);
    }
}

// typespec -> name ['[' n ']'] | ARRAY ['[' low '..' high ']'] OF typespec
TTypeInfo TParser::TypeSpec()
{
    TTypeInfo type;
    // Without bounds the array is dynamic and Static stays false.
    if (Accept(TTok::Array)) {
        type.Kind = TTypeKind::Array;
        if (Is(TTok::LBracket)) {
            const TToken at = Tok();
            Next();
            const qint64 low = ConstantExpr(TTypeKind::Int).RawInt();
            Expect(TTok::DotDot);
            const qint64 high = ConstantExpr(TTypeKind::Int).RawInt();
            Expect(TTok::RBracket);
            // Unsigned differences: the bounds may be any 64-bit numbers.
            const bool empty = high < low;
            // Bounds are inclusive, so [1..10] gives high - low = 9 and passes. High below low is
            // allowed only as the empty low = high + 1, e.g. [1..0], so [5..3] fails.
            if (empty ? quint64(low) - quint64(high) != 1 : quint64(high) - quint64(low) >= quint64(MaxStaticArray))
                ErrorAt(at, u"array too large"_s);
            type.Static = true;
            type.Low = low;
            type.High = high;
        }
        Expect(TTok::Of);
        // Element types recurse inside Enter, so array of array of ... is bounded by MaxNesting.
        Enter();
        type.Element = std::make_shared<TTypeInfo>(TypeSpec());
        Leave();
        // Two static levels are checked by the product of their lengths, e.g. [1..1000] of
        // [1..1001] gives 1001000, which fails.
        if (type.Static && type.Element->Static &&
            (type.High - type.Low + 1) * (type.Element->High - type.Element->Low + 1) > MaxStaticArray)
            ErrorAt(Tok(), u"array too large"_s);
        return type;
    }
    if (Is(TTok::Record) || Is(TTok::Class) || Is(TTok::Procedure) || Is(TTok::Function))
        ErrorAt(Tok(), TScriptLexer::Spelling(Tok().Kind) + u" types are not supported"_s);
    const TToken at = Tok();
    const QStringView name = Ident();
    // A length such as string[20] is parsed as a constant and otherwise ignored.
    if (Accept(TTok::LBracket)) {   // string[20]
        ConstantExpr();
        Expect(TTok::RBracket);
    }
    static const struct
    {
        const char *Name;
        TTypeKind Kind;
    } Known[] = {
        {"integer", TTypeKind::Int}, {"int64", TTypeKind::Int}, {"cardinal", TTypeKind::Int},
        {"longint", TTypeKind::Int}, {"longword", TTypeKind::Int}, {"byte", TTypeKind::Int},
        {"word", TTypeKind::Int}, {"shortint", TTypeKind::Int}, {"smallint", TTypeKind::Int},
        {"uint64", TTypeKind::Int}, {"nativeint", TTypeKind::Int},
        {"double", TTypeKind::Float}, {"real", TTypeKind::Float}, {"single", TTypeKind::Float},
        {"extended", TTypeKind::Float}, {"currency", TTypeKind::Float}, {"tdatetime", TTypeKind::Float},
        {"tdate", TTypeKind::Float}, {"ttime", TTypeKind::Float},
        {"string", TTypeKind::Str}, {"ansistring", TTypeKind::Str}, {"widestring", TTypeKind::Str},
        {"unicodestring", TTypeKind::Str}, {"shortstring", TTypeKind::Str}, {"char", TTypeKind::Str},
        {"widechar", TTypeKind::Str}, {"ansichar", TTypeKind::Str},
        {"boolean", TTypeKind::Bool}, {"bytebool", TTypeKind::Bool}, {"longbool", TTypeKind::Bool},
        {"variant", TTypeKind::Variant}, {"olevariant", TTypeKind::Variant}, {"tobject", TTypeKind::Object},
        {"tstringlist", TTypeKind::Object}, {"tstrings", TTypeKind::Object}, {"exception", TTypeKind::Object},
    };
    // Built-in type names match case-insensitively against the lower-case table.
    for (const auto &k : Known)
        if (NameIs(name, k.Name)) {
            type.Kind = k.Kind;
            return type;
        }
    // A local that is not a type does not hide a global type of the same name.
    const TSymbol *symbol = FindLocal(name);
    if (!symbol || symbol->Kind != TSymKind::Type) symbol = FindGlobal(name);
    if (symbol && symbol->Kind == TSymKind::Type) return symbol->Type;
    // Any other name of two or more characters starting with T, E or t becomes an object type,
    // e.g. EMyError; other unknown names are errors.
    if (name.size() > 1 && (name[0] == u'T' || name[0] == u'E' || name[0] == u't')) {
        type.Kind = TTypeKind::Object;   // a class of the host (TForm, TEdit ...): kept as a variant
        return type;
    }
    ErrorAt(at, u"unknown type '"_s + name.toString() + u"'"_s);
}

// routine -> (PROCEDURE | FUNCTION) name ['(' params ')'] [':' type] ';' {directive ';'} [decls block ';']
void TParser::RoutineDecl(bool headerOnly)
{
    const bool isFunction = Is(TTok::Function);
    Next();
    const TToken nameTok = Tok();
    const QStringView name = Ident();
    // PreDeclareRoutines made an entry for every procedure or function name, so this lookup finds
    // the routine.
    TRoutine *routine = FindRoutine(name);
    if (Is(TTok::Dot)) ErrorAt(Tok(), u"methods are not supported"_s);
    // A header came earlier if the entry already has parameters or slots, or if FHeaderSeen
    // records one without any.
    const bool hadHeader = !routine->Params.empty() || routine->ResultSlot >= 0 || routine->ValueSlots > 0 ||
                           routine->RefSlots > 0 || FHeaderSeen.contains(routine);
    // A second body is an error; headers and forwards may repeat.
    if (routine->Defined) ErrorAt(nameTok, u"identifier redeclared: '"_s + name.toString() + u"'"_s);
    routine->IsFunction = isFunction;

    std::vector<TParam> params;
    int valueSlots = 0, refSlots = 0;
    if (Accept(TTok::LParen)) {
        if (!Is(TTok::RParen)) {
            do {
                bool byRef = false;
                // var and out both pass by reference; const is accepted and treated as a value
                // parameter.
                if (Accept(TTok::Var) || Accept(TTok::Out)) byRef = true;
                else Accept(TTok::Const);
                std::vector<QStringView> names;
                do names.push_back(Ident());
                while (Accept(TTok::Comma));
                TTypeInfo type;
                if (Accept(TTok::Colon)) {
                    // An open array's element type is read and dropped, leaving a plain array
                    // parameter.
                    if (Accept(TTok::Array)) {   // open array parameter
                        Expect(TTok::Of);
                        TypeSpec();
                        type.Kind = TTypeKind::Array;
                    } else {
                        type = TypeSpec();
                    }
                }
                TExprPtr defaultValue;
                if (Is(TTok::Eq) && byRef) ErrorAt(Tok(), u"default value not allowed for var parameters"_s);
                // One default constant is parsed for the whole group and copied into each name's
                // TParam below.
                if (Accept(TTok::Eq)) defaultValue = std::make_unique<TConstExpr>(ConstantExpr());
                for (const QStringView paramName : names) {
                    TParam param;
                    param.Name = paramName.toString();
                    param.ByRef = byRef;
                    // Arrays and objects are passed as variants; other types keep their kind.
                    param.Type = type.Kind == TTypeKind::Array || type.Kind == TTypeKind::Object ? TTypeKind::Variant : type.Kind;
                    // Value and reference parameters are numbered separately: (a: Integer; var b:
                    // string; c: Integer) gives a value slot 0, b reference slot 0 and c value
                    // slot 1.
                    param.Slot = byRef ? refSlots++ : valueSlots++;
                    if (defaultValue) param.Default = std::make_unique<TConstExpr>(static_cast<TConstExpr *>(defaultValue.get())->Value);
                    params.push_back(std::move(param));
                }
            } while (Accept(TTok::Semi));
        }
        Expect(TTok::RParen);
    }
    TTypeInfo resultType;
    if (isFunction && Accept(TTok::Colon)) resultType = TypeSpec();
    Expect(TTok::Semi);
    bool forward = headerOnly;
    // Directives are identifiers, not keywords. forward marks a header, the listed calling
    // conventions are accepted and ignored, and any other identifier ends the list.
    for (;;) {
        if (Is(TTok::Ident)) {
            const QStringView directive = FLex.Text(Tok());
            if (NameIs(directive, "forward")) forward = true;
            else if (!(NameIs(directive, "overload") || NameIs(directive, "stdcall") || NameIs(directive, "register") ||
                       NameIs(directive, "cdecl") || NameIs(directive, "inline") || NameIs(directive, "pascal")))
                break;
            Next();
            Expect(TTok::Semi);
            continue;
        }
        break;
    }
    // A first header, or any declaration that lists parameters, sets the signature; a later one
    // that lists none keeps the earlier signature.
    if (!hadHeader || !params.empty()) {
        routine->Params = std::move(params);
        routine->ValueSlots = valueSlots;
        routine->RefSlots = refSlots;
        routine->ResultType = resultType.Kind;
    } else {
        // The implementation may leave out the parameters the header gave.
        valueSlots = routine->ValueSlots = 0;
        for (const TParam &p : routine->Params)
            if (!p.ByRef) ++routine->ValueSlots;
    }
    FHeaderSeen.insert(routine);
    // A header or forward stops here, and the routine stays undefined until its body comes.
    if (forward) return;

    // Body: parameters, Result and locals are the routine's slots.
    routine->Defined = true;
    // Slot numbering restarts: value parameters take 0..n-1, then Result, then locals.
    routine->ValueSlots = 0;
    routine->Locals.clear();
    for (const TParam &p : routine->Params)
        if (!p.ByRef) ++routine->ValueSlots;
    FRoutine = routine;
    FLocals.clear();
    FRoutineStarts.clear();
    for (const TParam &p : routine->Params) {
        // Parameters own their names, so they enter FLocals by OwnName with an empty source view.
        TSymbol symbol{QStringView(), p.Name, p.ByRef ? TSymKind::VarParam : TSymKind::Local};
        symbol.Slot = p.Slot;
        symbol.Type.Kind = p.Type;
        DeclareLocal(nameTok, std::move(symbol));
    }
    // Result takes the slot after the value parameters, e.g. slot 2 after two value parameters.
    if (isFunction) {
        routine->ResultSlot = routine->ValueSlots++;
        TTypeInfo type;
        type.Kind = routine->ResultType;
        routine->Locals.emplace_back(routine->ResultSlot, type);
        TSymbol symbol{QStringView(), u"Result"_s, TSymKind::Local};
        symbol.Slot = routine->ResultSlot;
        symbol.Type = type;
        // Pushed without the redeclaration check; because FindLocal searches from the back, Result
        // is found before a parameter of that name.
        FLocals.push_back(std::move(symbol));
    }
    // Because FRoutine is set, locals declared here get routine slots from NewVariable.
    Declarations(true);
    const TToken opener = Tok();
    if (!Accept(TTok::Begin)) Expected(u"'begin'"_s);
    routine->Body = StatementList(TTok::End_, TTok::Begin, opener.Line);
    Next();   // 'end'
    // Typed local constants get their start values first, in declaration order: start i goes to
    // body position i.
    if (!FRoutineStarts.empty()) {
        for (size_t i = 0; i < FRoutineStarts.size(); ++i)
            routine->Body->Body.insert(routine->Body->Body.begin() + qsizetype(i), std::move(FRoutineStarts[i]));
        FRoutineStarts.clear();
    }
    Expect(TTok::Semi);
    // Clearing FRoutine and FLocals returns later declarations and statements to unit scope.
    FRoutine = nullptr;
    FLocals.clear();
}

// ---------------------------------------------------------------- statements

bool TParser::StartsStatement(TTok kind) const
{
    // Tokens that begin a statement; one right after a statement means a ';' is missing.
    switch (kind) {
    case TTok::Ident: case TTok::Begin: case TTok::If: case TTok::Case: case TTok::For: case TTok::While:
    case TTok::Repeat: case TTok::Try: case TTok::Raise: case TTok::With:
        return true;
    default:
        return false;
    }
}

// stmts -> stmt {';' stmt}, up to `closer` (or one of alsoEnd), which is left for the caller.
std::unique_ptr<TBlockStmt> TParser::StatementList(TTok closer, TTok opener, int openLine, std::initializer_list<TTok> alsoEnd)
{
    auto block = Make<TBlockStmt>(Tok());
    Enter();
    auto atEnd = [&] {
        if (Is(closer)) return true;
        for (TTok t : alsoEnd)
            if (Is(t)) return true;
        return false;
    };
    for (;;) {
        // The closer is never consumed here; each caller calls Next() after the list.
        if (atEnd()) break;
        // End is the end of input, unlike End_ for the keyword; reaching it means the block was
        // never closed.
        if (Is(TTok::End)) Close(closer, opener, openLine);
        if (!Is(TTok::Semi)) {
            // Statement returns null for an empty statement, which adds nothing to the block.
            if (TStmtPtr statement = Statement()) block->Body.push_back(std::move(statement));
        }
        if (Accept(TTok::Semi)) continue;
        if (atEnd()) break;
        if (StartsStatement(Tok().Kind)) Expected(u"';'"_s);
        // Neither a separator, a closer nor a statement follows, so Close reports the block as
        // unclosed at this token.
        Close(closer, opener, openLine);
    }
    Leave();
    return block;
}

TStmtPtr TParser::Statement()
{
    // Assignments, calls and the words break, continue and exit all start with an identifier and
    // go to SimpleStmt.
    switch (Tok().Kind) {
    case TTok::Begin: return CompoundStmt();
    case TTok::If: return IfStmt();
    case TTok::While: return WhileStmt();
    case TTok::Repeat: return RepeatStmt();
    case TTok::For: return ForStmt();
    case TTok::Case: return CaseStmt();
    case TTok::Try: return TryStmt();
    case TTok::Raise: return RaiseStmt();
    case TTok::Ident: return SimpleStmt();
    case TTok::With: case TTok::Goto: ErrorAt(Tok(), TScriptLexer::Spelling(Tok().Kind) + u" is not supported"_s);
    default:
        // The empty statement: "while Busy do ;", "if A then else B".
        if (Is(TTok::Semi) || Is(TTok::End_) || Is(TTok::Until) || Is(TTok::Except) || Is(TTok::Finally) || Is(TTok::Else)) return nullptr;
        Expected(u"statement"_s);
    }
}

// compound -> BEGIN stmts END
TStmtPtr TParser::CompoundStmt()
{
    const TToken opener = Tok();
    Next();
    auto block = StatementList(TTok::End_, TTok::Begin, opener.Line);
    // Consumes the 'end' that StatementList stopped at.
    Next();
    return block;
}

// if -> IF expr THEN stmt [ELSE stmt]
TStmtPtr TParser::IfStmt()
{
    auto node = Make<TIfStmt>(Tok());
    Next();
    node->Cond.Set(Expression());
    Expect(TTok::Then);
    Enter();
    // In 'if A then else B' the Then branch stays null.
    if (!Is(TTok::Else)) node->Then = Statement();
    // An ELSE binds to the nearest IF, because an inner IfStmt accepts it first.
    if (Accept(TTok::Else)) node->Else = Statement();
    Leave();
    return node;
}

// The statement a WHILE or FOR loop repeats; BREAK and CONTINUE are allowed in it.
TStmtPtr TParser::LoopBody()
{
    // Raising FLoopDepth around the body lets break and continue inside it pass the check in
    // SimpleStmt.
    ++FLoopDepth;
    Enter();
    TStmtPtr body = Statement();
    Leave();
    --FLoopDepth;
    return body;
}

// while -> WHILE expr DO stmt
TStmtPtr TParser::WhileStmt()
{
    auto node = Make<TWhileStmt>(Tok());
    Next();
    node->Cond.Set(Expression());
    Expect(TTok::Do);
    node->Body = LoopBody();
    return node;
}

// repeat -> REPEAT stmts UNTIL expr
TStmtPtr TParser::RepeatStmt()
{
    const TToken opener = Tok();
    auto node = Make<TRepeatStmt>(opener);
    Next();
    ++FLoopDepth;
    // A REPEAT body is a statement list, so the loop depth is raised around the list rather than
    // through LoopBody.
    auto block = StatementList(TTok::Until, TTok::Repeat, opener.Line);
    --FLoopDepth;
    // Only the statements are kept; the temporary block node is dropped.
    node->Body = std::move(block->Body);
    // Consumes 'until'.
    Next();
    node->Cond.Set(Expression());
    return node;
}

// for -> FOR name ':=' expr (TO | DOWNTO) expr DO stmt
TStmtPtr TParser::ForStmt()
{
    auto node = Make<TForStmt>(Tok());
    Next();
    const TToken at = Tok();
    bool hostAssign = false;
    QStringView hostName;
    // Parsed as an assignment target, so an unknown name comes back as a host assignment, which
    // the next check rejects.
    node->Var = Designator(true, hostAssign, hostName);
    // The loop variable must be a local, global or var parameter that IsVariable accepts, with no
    // indexing and no host name.
    if (hostAssign || !node->Var || dynamic_cast<TIndexExpr *>(node->Var.get()) || !node->Var->IsVariable())
        ErrorAt(at, u"for-loop variable must be a simple variable"_s);
    Expect(TTok::Assign);
    node->From = Expression();
    if (Accept(TTok::Downto)) node->Down = true;
    else Expect(TTok::To);
    node->To = Expression();
    Expect(TTok::Do);
    node->Body = LoopBody();
    return node;
}

// case -> CASE expr OF { labels ':' stmt ';' } [ELSE stmts] END
TStmtPtr TParser::CaseStmt()
{
    const TToken opener = Tok();
    auto node = Make<TCaseStmt>(opener);
    Next();
    node->Selector = Expression();
    Expect(TTok::Of);
    Enter();
    // Branches run until ELSE or 'end'; the end of input reports an unclosed case.
    while (!Is(TTok::Else) && !Is(TTok::End_)) {
        if (Is(TTok::End)) Close(TTok::End_, TTok::Case, opener.Line);
        TCaseStmt::TBranch branch;
        do {
            TValue low = ConstantExpr();
            // A single label is stored as a range of one value, e.g. 3 becomes (3, 3) while 1..5
            // stays (1, 5).
            TValue high = Accept(TTok::DotDot) ? ConstantExpr() : low;
            branch.Labels.emplace_back(std::move(low), std::move(high));
        } while (Accept(TTok::Comma));
        Expect(TTok::Colon);
        branch.Body = Statement();
        node->Branches.push_back(std::move(branch));
        // A branch may leave out its ';' only before ELSE or 'end'.
        if (!Accept(TTok::Semi)) {
            if (!Is(TTok::Else)) Close(TTok::End_, TTok::Case, opener.Line);
        }
    }
    if (Accept(TTok::Else)) node->Else = StatementList(TTok::End_, TTok::Case, opener.Line);
    Leave();
    // Consumes the closing 'end'.
    Next();
    return node;
}

// try -> TRY stmts (EXCEPT [handlers [ELSE stmts] | stmts] | FINALLY stmts) END
// handler -> ON [name ':'] class DO stmt ';'
TStmtPtr TParser::TryStmt()
{
    const TToken opener = Tok();
    Next();
    // The protected part ends at EXCEPT or FINALLY, and the token found decides which node is
    // built.
    auto body = StatementList(TTok::Except, TTok::Try, opener.Line, {TTok::Finally});
    if (Accept(TTok::Finally)) {
        auto node = Make<TTryFinallyStmt>(opener);
        node->Body = std::move(body);
        node->Finally = StatementList(TTok::End_, TTok::Try, opener.Line);
        Next();
        return node;
    }
    Next();   // except
    auto node = Make<TTryExceptStmt>(opener);
    node->Body = std::move(body);
    // 'on' is not a keyword, so handlers are recognised by an identifier spelled on.
    if (Is(TTok::Ident) && NameIs(FLex.Text(Tok()), "on")) {
        while (Is(TTok::Ident) && NameIs(FLex.Text(Tok()), "on")) {
            Next();
            TTryExceptStmt::THandler handler;
            const TToken at = Tok();
            QStringView first = Ident();
            // The marks let the handler variable leave scope after its body while its slot stays
            // allocated.
            size_t localMark = FLocals.size(), globalMark = FGlobals.size();
            if (Accept(TTok::Colon)) {
                handler.ClassName = Ident().toString();
                // The exception variable lives only in its handler.
                TTypeInfo type;
                type.Kind = TTypeKind::Object;
                // A handler variable takes a fresh value slot of the current routine, or a new
                // unit global slot in the main block.
                TSymbol symbol{first, QString(), FRoutine ? TSymKind::Local : TSymKind::Global};
                if (FRoutine) {
                    symbol.Slot = FRoutine->ValueSlots++;
                    FLocals.push_back(symbol);
                } else {
                    symbol.Slot = FProgram->GlobalCount++;
                    FProgram->Globals.emplace_back(symbol.Slot, type);
                    FGlobals.push_back(symbol);
                }
                handler.Slot = symbol.Slot;
                // Records which slot space Slot was taken from.
                handler.Global = !FRoutine;
            } else {
                handler.ClassName = first.toString();
            }
            (void)at;
            Expect(TTok::Do);
            Enter();
            handler.Body = Statement();
            Leave();
            FLocals.erase(FLocals.begin() + qsizetype(localMark), FLocals.end());
            FGlobals.erase(FGlobals.begin() + qsizetype(globalMark), FGlobals.end());
            node->Handlers.push_back(std::move(handler));
            // A handler without a following ';' must be the last one.
            if (!Accept(TTok::Semi)) break;
        }
        // With ELSE the list stops at 'end', which the next line consumes; without ELSE, Close
        // consumes 'end'.
        if (Accept(TTok::Else)) node->Else = StatementList(TTok::End_, TTok::Try, opener.Line);
        else Close(TTok::End_, TTok::Try, opener.Line);
        if (node->Else) Next();
    } else {
        // Without any 'on' handler the except part is a plain statement list, kept as Else with
        // Handlers empty.
        node->Else = StatementList(TTok::End_, TTok::Try, opener.Line);
        Next();
    }
    return node;
}

// raise -> RAISE [expr]
TStmtPtr TParser::RaiseStmt()
{
    auto node = Make<TRaiseStmt>(Tok());
    Next();
    // RAISE followed by a token that ends a statement leaves Value null.
    if (!Is(TTok::Semi) && !Is(TTok::End_) && !Is(TTok::Else) && !Is(TTok::Until) && !Is(TTok::Except) && !Is(TTok::Finally))
        node->Value = Expression();
    return node;
}

// simple -> designator [':=' expr] | BREAK | CONTINUE | EXIT ['(' expr ')']
TStmtPtr TParser::SimpleStmt()
{
    const TToken at = Tok();
    const QStringView name = FLex.Text(at);
    // break, continue and exit are recognised only when no symbol or routine of that name exists,
    // so a script may declare its own.
    if (!FindLocal(name) && !FindGlobal(name) && !FindRoutine(name)) {
        if (NameIs(name, "break") || NameIs(name, "continue")) {
            // FLoopDepth is zero outside every loop body.
            if (FLoopDepth == 0) ErrorAt(at, name.toString() + u" outside a loop"_s);
            Next();
            auto node = std::make_unique<TFlowStmt>(NameIs(name, "break") ? TFlow::Break : TFlow::Continue);
            node->Line = at.Line;
            node->Column = at.Column;
            return node;
        }
        if (NameIs(name, "exit")) {
            Next();
            auto node = std::make_unique<TFlowStmt>(TFlow::Exit);
            node->Line = at.Line;
            node->Column = at.Column;
            if (Accept(TTok::LParen)) {
                if (!Is(TTok::RParen)) {
                    // Exit with a value needs a function, since only functions have a ResultSlot;
                    // the node carries the value and that slot.
                    if (!FRoutine || FRoutine->ResultSlot < 0) ErrorAt(at, u"Exit with a value outside a function"_s);
                    node->Result = Expression();
                    node->ResultSlot = FRoutine->ResultSlot;
                }
                Expect(TTok::RParen);
            }
            return node;
        }
    }
    bool hostAssign = false;
    QStringView hostName;
    // For an unknown name followed by ':=', Designator returns null and sets hostAssign.
    TExprPtr target = Designator(true, hostAssign, hostName);
    if (Is(TTok::Assign)) {
        const TToken assignTok = Tok();
        Next();
        TExprPtr value = Expression();
        // An unknown name on the left becomes an assignment that the host handles by name.
        if (hostAssign) {
            auto node = Make<THostAssignStmt>(at);
            node->Name = hostName.toString();
            node->Value = std::move(value);
            return node;
        }
        // A member assignment such as List.Text := s keeps the whole target tree in TargetOwner,
        // with Target pointing at its member node.
        if (auto *member = dynamic_cast<TMemberExpr *>(target.get())) {
            auto node = Make<TMemberAssignStmt>(at);
            node->Target = member;
            node->TargetOwner = std::move(target);
            node->Value = std::move(value);
            return node;
        }
        // A call, constant or other non-variable target is rejected; an indexed temporary gets the
        // specific message from NotAssignable.
        if (!target || !target->IsVariable())
            ErrorAt(assignTok, NotAssignable(target.get(), u"left side cannot be assigned to"_s));
        auto node = Make<TAssignStmt>(at);
        // The declared type of a plain variable decides the conversion on assignment.
        if (!dynamic_cast<TIndexExpr *>(target.get())) {
            // The first identifier is looked up again for its declared type; inside a function,
            // its own name stands for Result's type.
            const TSymbol *symbol = FindLocal(name);
            if (!symbol) symbol = FindGlobal(name);
            if (symbol) node->Type = symbol->Type.Kind;
            else if (FRoutine && FRoutine->ResultSlot >= 0 && SameName(name, FRoutine->Name)) node->Type = FRoutine->ResultType;
            // s := s + x appends in place instead of copying s.
            if (auto *sum = dynamic_cast<TBinaryExpr *>(value.get()); sum && sum->Op == TOp::Add) {
                auto sameVar = [&](TExpr *a, TExpr *b) {
                    if (auto *l = dynamic_cast<TLocalExpr *>(a)) {
                        auto *r = dynamic_cast<TLocalExpr *>(b);
                        return r && r->Slot == l->Slot;
                    }
                    if (auto *l = dynamic_cast<TGlobalExpr *>(a)) {
                        auto *r = dynamic_cast<TGlobalExpr *>(b);
                        return r && r->Slot == l->Slot;
                    }
                    if (auto *l = dynamic_cast<TVarParamExpr *>(a)) {
                        auto *r = dynamic_cast<TVarParamExpr *>(b);
                        return r && r->Slot == l->Slot;
                    }
                    return false;
                };
                // This applies only when the left operand is the same slot and the target is a
                // string or variant, e.g. s := s + 'x' keeps just 'x' as the value, while s := t +
                // s is left alone.
                if (sameVar(target.get(), sum->Left.get()) && (node->Type == TTypeKind::Str || node->Type == TTypeKind::Variant)) {
                    node->Append = true;
                    value = std::move(sum->Right);
                }
            }
        }
        // The integer test below needs a local target, so globals, var parameters and indexed
        // targets leave TargetSlot unset.
        if (auto *local = dynamic_cast<TLocalExpr *>(target.get())) node->TargetSlot = local->Slot;
        node->Target = std::move(target);
        node->Value = std::move(value);
        node->ValueAt = TOperandPlace::Of(*node->Value);
        // The integer flag is set only for a local integer or variant target whose value is a
        // Plain binary node with an integer operator, and never together with Append.
        if (auto *arithmetic = dynamic_cast<TBinaryExpr *>(node->Value.get()))
            node->IntArithmetic = !node->Append && node->TargetSlot >= 0 && arithmetic->Plain && IsIntArithmetic(arithmetic->Op) &&
                                  (node->Type == TTypeKind::Int || node->Type == TTypeKind::Variant);
        return node;
    }
    if (hostAssign) {
        // A bare unknown name as a statement: a call of the host without arguments.
        auto host = Make<THostExpr>(at);
        host->Name = hostName.toString();
        target = std::move(host);
    }
    // Any other designator, such as a call, becomes an expression statement.
    auto node = Make<TExprStmt>(at);
    node->Expr = std::move(target);
    return node;
}

// ---------------------------------------------------------------- expressions

TExprPtr TParser::Binary(const TNode &at, TOp op, TExprPtr left, TExprPtr right)
{
    auto node = std::make_unique<TBinaryExpr>();
    node->Line = at.Line;
    node->Column = at.Column;
    node->Op = op;
    node->Left = std::move(left);
    node->Right = std::move(right);
    // Prepare runs once here, after both operands are in place.
    node->Prepare();
    return node;
}

// expr -> simple [relop simple]
TExprPtr TParser::Expression()
{
    // Only one relational operator is read, so in a = b = c the second '=' is left for the caller
    // to report.
    Enter();
    TExprPtr left = SimpleExpr();
    const TToken at = Tok();
    TOp op;
    switch (at.Kind) {
    case TTok::Eq: op = TOp::Eq; break;
    case TTok::Ne: op = TOp::Ne; break;
    case TTok::Lt: op = TOp::Lt; break;
    case TTok::Gt: op = TOp::Gt; break;
    case TTok::Le: op = TOp::Le; break;
    case TTok::Ge: op = TOp::Ge; break;
    // IN builds its own node rather than a TBinaryExpr.
    case TTok::In: {
        Next();
        auto node = Make<TInExpr>(at);
        node->Left = std::move(left);
        node->Right = SimpleExpr();
        Leave();
        return node;
    }
    default: Leave(); return left;
    }
    Next();
    // Binary takes its place from a TNode, so the operator token's place is copied into one.
    TNode place;
    place.Line = at.Line;
    place.Column = at.Column;
    TExprPtr result = Binary(place, op, std::move(left), SimpleExpr());
    Leave();
    return result;
}

std::optional<TOp> AddingOperator(TTok kind)
{
    switch (kind) {
    case TTok::Plus: return TOp::Add;
    case TTok::Minus: return TOp::Sub;
    case TTok::Or: return TOp::Or;
    case TTok::Xor: return TOp::Xor;
    default: return std::nullopt;
    }
}

std::optional<TOp> MultiplyingOperator(TTok kind)
{
    switch (kind) {
    case TTok::Star: return TOp::Mul;
    case TTok::Slash: return TOp::Divide;
    case TTok::Div: return TOp::IntDiv;
    case TTok::Mod: return TOp::Mod;
    case TTok::And: return TOp::And;
    case TTok::Shl: return TOp::Shl;
    case TTok::Shr: return TOp::Shr;
    default: return std::nullopt;
    }
}

// operand {op operand}, for the operators operatorOf knows; the level ends at any other token.
// One operator is a binary node; a longer run is one chain node (no recursion per operator).
TExprPtr TParser::LeftAssociative(TExprPtr (TParser::*operand)(), std::optional<TOp> (*operatorOf)(TTok))
{
    // For a+b+c the result is a chain with First a and links (+, b) and (+, c); a+b alone becomes
    // one binary node, and a bare a is returned as it is.
    TExprPtr first = (this->*operand)();
    std::vector<TChainExpr::TLink> links;
    for (;;) {
        const TToken at = Tok();
        const std::optional<TOp> op = operatorOf(at.Kind);
        if (!op)
            break;
        Next();
        TChainExpr::TLink link;
        link.Line = at.Line;
        link.Column = at.Column;
        link.Op = *op;
        link.Operand = (this->*operand)();
        link.OperandAt = TOperandPlace::Of(*link.Operand);
        links.push_back(std::move(link));
    }
    if (links.empty())
        return first;
    if (links.size() == 1)
        return Binary(links[0], links[0].Op, std::move(first), std::move(links[0].Operand));
    auto chain = std::make_unique<TChainExpr>();
    chain->Line = links[0].Line;
    chain->Column = links[0].Column;
    chain->First = std::move(first);
    chain->Links = std::move(links);
    return chain;
}

// simple -> term {(+ | - | OR | XOR) term}
TExprPtr TParser::SimpleExpr()
{
    return LeftAssociative(&TParser::Term, AddingOperator);
}

// term -> factor {(* | / | DIV | MOD | AND | SHL | SHR) factor}
TExprPtr TParser::Term()
{
    return LeftAssociative(&TParser::Factor, MultiplyingOperator);
}

// factor -> number | string | NIL | '(' expr ')' | set | (NOT | - | +) factor | designator
TExprPtr TParser::Factor()
{
    const TToken at = Tok();
    switch (at.Kind) {
    case TTok::Int: {
        Next();
        auto node = std::make_unique<TConstExpr>(TValue(at.Int));
        node->Line = at.Line;
        node->Column = at.Column;
        return node;
    }
    case TTok::Float: {
        Next();
        auto node = std::make_unique<TConstExpr>(TValue(at.Float));
        node->Line = at.Line;
        node->Column = at.Column;
        return node;
    }
    case TTok::Str: {
        Next();
        // A string token indexes into the lexer's table of string values.
        auto node = std::make_unique<TConstExpr>(TValue(FLex.Strings().at(at.StrIndex)));
        node->Line = at.Line;
        node->Column = at.Column;
        return node;
    }
    case TTok::Nil: {
        Next();
        auto node = std::make_unique<TConstExpr>(TValue());
        node->Line = at.Line;
        node->Column = at.Column;
        return node;
    }
    case TTok::LParen: {
        Next();
        // Parentheses only group; no node is made for them.
        TExprPtr inner = Expression();
        Expect(TTok::RParen);
        return inner;
    }
    case TTok::LBracket: return SetConstructor();
    case TTok::Not:
    case TTok::Minus:
    case TTok::Plus: {
        Next();
        Enter();
        TExprPtr operand = Factor();
        Leave();
        // A negative literal stays a literal (case labels, constants, Abs(-1)).
        if (at.Kind == TTok::Minus) {
            if (auto *c = dynamic_cast<TConstExpr *>(operand.get())) {
                // Negation uses unsigned arithmetic, so the lowest 64-bit integer wraps to itself
                // instead of overflowing; -5 folds to the literal -5.
                if (c->Value.IsInt()) return std::make_unique<TConstExpr>(TValue(qint64(0 - quint64(c->Value.RawInt()))));
                if (c->Value.IsFloat()) return std::make_unique<TConstExpr>(TValue(-c->Value.RawFloat()));
            }
        }
        auto node = Make<TUnaryExpr>(at);
        node->Op = at.Kind == TTok::Not ? TOp::Not : at.Kind == TTok::Minus ? TOp::Neg : TOp::Plus;
        node->Operand = std::move(operand);
        return node;
    }
    case TTok::Ident: {
        bool hostAssign = false;
        QStringView hostName;
        return Designator(false, hostAssign, hostName);
    }
    case TTok::At: ErrorAt(at, u"pointers are not supported"_s);
    default: Expected(u"expression"_s);
    }
}

// set -> '[' [item {',' item}] ']'   item -> expr ['..' expr]
TExprPtr TParser::SetConstructor()
{
    auto node = Make<TSetExpr>(Tok());
    Next();
    if (!Is(TTok::RBracket)) {
        do {
            TSetExpr::TItem item;
            item.Low = Expression();
            if (Accept(TTok::DotDot)) item.High = Expression();
            node->Items.push_back(std::move(item));
        } while (Accept(TTok::Comma));
    }
    Expect(TTok::RBracket);
    return node;
}

// args -> [expr {',' expr}] close
TExprList TParser::ArgumentList(TTok close)
{
    TExprList args;
    if (!Is(close)) {
        // Each argument is a full expression, comparisons included.
        do args.push_back(Expression());
        while (Accept(TTok::Comma));
    }
    Expect(close);
    return args;
}

// designator -> name {'.' name ['(' args ')'] | '[' args ']' | '(' args ')'}
TExprPtr TParser::Designator(bool assignTarget, bool &hostAssign, QStringView &hostName)
{
    const TToken at = Tok();
    const QStringView name = Ident();
    TExprPtr expr;
    // Called for names and selectors that need run-time state; constant symbols, built-in
    // constants and built-in calls pass inside a constant expression.
    auto constOnly = [&] {
        if (FConstOnly) ErrorAt(at, u"constant expression expected"_s);
    };
    // Lookup order is local and global symbols, script routines, a built-in class followed by '.',
    // built-in constants, built-in routines, and last the host. An earlier kind hides a later one
    // of the same name.
    const TSymbol *symbol = FindLocal(name);
    if (!symbol) symbol = FindGlobal(name);
    if (symbol) {
        switch (symbol->Kind) {
        case TSymKind::Const:
            expr = std::make_unique<TConstExpr>(symbol->Value);
            break;
        case TSymKind::Local:
            constOnly();
            expr = std::make_unique<TLocalExpr>(symbol->Slot);
            break;
        case TSymKind::VarParam:
            constOnly();
            expr = std::make_unique<TVarParamExpr>(symbol->Slot);
            break;
        case TSymKind::Global:
            constOnly();
            expr = std::make_unique<TGlobalExpr>(symbol->Slot);
            break;
        case TSymKind::Type:
            ErrorAt(at, u"type name '"_s + name.toString() + u"' used as a value"_s);
        }
    } else if (TRoutine *routine = FindRoutine(name)) {
        constOnly();
        // Inside a function, its own name followed by ':=' writes Result; anywhere else, including
        // inside its own body, the name is a call.
        if (assignTarget && FRoutine == routine && routine->ResultSlot >= 0 && Is(TTok::Assign)) {
            expr = std::make_unique<TLocalExpr>(routine->ResultSlot);   // FuncName := value
        } else {
            auto call = Make<TCallExpr>(at);
            call->Routine = routine;
            if (Accept(TTok::LParen)) call->Args = ArgumentList(TTok::RParen);
            // Recorded for the argument checks at the end of ParseUnit.
            FPendingCalls.push_back({call.get(), at.Line, at.Column});
            expr = std::move(call);
        }
    } else if (IsBuiltinClass(name) && Is(TTok::Dot)) {
        // A built-in class name answers only Create or CreateFmt, with at most four arguments.
        Next();
        const TToken memberTok = Tok();
        const QStringView member = Ident();
        auto node = Make<TNewExpr>(memberTok);
        node->ClassName = name.toString();
        node->Member = MemberIdOf(member);
        if (node->Member != mCreate && node->Member != mCreateFmt)
            ErrorAt(memberTok, u"unknown member '"_s + member.toString() + u"' of "_s + node->ClassName);
        if (Accept(TTok::LParen)) node->Args = ArgumentList(TTok::RParen);
        if (node->Args.size() > 4) ErrorAt(memberTok, u"too many actual parameters"_s);
        expr = std::move(node);
    } else if (TValue constant; FindBuiltinConstant(name, constant)) {
        expr = std::make_unique<TConstExpr>(std::move(constant));
    } else if (const TBuiltin *builtin = FindBuiltin(name)) {
        auto call = Make<TBuiltinExpr>(at);
        call->Builtin = builtin;
        if (Accept(TTok::LParen)) call->Args = ArgumentList(TTok::RParen);
        const int count = int(call->Args.size());
        // MaxArgs below zero means there is no upper limit.
        if (count < builtin->MinArgs) ErrorAt(at, u"not enough actual parameters"_s);
        if (builtin->MaxArgs >= 0 && count > builtin->MaxArgs) ErrorAt(at, u"too many actual parameters"_s);
        // VarMask bit i marks argument i as written back, so that argument must be a variable;
        // only the first 16 arguments are checked.
        for (int i = 0; i < count && i < 16; ++i)
            if ((builtin->VarMask >> i) & 1 && !call->Args[i]->IsVariable())
                ErrorAt(at, NotAssignable(call->Args[i].get(), u"variable required"_s));
        expr = std::move(call);
    } else {
        constOnly();
        // An unknown name about to be assigned makes no node; SimpleStmt builds the host
        // assignment from hostName.
        if (assignTarget && Is(TTok::Assign)) {
            hostAssign = true;
            hostName = name;
            return nullptr;
        }
        // Any other unknown name goes to the host at run time, with arguments if they are in
        // parentheses.
        auto host = Make<THostExpr>(at);
        host->Name = name.toString();
        if (Accept(TTok::LParen)) host->Args = ArgumentList(TTok::RParen);
        expr = std::move(host);
    }

    // selectors; each one nests the evaluation one level deeper, so each counts as nesting
    const int outerNesting = FNesting;
    for (;;) {
        const TToken sel = Tok();
        // Enter runs once per selector and FNesting is restored after the chain, so a.b[1] adds
        // two levels only while it is parsed.
        if (Is(TTok::Dot) || Is(TTok::LBracket)) Enter();
        if (Accept(TTok::Dot)) {
            constOnly();
            const TToken memberTok = Tok();
            const QStringView member = Ident();
            auto node = Make<TMemberExpr>(memberTok);
            node->Base = std::move(expr);
            node->Name = member.toString();
            node->Member = MemberIdOf(member);
            // Member arguments may be in parentheses or, for an indexed property such as
            // Strings[i], in brackets.
            if (Accept(TTok::LParen)) node->Args = ArgumentList(TTok::RParen);
            else if (Accept(TTok::LBracket)) node->Args = ArgumentList(TTok::RBracket);
            if (node->Args.size() > 4) ErrorAt(sel, u"too many actual parameters"_s);
            expr = std::move(node);
        } else if (Is(TTok::LBracket)) {
            Next();
            auto node = Make<TIndexExpr>(sel);
            node->Base = std::move(expr);
            node->Indexes = ArgumentList(TTok::RBracket);
            // An empty [] is an error.
            if (node->Indexes.empty()) ErrorAt(sel, u"index expected"_s);
            expr = std::move(node);
        } else if (Is(TTok::LParen)) {
            // A '(' after a variable or after a finished selector would call something that cannot
            // be called.
            ErrorAt(sel, u"'"_s + name.toString() + u"' cannot be called"_s);
        } else {
            break;
        }
    }
    FNesting = outerNesting;
    return expr;
}

} // namespace

// Parses a whole unit. An error raised without a position gets the place of the token the parser
// stood at; one with a position passes through unchanged.
std::unique_ptr<TScriptProgram> ParseScript(QStringView source)
{
    TParser parser(source);
    try {
        return parser.ParseUnit();
    } catch (const TScriptError &error) {
        if (error.HasPosition()) throw;
        ScriptErrors::Compile(parser.Current().Line, parser.Current().Column, error.Message());
    }
}
