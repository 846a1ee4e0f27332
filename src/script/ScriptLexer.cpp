/*
 * Cuts a unit's text into tokens, all at once, when the lexer is constructed. Scan skips blanks
 * and comments, then sends each token by its first character to identifier and keyword lookup, to
 * ScanNumber, to ScanString or to the operator switch. The list always ends with an End token.
 * Tokens keep only an offset and length into FSource, which is a view, so the text must outlive
 * the lexer. String literals are decoded into FStrings, and each token finds its literal through
 * StrIndex. Advance is the only place that moves FPos, so line and column stay in step with it.
 */
#include "ScriptLexer.h"

#include "ScriptError.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Keywords that Scan recognizes, written in lower case; KeywordOf and Spelling both search this
// table.
struct TKeyword
{
    const char *Name;
    TTok Kind;
};

const TKeyword Keywords[] = {
    {"and", TTok::And}, {"array", TTok::Array}, {"begin", TTok::Begin}, {"case", TTok::Case},
    {"const", TTok::Const}, {"div", TTok::Div}, {"do", TTok::Do}, {"downto", TTok::Downto},
    {"else", TTok::Else}, {"end", TTok::End_}, {"except", TTok::Except}, {"finally", TTok::Finally},
    {"for", TTok::For}, {"function", TTok::Function}, {"if", TTok::If},
    {"implementation", TTok::Implementation}, {"in", TTok::In}, {"interface", TTok::Interface},
    {"mod", TTok::Mod}, {"nil", TTok::Nil}, {"not", TTok::Not}, {"of", TTok::Of}, {"or", TTok::Or},
    {"procedure", TTok::Procedure}, {"raise", TTok::Raise}, {"repeat", TTok::Repeat}, {"shl", TTok::Shl},
    {"shr", TTok::Shr}, {"then", TTok::Then}, {"to", TTok::To}, {"try", TTok::Try}, {"type", TTok::Type},
    {"unit", TTok::Unit}, {"until", TTok::Until}, {"uses", TTok::Uses}, {"var", TTok::Var},
    {"while", TTok::While}, {"xor", TTok::Xor}, {"initialization", TTok::Initialization},
    {"finalization", TTok::Finalization}, {"out", TTok::Out}, {"program", TTok::Program},
    {"record", TTok::Record}, {"class", TTok::Class}, {"with", TTok::With}, {"goto", TTok::Goto},
    {"label", TTok::Label},
};

// Only ASCII A-Z is lowered before comparing, so a word containing any other letter never matches
// a keyword. Example: "BeGiN" matches "begin", but "begin2" does not because the length differs.
bool SameAscii(QStringView text, const char *name)
{
    qsizetype i = 0;
    for (; name[i]; ++i) {
        if (i >= text.size()) return false;
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
        if (c != char16_t(name[i])) return false;
    }
    return i == text.size();
}

TTok KeywordOf(QStringView word)
{
    // Keywords are 2 ("do", "of") to 14 ("implementation") characters long, so any other length
    // skips the linear search.
    if (word.size() < 2 || word.size() > 14) return TTok::Ident;
    for (const TKeyword &k : Keywords)
        if (SameAscii(word, k.Name)) return k.Kind;
    return TTok::Ident;
}

bool IsIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    // Letters above ASCII are accepted through QChar::isLetter. A surrogate half is not a letter,
    // so a character outside the BMP cannot start or continue a name and ends as an illegal
    // character.
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' || (u > 127 && c.isLetter());
}

bool IsIdentPart(QChar c)
{
    const char16_t u = c.unicode();
    return IsIdentStart(c) || (u >= u'0' && u <= u'9');
}

bool IsDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return IsDigit(c) || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

} // namespace

TScriptLexer::TScriptLexer(QStringView source) : FSource(source)
{
    // The capacity is a guess of one token per four characters plus a few, to save reallocations.
    FTokens.reserve(source.size() / 4 + 8);
    Scan();
}

QString TScriptLexer::Spelling(TTok kind)
{
    switch (kind) {
    case TTok::End: return u"end of text"_s;
    case TTok::Ident: return u"identifier"_s;
    case TTok::Int:
    // Both number kinds read as "number" in messages.
    case TTok::Float: return u"number"_s;
    case TTok::Str: return u"string"_s;
    case TTok::Plus: return u"'+'"_s;
    case TTok::Minus: return u"'-'"_s;
    case TTok::Star: return u"'*'"_s;
    case TTok::Slash: return u"'/'"_s;
    case TTok::Eq: return u"'='"_s;
    case TTok::Ne: return u"'<>'"_s;
    case TTok::Lt: return u"'<'"_s;
    case TTok::Gt: return u"'>'"_s;
    case TTok::Le: return u"'<='"_s;
    case TTok::Ge: return u"'>='"_s;
    case TTok::LParen: return u"'('"_s;
    case TTok::RParen: return u"')'"_s;
    case TTok::LBracket: return u"'['"_s;
    case TTok::RBracket: return u"']'"_s;
    case TTok::Comma: return u"','"_s;
    case TTok::Semi: return u"';'"_s;
    case TTok::Colon: return u"':'"_s;
    case TTok::Assign: return u"':='"_s;
    case TTok::Dot: return u"'.'"_s;
    case TTok::DotDot: return u"'..'"_s;
    case TTok::Caret: return u"'^'"_s;
    case TTok::At: return u"'@'"_s;
    default: break;
    }
    // Keyword kinds are found through the table and quoted; a kind found nowhere gives an empty
    // string.
    for (const TKeyword &k : Keywords)
        if (k.Kind == kind) return u"'"_s + QLatin1StringView(k.Name) + u"'"_s;
    return QString();
}

