// Small programs and what they show: every construct and standard routine, with the
// outputs Delphi gives (checked against Free Pascal in Delphi mode where unsure).

#include "ScriptTestHost.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One script program checked by ShowsExpectedOutput: UnitOf wraps Decls and Main into a whole
// unit, and the unit's output must equal Expected exactly.
struct TProgramCase
{
    // Used by the name generator at the instantiation as the test's name, so each Name must be
    // unique and made only of letters, digits and underscores, as Google Test requires of
    // parameter names.
    const char *Name;
    // Empty in most cases. When set, it may hold a uses clause, constants, unit variables,
    // interface and implementation sections or further routines, as the cases below show.
    const char *Decls;   // between the unit header and Main
    // UnitOf adds only the "procedure Main;" header and the final "end.", so this text must close
    // Main itself. It may also carry text after Main, such as an initialization section or another
    // function.
    const char *Main;    // Main's locals and body: "var ...; begin ... end;"
    // Compared whole with RunUnit's result. A case that calls ShowMessage several times lists the
    // shown texts in order, separated by '|', as in "13|6|yes".
    const char *Expected;
};

// Joins the unit header, Decls, a BoolToText helper, the Main header and Main's text, each on its
// own line, then "end.". For example, empty Decls and Main "begin ShowMessage('a'); end;" give
// "unit MainU;", a blank line, the helper, "procedure Main;", that body and "end." on six lines.
// BoolToText is present in every case, so cases print Booleans as yes or no without declaring it.
// A case that declared its own BoolToText would define the name twice.
QString UnitOf(const TProgramCase &c)
{
    return u"unit MainU;\n"_s + QString::fromUtf8(c.Decls) +
           u"\nfunction BoolToText(b: Boolean): string; begin if b then Result := 'yes' else Result := 'no'; end;"_s +
           u"\nprocedure Main;\n"_s + QString::fromUtf8(c.Main) +
           u"\nend.\n"_s;
}

// Holds nothing of its own: each TProgramCase carries its whole program and expectation, so the
// parameter is all a test needs.
class ScriptPrograms : public testing::TestWithParam<TProgramCase>
{
};

// Runs once for each entry of Programs, through the instantiation below.
TEST_P(ScriptPrograms, ShowsExpectedOutput)
{
    // Refers into the static Programs array, which outlives the test.
    const TProgramCase &c = GetParam();
    // RunUnit is called with no host here, unlike the allocation test. On a mismatch the whole
    // generated unit is printed, because an error text starts with a line and column of that unit,
    // not of the case's own strings.
    EXPECT_EQ(RunUnit(UnitOf(c)), QString::fromUtf8(c.Expected)) << UnitOf(c).toStdString();
}

