#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <vector>

// Lexer: cuts a unit's text into tokens. Names and keywords ignore letter case; positions are
// lines and columns from 1, columns counted in UTF-16 units as the editor shows them.
enum class TTok : quint8 {
    End, Ident, Int, Float, Str,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge, LParen, RParen, LBracket, RBracket,
    Comma, Semi, Colon, Assign, Dot, DotDot, Caret, At,
    // keywords
    And, Array, Begin, Case, Const, Div, Do, Downto, Else, End_, Except, Finally, For, Function, If,
    Implementation, In, Interface, Mod, Nil, Not, Of, Or, Procedure, Raise, Repeat, Shl, Shr, Then, To,
    Try, Type, Unit, Until, Uses, Var, While, Xor, Initialization, Finalization, Out, Program, Record,
    Class, With, Goto, Label,
};

struct TToken
{
    TTok Kind = TTok::End;
    int Line = 1;
    int Column = 1;
    qsizetype Start = 0;
    qsizetype Length = 0;
    qint64 Int = 0;
    double Float = 0;
    int StrIndex = -1;   // into TScriptLexer::Strings for string literals
};

class TScriptLexer
{
public:
    // Throws a compile error for a bad character, an unterminated string or comment.
    explicit TScriptLexer(QStringView source);

    const std::vector<TToken> &Tokens() const { return FTokens; }
    const QList<QString> &Strings() const { return FStrings; }
    QStringView Text(const TToken &token) const { return FSource.mid(token.Start, token.Length); }

    // The spelling of a token kind for messages ("'end'", "';'").
    static QString Spelling(TTok kind);

private:
    void Scan();
    void ScanNumber(TToken &token);
    void ScanString(TToken &token);
    void SkipComment(int line, int column, QChar close1, QChar close2);
    void Advance();
    QChar Peek(qsizetype ahead = 0) const { return FPos + ahead < FSource.size() ? FSource[FPos + ahead] : QChar(); }

    QStringView FSource;
    qsizetype FPos = 0;
    int FLine = 1;
    int FColumn = 1;
    std::vector<TToken> FTokens;
    QList<QString> FStrings;
};