// The caller must be inside the text. Only '\n' starts a new line, so in "\r\n" the '\r' counts as
// one column.
void TScriptLexer::Advance()
{
    if (FSource[FPos] == u'\n') {
        ++FLine;
        FColumn = 1;
    } else {
        ++FColumn;
    }
    ++FPos;
}

// A null close2 means a one-character closer, as for '{'. Comments do not nest: the first closer
// ends the comment. An unterminated comment is reported at its opening.
void TScriptLexer::SkipComment(int line, int column, QChar close1, QChar close2)
{
    while (FPos < FSource.size()) {
        if (FSource[FPos] == close1 && (close2.isNull() || Peek(1) == close2)) {
            Advance();
            if (!close2.isNull()) Advance();
            return;
        }
        Advance();
    }
    ScriptErrors::Compile(line, column, u"unterminated comment"_s);
}

void TScriptLexer::ScanNumber(TToken &token)
{
    const qsizetype start = FPos;
    if (Peek() == u'$') {
        Advance();
        quint64 value = 0;
        bool any = false;
        while (FPos < FSource.size() && IsHexDigit(Peek())) {
            const char16_t c = Peek().unicode();
            const int digit = c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10;
            // The test runs before the shift: if the top four bits are already set, another digit
            // would not fit in 64 bits. So 16 hex digits are allowed, and a 17th significant digit
            // is an error.
            if (value >> 60) ScriptErrors::Syntax(token.Line, token.Column, u"number too large"_s, FSource.mid(start, FPos - start + 1).toString(), false);
            value = value * 16 + digit;
            any = true;
            Advance();
        }
        if (!any) ScriptErrors::Syntax(token.Line, token.Column, u"hexadecimal digit expected"_s, u"$"_s, false);
        token.Kind = TTok::Int;
        // Values from 2^63 upwards become negative here. Example: $FFFFFFFFFFFFFFFF gives -1.
        token.Int = qint64(value);
        token.Length = FPos - start;
        return;
    }
    while (IsDigit(Peek())) Advance();
    bool isFloat = false;
    // A '.' counts as a fraction point only when a digit follows, so "1..5" lexes as 1, '..' and
    // 5.
    if (Peek() == u'.' && IsDigit(Peek(1))) {
        isFloat = true;
        Advance();
        while (IsDigit(Peek())) Advance();
    }
    // An exponent is taken only when digits follow it, so "2e" is the number 2 followed by the
    // name e.
    if ((Peek() == u'e' || Peek() == u'E') &&
        (IsDigit(Peek(1)) || ((Peek(1) == u'+' || Peek(1) == u'-') && IsDigit(Peek(2))))) {
        isFloat = true;
        Advance();
        if (Peek() == u'+' || Peek() == u'-') Advance();
        while (IsDigit(Peek())) Advance();
    }
    token.Length = FPos - start;
    const QStringView text = FSource.mid(start, token.Length);
    if (isFloat) {
        token.Kind = TTok::Float;
        token.Float = text.toDouble();
        return;
    }
    bool ok = false;
    // Example: 9223372036854775808 does not fit, so toLongLong fails and the token becomes a
    // Float.
    token.Int = text.toLongLong(&ok);
    if (!ok) {
        // Beyond Int64 the literal is a float, as Delphi reads it.
        token.Kind = TTok::Float;
        token.Float = text.toDouble();
        return;
    }
    token.Kind = TTok::Int;
}