// Each entry is one test. Worked example for Precedence: 10 div 3 is 3 and 3 mod 2 is 1, so 2 + 12
// - 1 gives 13. Then -2 * -3 gives 6. not (1 > 2) is True, and "and" binds tighter than "or", so
// the third line shows yes. In IntegerArithmeticEdges the Int64 maximum plus 1 wraps to the
// minimum. div and mod truncate toward zero, so -7 div 2 is -3 and -7 mod 2 is -1. The Variant '5'
// added to 7 gives 12.
const TProgramCase Programs[] = {
    {"Precedence", "", "begin ShowMessage(IntToStr(2 + 3 * 4 - 10 div 3 mod 2)); ShowMessage(IntToStr(-2 * -3)); "
                       "ShowMessage(BoolToText(not (1 > 2) and (3 >= 3) or False)); end;",
     "13|6|yes"},
    // Integer operators on local variables and constants are computed apart from the general
    // evaluation; each case here leaves that path for the general one at a different point.
    {"IntegerArithmeticEdges", "",
     "var a, b, n: Integer; v: Variant; x: Double; begin a := 7; b := 0; "
     "n := 9223372036854775807; n := n + 1; ShowMessage(IntToStr(n)); "
     "ShowMessage(IntToStr(n div -1) + ' ' + IntToStr(n mod -1) + ' ' + IntToStr(-a div 2) + ' ' + IntToStr(-a mod 2)); "
     "v := '5'; n := a + v; ShowMessage(IntToStr(n)); "
     "v := 10; v := v + (a + b); ShowMessage(VarToStr(v)); "
     "x := a + a; ShowMessage(FloatToStr(x / 4)); "
     "ShowMessage(BoolToText(a mod 2 = 1) + BoolToText(a * 2 < a + b)); "
     "try n := a div b; except on E: Exception do ShowMessage(E.ClassName + ': ' + E.Message); end; "
     "try n := a mod (b * 3); except on E: Exception do ShowMessage(E.ClassName + ': ' + E.Message); end; end;",
     "-9223372036854775808|-9223372036854775808 0 -3 -1|12|17|3.5|yesno|EDivByZero: Division by zero|EDivByZero: Division by zero"},
    {"FloatArithmetic", "", "begin ShowMessage(FloatToStr(7 / 2)); ShowMessage(FloatToStr(1 / 3)); "
                            "ShowMessage(FloatToStr(1.5e-7)); ShowMessage(FloatToStr(1E15) + ' ' + FloatToStr(-2.5)); end;",
     "3.5|0.333333333333333|1.5E-7|1E15 -2.5"},
    {"RoundingAndTruncation", "", "begin ShowMessage(Format('%d %d %d %d', [Round(2.5), Round(3.5), Round(-2.5), Trunc(-2.7)])); "
                                  "ShowMessage(FloatToStr(Int(2.7)) + ' ' + FloatToStr(Frac(2.75)) + ' ' + FloatToStr(Sqrt(16))); end;",
     "2 4 -2 -2|2 0.75 4"},
    {"CopyBounds", "", "begin ShowMessage(Copy('Hello', 2, 100)); ShowMessage(Copy('Hello', 0, 2)); "
                       "ShowMessage('[' + Copy('Hello', 9, 2) + ']'); ShowMessage('[' + Copy('Hello', 2, -1) + ']'); end;",
     "ello|He|[]|[]"},
    {"PosAndLength", "", "begin ShowMessage(IntToStr(Pos('lo', 'Hello')) + IntToStr(Pos('x', 'Hello')) + IntToStr(PosEx('l', 'Hello', 4)) "
                         "+ IntToStr(PosEx('l', 'Hello', 9)) + IntToStr(Length('Hello'))); end;",
     "40405"},
    {"DeleteInsertSetLength", "", "var s: string; begin s := 'Hello'; Delete(s, 2, 2); ShowMessage(s); Insert('XY', s, 2); ShowMessage(s); "
                                  "Insert('!', s, 99); ShowMessage(s); Delete(s, 0, 3); ShowMessage(s); SetLength(s, 2); ShowMessage(s); end;",
     "Hlo|HXYlo|HXYlo!|HXYlo!|HX"},
    {"TrimAndCase", "", "begin ShowMessage('[' + Trim(#9' a b '#13#10) + '][' + TrimLeft('  x ') + '][' + TrimRight('  x ') + ']'); "
                        "ShowMessage(UpperCase('\u00e4bc') + LowerCase('ABC') + AnsiUpperCase('\u00e4bc') + AnsiLowerCase('\u00c4B')); end;",
     "[a b][x ][  x]|\u00e4BCabc\u00c4BC\u00e4b"},
    {"CompareRoutines", "", "begin ShowMessage(IntToStr(CompareStr('a', 'b')) + ' ' + IntToStr(CompareText('ABC', 'abc')) + ' ' + "
                            "IntToStr(CompareText('ABC', 'abd')) + ' ' + BoolToText(SameText('Ab', 'aB'))); end;",
     "-1 0 -1 yes"},
    {"StringReplaceFlags", "", "begin ShowMessage(StringReplace('aAbA', 'a', 'x', [rfReplaceAll, rfIgnoreCase])); "
                               "ShowMessage(StringReplace('aAbA', 'A', 'x', [])); ShowMessage(StringReplace('aAbA', 'a', 'x', [rfReplaceAll])); "
                               "ShowMessage(StringReplace('aAbA', 'A', 'x', [rfIgnoreCase])); end;",
     "xxbx|axbA|xAbA|xAbA"},
    {"QuotingAndPadding", "", "begin ShowMessage(QuotedStr('it''s')); ShowMessage(StringOfChar('-', 3) + LeftStr('abcdef', 2) + RightStr('abcdef', 2) + RightStr('ab', 5)); end;",
     "'it''s'|---abefab"},
    {"CharacterLiterals", "", "begin ShowMessage(Chr(65) + IntToStr(Ord('a')) + #66#67 + #$44); ShowMessage(IntToStr(Length('a'#13#10'b'))); ShowMessage('It''s'); end;",
     "A97BCD|4|It's"},
    {"NumberConversions", "", "begin ShowMessage(IntToHex(255, 4) + ' ' + IntToHex(-1, 8) + ' ' + IntToStr(StrToInt('$1F')) + ' ' + "
                              "IntToStr(StrToInt(' 12')) + ' ' + IntToStr(StrToIntDef('x', 7)) + ' ' + FloatToStr(StrToFloat('1.5')) + ' ' + "
                              "FloatToStr(StrToFloatDef('?', 2.5)) + ' ' + IntToStr($FF)); end;",
     "00FF FFFFFFFF 31 12 7 1.5 2.5 255"},
    {"FormatSpecifiers", "", "begin ShowMessage(Format('%d|%5d|%-5d|%.3d|%x|%s|%.2f|%e|%g|%n|%%', [42, 42, 42, 7, 255, 'ab', 3.14159, 1234.5, 0.5, 1234567.891])); "
                             "ShowMessage(Format('%.3e|%g|%8.3f', [1234.5, 1e20, -3.14159]) + Format('|%1:s-%0:s-%s', ['a', 'b'])); end;",
     "42|   42|42   |007|FF|ab|3.14|1.23450000000000E+003|0.5|1,234,567.89|%|1.23E+003|1E20|  -3.142|b-a-b"},
    {"FormatFloatPatterns", "", "begin ShowMessage(FormatFloat('0.00', 3.14159) + ' ' + FormatFloat('#,##0.00', 1234567.891) + ' ' + "
                                "FormatFloat('000', 7) + ' ' + FormatFloat('#.##', 0.5) + ' ' + FormatFloat('0.###E+00', 12345.678) + ' ' + "
                                "FormatFloat('0;(0);zero', -5) + ' ' + FormatFloat('0;(0);zero', 0)); end;",
     "3.14 1,234,567.89 007 .5 1.235E+04 (5) zero"},
    {"MathRoutines", "", "var i: Integer; begin i := 5; Inc(i); Inc(i, 10); Dec(i, 2); ShowMessage(IntToStr(i) + ' ' + IntToStr(Abs(-3)) + ' ' + "
                         "FloatToStr(Abs(-1.5)) + ' ' + IntToStr(Max(3, 9)) + ' ' + IntToStr(Min(3, 9)) + ' ' + BoolToText(Odd(7)) + ' ' + "
                         "IntToStr(1 shl 4) + ' ' + IntToStr(256 shr 2) + ' ' + IntToStr(6 xor 3) + ' ' + IntToStr(6 and 3) + ' ' + IntToStr(6 or 3)); end;",
     "14 3 1.5 9 3 yes 16 64 5 2 7"},
    {"RandomStaysInRange", "", "var i: Integer; ok: Boolean; begin Randomize; ok := True; for i := 1 to 200 do if (Random(10) < 0) or (Random(10) > 9) or (Random >= 1) then ok := False; "
                               "ShowMessage(BoolToText(ok)); end;",
     "yes"},
    {"Dates", "", "var d: TDateTime; y, m, dd: Word; begin d := EncodeDate(2024, 3, 5) + EncodeTime(13, 4, 5, 7); "
                  "ShowMessage(FormatDateTime('yyyy-mm-dd hh:nn:ss zzz ddd dddd mmm mmmm', d)); ShowMessage(FormatDateTime('h:m am/pm yy', d)); "
                  "ShowMessage(IntToStr(DayOfWeek(d)) + ' ' + DateToStr(d) + ' ' + TimeToStr(d) + ' ' + DateTimeToStr(d)); "
                  "DecodeDate(IncDay(d, 30), y, m, dd); ShowMessage(Format('%d/%d/%d', [y, m, dd])); "
                  "ShowMessage(BoolToText((Now > EncodeDate(2020, 1, 1)) and (Date <= Now) and (Time < 1))); end;",
     "2024-03-05 13:04:05 007 Tue Tuesday Mar March|1:4 pm 24|3 2024/3/5 13:04:05 2024/3/5 13:04:05|2024/4/4|yes"},
    {"FileNames", "", "begin ShowMessage(ExtractFileName('C:\\dir\\file.txt') + '|' + ExtractFilePath('C:\\dir\\file.txt') + '|' + "
                      "ExtractFileExt('a/b.c/file.tar.gz') + '|' + ExtractFileExt('a.b\\c') + '|' + ChangeFileExt('a/b.txt', '.csv') + '|' + "
                      "BoolToText(FileExists('/nonexistent/x')) + BoolToText(DirectoryExists('/'))); end;",
     "file.txt|C:\\dir\\|.gz||a/b.csv|noyes"},
    {"Loops", "", "var i, n: Integer; s: string; begin s := ''; for i := 3 downto 1 do s := s + IntToStr(i); "
                  "i := 0; while True do begin Inc(i); if i = 2 then Continue; if i > 4 then Break; s := s + IntToStr(i); end; "
                  "n := 0; repeat Inc(n) until n >= 3; s := s + IntToStr(n); for i := 5 to 4 do s := s + 'never'; "
                  "for i := 1 to 3 do begin if i = 2 then Continue; s := s + 'x'; end; ShowMessage(s); end;",
     "3211343xx"},
    {"EmptyStatements", "", "var i: Integer; begin i := 0; while i < 3 do begin Inc(i); ; end; for i := 1 to 2 do ; if i = 2 then else ShowMessage('no'); "
                            "repeat ; Inc(i) until i > 4; ShowMessage(IntToStr(i)); end;",
     "5"},
    {"CaseStatements", "", "var i: Integer; s: string; begin s := ''; for i := 0 to 6 do case i of 0: s := s + 'z'; 1, 2: s := s + 'a'; 3..5: s := s + 'b'; else s := s + 'e'; end; "
                           "case 'beta' of 'alpha': s := s + 'A'; 'beta': s := s + 'B'; end; "
                           "case 'q' of 'a'..'m': s := s + '1'; 'n'..'z': s := s + '2'; end; ShowMessage(s); end;",
     "zaabbbeB2"},
    {"RoutinesAndParameters",
     "function Add(a: Integer; b: Integer = 10): Integer; begin Add := a + b; end;\n"
     "procedure Swap(var a, b: string); var t: string; begin t := a; a := b; b := t; end;\n"
     "function Fact(n: Integer): Int64; begin if n <= 1 then Exit(1); Result := n * Fact(n - 1); end;\n"
     "function Empty: string; begin end;\n"
     "function Twice(const s: string): string; begin Result := s + s; end;",
     "var x, y: string; begin x := 'a'; y := 'b'; Swap(x, y); ShowMessage(x + y + IntToStr(Add(1)) + IntToStr(Add(1, 2)) + "
     "IntToStr(Fact(20)) + '[' + Empty + ']' + Twice('ab')); end;",
     "ba1132432902008176640000[]abab"},
    {"ForwardAndInterface",
     "interface\nfunction Later(n: Integer): Integer;\nimplementation\nfunction Early: Integer; begin Result := Later(2) + 1; end;\n"
     "function Later(n: Integer): Integer; begin Result := n * 10; end;",
     "begin ShowMessage(IntToStr(Early)); end;", "21"},
    {"UnitVariablesAndInitialization",
     "uses SysUtils, Classes;\nconst Prefix = 'p-'; Limit: Integer = 3;\nvar Counter: Integer; Names: array of string;\n"
     "procedure Bump; begin Counter := Counter + Limit; end;",
     "begin Bump; Bump; ShowMessage(Prefix + IntToStr(Counter) + IntToStr(Length(Names))); end;\n"
     "initialization\n  Counter := 100;", "p-1060"},
    {"Arrays", "",
     "var a: array[1..5] of Integer; b: array of string; m: array[0..1] of array[0..1] of Integer; i: Integer; s: string; "
     "begin for i := Low(a) to High(a) do a[i] := i * i; SetLength(b, 3); b[0] := 'x'; b[2] := 'z'; m[1][0] := 7; m[0, 1] := 8; "
     "s := IntToStr(a[5]) + IntToStr(Low(a)) + IntToStr(High(a)) + IntToStr(Length(b)) + IntToStr(High(b)) + b[0] + b[1] + b[2] + "
     "IntToStr(m[1, 0] + m[0][1]); SetLength(b, 1); ShowMessage(s + IntToStr(Length(b))); end;",
     "251532xz151"},
    {"StringIndexing", "", "var s: string; i, n: Integer; begin s := 'hello'; s[1] := 'J'; n := 0; for i := 1 to Length(s) do if s[i] = 'l' then Inc(n); "
                           "ShowMessage(s + IntToStr(n) + s[Length(s)]); end;",
     "Jello2o"},
    {"SetsAndIn", "", "var c: string; begin c := 'q'; ShowMessage(BoolToText(c in ['a'..'z']) + BoolToText(5 in [1, 3..6]) + BoolToText(7 in [1, 3..6]) + "
                      "BoolToText('Q' in ['a'..'z'])); end;",
     "yesyesnono"},
    {"Exceptions", "",
     "var s: string; begin s := ''; try StrToInt('x1') except on E: EConvertError do s := s + E.Message + ';'; end; "
     "try try raise Exception.Create('inner') finally s := s + 'finally;'; end except on E: Exception do s := s + E.ClassName + ':' + E.Message + ';'; end; "
     "try raise EConvertError.CreateFmt('n=%d', [5]) except on E: EMathError do s := s + 'math'; on E: Exception do s := s + E.Message + ';'; end; "
     "try try s := s + IntToStr(1 div StrToInt('0')) except raise; end except on E: EDivByZero do s := s + 'div:' + E.Message + ';'; end; "
     "try raise Exception.Create('bare') except s := s + 'bare;'; end; ShowMessage(s); end;",
     "'x1' is not a valid integer value;finally;Exception:inner;n=5;div:Division by zero;bare;"},
    {"StringList", "",
     "var L: TStringList; begin L := TStringList.Create; try L.Add('banana'); L.Add('apple'); L.Insert(0, 'Cherry'); "
     "ShowMessage(IntToStr(L.Count) + L[0] + L.Strings[2] + IntToStr(L.IndexOf('APPLE'))); L.Sort; ShowMessage(L.CommaText); "
     "L.Delete(0); L.Strings[0] := 'x y'; L.Add('q\"t'); L.Add(''); ShowMessage(L.CommaText); L.CommaText := 'a,\"b c\",\"d\"\"e\"'; "
     "ShowMessage(IntToStr(L.Count) + L[1] + L[2]); L.Clear; L.Text := 'one'#13#10'two'#10'three'#13#10; ShowMessage(IntToStr(L.Count) + L[2]); "
     "ShowMessage(StringReplace(L.Text, #13#10, '/', [rfReplaceAll])); finally L.Free; end; end;",
     "3Cherryapple2|apple,banana,Cherry|\"x y\",Cherry,\"q\"\"t\",|3b cd\"e|3three|one/two/three/"},
    // Letters A to Z fold to a to z, other characters keep their order (blanks and "[" before
    // letters); items equal but for case keep their order; past the first character outside
    // ASCII the rest is compared by its case folding, also for a character beyond U+FFFF
    // (U+10400 against its lower case U+10428, alike in their first half).
    {"StringListSortIgnoresCase", "",
     "var L: TStringList; begin L := TStringList.Create; L.CommaText := 'beta,Alpha,alpha2,[x,\"b eta\",ab,ALPHA,zed'; "
     "L.Add(#201'clair'); L.Add(#233'a'); L.Add('Zed'#233); L.Add('zed'#201'A'); L.Sort; ShowMessage(L.CommaText); "
     "ShowMessage(IntToStr(L.IndexOf('ZED'))); L.Add('x'#55297#56360); ShowMessage(IntToStr(L.IndexOf('X'#55297#56320))); "
     "L.Free; end;",
     "[x,ab,Alpha,ALPHA,alpha2,\"b eta\",beta,zed,Zed\u00e9,zed\u00c9A,\u00e9a,\u00c9clair|7|12"},
    {"StringListNamesValuesDelimited", "",
     "var L: TStringList; begin L := TStringList.Create; L.Add('host=example.com'); L.Add('port=80'); "
     "ShowMessage(L.Values['PORT'] + L.Names[0] + L.ValueFromIndex[0] + IntToStr(L.IndexOfName('port'))); L.Values['port'] := '81'; "
     "L.Values['user'] := 'me'; L.Values['host'] := ''; ShowMessage(L.CommaText); L.Clear; L.Delimiter := ';'; L.DelimitedText := 'a;b c;\"d;e\"'; "
     "ShowMessage(IntToStr(L.Count) + L[3]); L.StrictDelimiter := True; L.DelimitedText := 'a;b c'; ShowMessage(IntToStr(L.Count) + L[1] + L.DelimitedText); "
     "L.Sorted := True; L.Add('0'); L.Add('a'); ShowMessage(L.CommaText); L.Free; end;",
     "80hostexample.com1|port=81,user=me|4d;e|2b ca;b c|0,a,\"b c\""},
    {"VariantsAndNull", "", "var v: Variant; begin ShowMessage('[' + VarToStr(v) + ']' + BoolToText(VarIsNull(Null)) + BoolToText(VarIsNull(1))); "
                            "v := 5; v := v + 1; ShowMessage(VarToStr(v)); v := 'abc'; ShowMessage(v + 'd'); ShowMessage(VarToStr('2' + 3)); end;",
     "[]yesno|6|abcd|5"},
    {"NamesIgnoreCase", "var MyCounter: Integer;\nPROCEDURE Bump; BEGIN mycounter := MYCOUNTER + 1; END;",
     "begin bump; BUMP; SHOWMESSAGE(inttostr(MyCounter)); end;", "2"},
    {"Comments", "", "begin { brace } (* paren\n star *) ShowMessage('a' { inline } + 'b'); // line\n end;", "ab"},
    {"HostNamesAndResult", "", "begin ShowMessage(HostAnswer(1, 'x')); ShowMessage(GetDeliBack('a@b@c', '@') + GetDeliPri('a@b', '@')); AddLog('hi'); "
                               "ShowMessage(VarToStr(Call('Twice', 'ab'))); end;\nfunction Twice(s: string): string; begin Result := s + s; end;",
     "answered:2|b@ca|log:hi|abab"},
    {"ExitFromProcedure", "", "var i: Integer; begin for i := 1 to 10 do begin if i = 3 then Exit; ShowMessage(IntToStr(i)); end; ShowMessage('never'); end;",
     "1|2"},
    {"BooleanShortCircuit", "function Boom: Boolean; begin raise Exception.Create('evaluated'); end;",
     "begin if False and Boom then ShowMessage('x'); if True or Boom then ShowMessage('ok'); end;", "ok"},
    {"BoolToStrBothForms", "", "begin ShowMessage(BoolToStr(True) + ' ' + BoolToStr(False) + ' ' + BoolToStr(True, True) + ' ' + BoolToStr(1 > 2, True)); end;",
     "-1 0 True False"},
    {"BooleanAndNumberParsing", "", "var i: Integer; f: Double; begin i := 7; f := 0; "
                                    "ShowMessage(BoolToStr(StrToBool('true'), True) + BoolToStr(StrToBool('0'), True) + BoolToStr(StrToBoolDef('x', True), True)); "
                                    "ShowMessage(BoolToStr(TryStrToInt('12', i), True) + IntToStr(i) + BoolToStr(TryStrToInt('1x', i), True) + IntToStr(i) + "
                                    "BoolToStr(TryStrToFloat('2.5', f), True) + FloatToStr(f)); end;",
     "TrueFalseTrue|True12False12True2.5"},
    {"MoreStringRoutines", "", "begin ShowMessage(BoolToStr(ContainsStr('abc', 'B'), True) + BoolToStr(StartsStr('ab', 'abc'), True) + "
                               "BoolToStr(EndsStr('bc', 'abc'), True) + BoolToStr(SameStr('a', 'A'), True)); "
                               "ShowMessage(AnsiQuotedStr('a\"b', '\"') + ' ' + AnsiDequotedStr('\"a\"\"b\"', '\"') + ' ' + AnsiDequotedStr('plain', '\"')); "
                               "ShowMessage(IntToStr(LastDelimiter('/\\', 'c:\\a/b.txt')) + ' ' + IntToStr(IndexText('B', ['a', 'b'])) + ' ' + "
                               "IntToStr(IndexStr('B', ['a', 'b'])) + ' ' + IntToStr(Length(AdjustLineBreaks('a'#10'b'#13'c'#13#10)))); end;",
     "FalseTrueTrueFalse|\"a\"\"b\" a\"b plain|5 1 -1 9"},
    {"MoreNumberRoutines", "", "begin ShowMessage(IntToStr(Sign(-3.5)) + ' ' + FloatToStr(Log10(1000)) + ' ' + FloatToStr(IntPower(2, 10)) + ' ' + "
                               "BoolToStr(InRange(5, 1, 10), True) + ' ' + IntToStr(EnsureRange(15, 1, 10)) + ' ' + IntToStr(Succ(1)) + IntToStr(Pred(1))); end;",
     "-1 3 1024 True 10 20"},
    {"MoreDateRoutines", "", "begin ShowMessage(FormatDateTime('yyyy-mm-dd hh:nn', IncMonth(EncodeDate(2024, 1, 31) + EncodeTime(8, 5, 0, 0))) + ' ' + "
                             "FormatDateTime('yyyy-mm-dd', IncYear(EncodeDate(2024, 2, 29))) + ' ' + FormatDateTime('hh:nn', IncMinute(EncodeDate(2024, 1, 1), 90))); "
                             "ShowMessage(IntToStr(DaysBetween(EncodeDate(2024, 3, 1), EncodeDate(2024, 2, 1))) + ' ' + "
                             "IntToStr(HoursBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2) + EncodeTime(5, 59, 0, 0))) + ' ' + "
                             "IntToStr(DaysInMonth(EncodeDate(2023, 2, 10))) + ' ' + BoolToStr(IsLeapYear(1900), True) + ' ' + "
                             "IntToStr(HourOf(EncodeTime(13, 45, 10, 0))) + IntToStr(MinuteOf(EncodeTime(13, 45, 10, 0))) + IntToStr(SecondOf(EncodeTime(13, 45, 10, 0)))); "
                             "ShowMessage(IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 2))) + ' ' + FormatDateTime('yyyy-mm-dd', UnixToDateTime(0)) + ' ' + "
                             "FormatDateTime('hh:nn', StrToTime('12:30')) + ' ' + FloatToStr(StrToDateDef('bad', 0)) + ' ' + "
                             "FormatDateTime('yyyy-mm-dd hh:nn', DateOf(StrToDateTime('2024-05-06 07:08')) + TimeOf(EncodeTime(1, 2, 0, 0)))); end;",
     "2024-02-29 08:05 2025-02-28 01:30|29 29 28 False 134510|86400 1970-01-01 12:30 0 2024-05-06 01:02"},
};

// Test names come out as Script/ScriptPrograms.ShowsExpectedOutput/ followed by the case's Name,
// for example .../Loops. A duplicate or invalid Name makes Google Test reject the instantiation.
INSTANTIATE_TEST_SUITE_P(Script, ScriptPrograms, testing::ValuesIn(Programs),
                         [](const testing::TestParamInfo<TProgramCase> &info) { return std::string(info.param.Name); });

TEST(ScriptStringListFiles, SavesAndLoadsThroughTheFileSystem)
{
    // The folder and the saved file are removed when dir goes out of scope. If the folder could
    // not be created, the test stops here instead of writing elsewhere.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The path is pasted between single quotes inside the script, so it must contain no quote
    // character.
    const QString path = QDir(dir.path()).filePath(u"list.txt"_s);
    const QString unit = u"unit MainU;\nprocedure Main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n"
                         u"  L.Add('\u4e2d\u6587'); L.Add('two');\n  L.SaveToFile('"_s + path +
                         u"');\n  L.Clear;\n  L.LoadFromFile('"_s + path +
                         u"');\n  ShowMessage(IntToStr(L.Count) + L[0]);\n  L.LoadFromFile('"_s + path +
                         u".missing');\nend;\nend.\n"_s;
    // Runs the whole unit with the default host. After the failing load, the result carries the
    // error instead of the ShowMessage output.
    const QString output = RunUnit(unit);
    // Only the start is compared: the line and column, the message and the quoted missing name.
    // Whatever follows the closing quote is left free.
    EXPECT_TRUE(output.startsWith(u"11:5: Cannot open file \""_s + path + u".missing\""_s)) << output.toStdString();
    // The file written by SaveToFile must still exist and be unchanged after the failed load of
    // the other name.
    QFile file(path);
    // Stops the test if the file cannot be opened, so the byte comparison never runs against an
    // empty read.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Saved as the program's ANSI text (GB18030), lines ended by CR LF.
    EXPECT_EQ(file.readAll(), QByteArray("\xd6\xd0\xce\xc4\r\ntwo\r\n"));
}

#ifdef Q_OS_UNIX
// Built only on Unix, where both paths below exist. One is a device that yields bytes endlessly
// and the other is a folder.
TEST(ScriptStringListFiles, RefusesWhatIsNotARegularFile)
{
    // A device that never ends, and a folder: refused at once instead of read past the time limit.
    for (const char *path : {"/dev/zero", "/tmp"}) {
        const QString unit = u"unit MainU;\nprocedure Main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.LoadFromFile('"_s +
                             QString::fromUtf8(path) + u"');\nend;\nend.\n"_s;
        // Compared exactly: the message names the quoted path and gives the reason, with nothing
        // after it. No output comes before it, because the script fails on its only load.
        EXPECT_EQ(RunUnit(unit), u"6:5: Cannot open file \""_s + QString::fromUtf8(path) + u"\". Not a regular file"_s);
    }
}
#endif

} // namespace