void TScriptLexer::ScanString(TToken &token)
{
    // 'text' with '' for a quote, #13 and #$0D characters, all joined into one literal.
    const qsizetype start = FPos;
    QString value;
    // Pieces that touch, with no blank between them, join into one literal. Example: 'a'#13#10'b'
    // becomes "a", CR, LF, "b". A blank between 'a' and 'b' makes them two tokens.
    for (;;) {
        if (Peek() == u'\'') {
            const int line = FLine, column = FColumn;
            Advance();
            for (;;) {
                // A literal may not cross a line; the error points at the opening quote.
                if (FPos >= FSource.size() || Peek() == u'\n' || Peek() == u'\r')
                    ScriptErrors::Compile(line, column, u"unterminated string"_s);
                if (Peek() == u'\'') {
                    if (Peek(1) == u'\'') {
                        value += u'\'';
                        Advance();
                        Advance();
                        continue;
                    }
                    Advance();
                    break;
                }
                value += Peek();
                Advance();
            }
        } else if (Peek() == u'#') {
            const int line = FLine, column = FColumn;
            Advance();
            quint32 code = 0;
            bool any = false;
            if (Peek() == u'$') {
                Advance();
                while (IsHexDigit(Peek())) {
                    const char16_t c = Peek().unicode();
                    // Clamping to 0x110000 keeps a long run of digits from overflowing and still
                    // fails the range test below.
                    code = std::min<quint32>(code * 16 + (c <= u'9' ? c - u'0' : (c | 0x20) - u'a' + 10), 0x110000);
                    any = true;
                    Advance();
                }
            } else {
                while (IsDigit(Peek())) {
                    code = std::min<quint32>(code * 10 + (Peek().unicode() - u'0'), 0x110000);
                    any = true;
                    Advance();
                }
            }
            if (!any || code > 0x10FFFF) ScriptErrors::Syntax(line, column, u"bad character code"_s, u"#"_s, false);
            // A code above 0xFFFF is stored as a surrogate pair; #0 gives a NUL character.
            if (code > 0xFFFF) {
                const char32_t c = code;
                value += QString::fromUcs4(&c, 1);
            } else {
                value += QChar(char16_t(code));
            }
        } else {
            break;
        }
    }
    token.Kind = TTok::Str;
    token.Length = FPos - start;
    token.StrIndex = int(FStrings.size());
    FStrings.append(value);
}

void TScriptLexer::Scan()
{
    for (;;) {
        // blanks and comments
        while (FPos < FSource.size()) {
            const QChar c = Peek();
            // A byte-order mark (0xFEFF) is skipped as a blank wherever it appears.
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == QChar(0xFEFF)) {
                Advance();
            } else if (c == u'/' && Peek(1) == u'/') {
                while (FPos < FSource.size() && Peek() != u'\n') Advance();
            } else if (c == u'{') {
                const int line = FLine, column = FColumn;
                Advance();
                SkipComment(line, column, u'}', QChar());
            } else if (c == u'(' && Peek(1) == u'*') {
                const int line = FLine, column = FColumn;
                Advance();
                Advance();
                SkipComment(line, column, u'*', u')');
            } else {
                break;
            }
        }
        TToken token;
        // The token's position is taken after blanks and comments are skipped, so it points at the
        // token's first character.
        token.Line = FLine;
        token.Column = FColumn;
        token.Start = FPos;
        // The End token is always pushed, at the position just past the text.
        if (FPos >= FSource.size()) {
            token.Kind = TTok::End;
            FTokens.push_back(token);
            return;
        }
        const QChar c = Peek();
        if (IsIdentStart(c)) {
            while (FPos < FSource.size() && IsIdentPart(Peek())) Advance();
            token.Length = FPos - token.Start;
            // The whole word is read first and only then looked up, so "endif" is a name, not
            // 'end'.
            token.Kind = KeywordOf(FSource.mid(token.Start, token.Length));
            FTokens.push_back(token);
            continue;
        }
        // A lone '$' also goes to ScanNumber, which reports the missing hex digit.
        if (IsDigit(c) || (c == u'$' && IsHexDigit(Peek(1))) || c == u'$') {
            ScanNumber(token);
            FTokens.push_back(token);
            continue;
        }
        if (c == u'\'' || c == u'#') {
            ScanString(token);
            FTokens.push_back(token);
            continue;
        }
        auto one = [&](TTok kind, int length = 1) {
            token.Kind = kind;
            token.Length = length;
            for (int i = 0; i < length; ++i) Advance();
        };
        switch (c.unicode()) {
        case '+': one(TTok::Plus); break;
        case '-': one(TTok::Minus); break;
        case '*': one(TTok::Star); break;
        case '/': one(TTok::Slash); break;
        case '=': one(TTok::Eq); break;
        case '<':
            if (Peek(1) == u'>') one(TTok::Ne, 2);
            else if (Peek(1) == u'=') one(TTok::Le, 2);
            else one(TTok::Lt);
            break;
        case '>':
            if (Peek(1) == u'=') one(TTok::Ge, 2);
            else one(TTok::Gt);
            break;
        case '(': one(TTok::LParen); break;
        case ')': one(TTok::RParen); break;
        case '[': one(TTok::LBracket); break;
        case ']': one(TTok::RBracket); break;
        case ',': one(TTok::Comma); break;
        case ';': one(TTok::Semi); break;
        case ':':
            if (Peek(1) == u'=') one(TTok::Assign, 2);
            else one(TTok::Colon);
            break;
        case '.':
            if (Peek(1) == u'.') one(TTok::DotDot, 2);
            else one(TTok::Dot);
            break;
        case '^': one(TTok::Caret); break;
        case '@': one(TTok::At); break;
        default:
            // Any other character stops the whole scan with a syntax error at its position.
            ScriptErrors::Syntax(token.Line, token.Column, u"illegal character"_s, QString(c), false);
        }
        FTokens.push_back(token);
    }
}
