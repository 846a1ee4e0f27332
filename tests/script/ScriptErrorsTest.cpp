// Erroneous programs and the exact "line:column: message" each one reports.

#include "ScriptTestHost.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One erroneous program together with the exact report it must produce.
struct TErrorCase
{
    // Becomes the suffix of the test's name, so each Name must be unique and made of letters,
    // digits and underscores.
    const char *Name;
    // Source text with \n line breaks. Lines count from 1, so a unit ending in \n puts the end of
    // the text at column 1 of the next line: UnclosedBegin has four lines and expects 5:1.
    const char *Unit;
    // Position, then message. Columns count characters from 1: in MissingThen, 'ShowMessage'
    // follows two spaces and "if 1 = 1 ", so it stands at column 12.
    const char *Expected;
};

// Empty fixture: TestWithParam supplies GetParam, and the suite runs once for each entry of
// Errors.
class ScriptErrors_ : public testing::TestWithParam<TErrorCase>
{
};

TEST_P(ScriptErrors_, ReportsLineColumnAndMessage)
{
    const TErrorCase &c = GetParam();
    // RunUnit's result must equal Expected as a whole, position and wording included; the unit's
    // source is streamed into any failure message.
    EXPECT_EQ(RunUnit(QString::fromUtf8(c.Unit)), QString::fromUtf8(c.Expected)) << c.Unit;
}

const TErrorCase Errors[] = {
    {"UnclosedBegin", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage('a');\n", "5:1: 'end' expected (to close 'begin' at line 3) near end of text"},
    {"UnclosedUnit", "unit MainU;\nprocedure Main;\nbegin\nend;\n", "5:1: 'end' expected (to close 'unit' at line 1) near end of text"},
    {"UnclosedCase", "unit MainU;\nprocedure Main;\nbegin\n  case 1 of\n    1: ShowMessage('a')\n  ShowMessage('b');\nend;\nend.",
     "6:3: 'end' expected (to close 'case' at line 4) near 'ShowMessage'"},
    {"UnclosedTry", "unit MainU;\nprocedure Main;\nbegin\n  try\n    ShowMessage('a');\nend.", "6:1: 'except' expected (to close 'try' at line 4) near 'end'"},
    {"MissingSemicolon", "unit MainU;\nprocedure Main;\nvar x, y: Integer;\nbegin\n  x := 1\n  y := 2;\nend;\nend.", "6:3: ';' expected near 'y'"},
    {"MissingThen", "unit MainU;\nprocedure Main;\nbegin\n  if 1 = 1 ShowMessage('a');\nend;\nend.", "4:12: 'then' expected near 'ShowMessage'"},
    {"MissingUnitHeader", "procedure Main; begin end;", "1:1: 'unit' expected near 'procedure'"},
    {"UnterminatedString", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage('abc);\nend;\nend.", "4:15: unterminated string"},
    {"UnterminatedComment", "unit MainU;\n{ never closed\nend.", "2:1: unterminated comment"},
    {"IllegalCharacter", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(1 ? 2);\nend;\nend.", "4:17: illegal character near '?'"},
    {"ExpressionExpected", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(1 + );\nend;\nend.", "4:19: expression expected near ')'"},
    {"NotEnoughParameters", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(Copy('a'));\nend;\nend.", "4:15: not enough actual parameters"},
    {"TooManyParameters", "unit MainU;\nprocedure P(a: Integer); begin end;\nprocedure Main;\nbegin\n  P(1, 2);\nend;\nend.", "5:3: too many actual parameters"},
    {"VariableRequired", "unit MainU;\nprocedure Main;\nbegin\n  Inc(5);\nend;\nend.", "4:3: variable required"},
    {"AssignToConstant", "unit MainU;\nconst C = 1;\nprocedure Main;\nbegin\n  C := 2;\nend;\nend.", "5:5: left side cannot be assigned to"},
    {"BreakOutsideLoop", "unit MainU;\nprocedure Main;\nbegin\n  Break;\nend;\nend.", "4:3: Break outside a loop"},
    {"UnknownType", "unit MainU;\nprocedure Main;\nvar x: Foo;\nbegin\nend;\nend.", "3:8: unknown type 'Foo'"},
    {"Redeclared", "unit MainU;\nprocedure Main;\nvar x: Integer; x: string;\nbegin\nend;\nend.", "3:17: identifier redeclared: 'x'"},
    {"ForwardWithoutBody", "unit MainU;\ninterface\nprocedure Later;\nimplementation\nprocedure Main;\nbegin\nend;\nend.",
     "3:11: unsatisfied forward declaration: 'Later'"},
    {"UnknownIdentifier", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(Foo(1));\nend;\nend.", "4:15: unknown identifier 'Foo'"},
    {"UnknownAssignment", "unit MainU;\nprocedure Main;\nbegin\n  Bar := 1;\nend;\nend.", "4:3: unknown identifier 'Bar'"},
    {"DivisionByZero", "unit MainU;\nprocedure Main;\nvar x: Integer;\nbegin\n  x := 0;\n  x := 1 div x;\nend;\nend.", "6:10: Division by zero"},
    {"FloatDivisionByZero", "unit MainU;\nprocedure Main;\nvar x: Double;\nbegin\n  x := 1 / 0;\nend;\nend.", "5:10: Floating point division by zero"},
    {"ConvertError", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(IntToStr(StrToInt('abc')));\nend;\nend.", "4:24: 'abc' is not a valid integer value"},
    {"UncaughtRaise", "unit MainU;\nprocedure Main;\nbegin\n  raise Exception.Create('bad input');\nend;\nend.", "4:3: bad input"},
    {"ErrorInsideCalledRoutine", "unit MainU;\nprocedure Inner;\nbegin\n  raise Exception.Create('deep');\nend;\nprocedure Main;\nbegin\n  Inner;\nend;\nend.",
     "4:3: deep"},
    {"ArrayIndexOutOfBounds", "unit MainU;\nprocedure Main;\nvar a: array[1..5] of Integer;\nbegin\n  a[6] := 1;\nend;\nend.", "5:4: index 6 out of bounds"},
    {"StringIndexOutOfBounds", "unit MainU;\nprocedure Main;\nvar s: string;\nbegin\n  s := 'ab';\n  ShowMessage(s[3]);\nend;\nend.", "6:16: index 3 out of bounds"},
    {"StringListIndex", "unit MainU;\nprocedure Main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  ShowMessage(L[0]);\nend;\nend.",
     "6:16: List index out of bounds (0)"},
    {"NilObject", "unit MainU;\nprocedure Main;\nvar L: TStringList;\nbegin\n  L.Add('x');\nend;\nend.", "5:5: object reference is nil (reading 'Add')"},
    {"UnknownMember", "unit MainU;\nprocedure Main;\nvar L: TStringList;\nbegin\n  L := TStringList.Create;\n  L.Frobnicate;\nend;\nend.",
     "6:5: unknown member 'Frobnicate' of TStringList"},
    {"VariantConversion", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage('a' * 2);\nend;\nend.", "4:19: Could not convert variant of type (String) into type (Double)"},
    {"BadFormat", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(Format('%d', ['x']));\nend;\nend.", "4:15: Format '%d' invalid or incompatible with argument"},
    {"BadArgument", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(Copy('abc', 'x', 1));\nend;\nend.", "4:15: bad argument #2 to 'Copy' (integer expected, got String)"},
    {"StackOverflow", "unit MainU;\nfunction Down(n: Integer): Integer;\nbegin\n  Result := Down(n + 1);\nend;\nprocedure Main;\nbegin\n  Down(0);\nend;\nend.",
     "4:13: stack overflow"},
    {"StackOverflowNotCaught", "unit MainU;\nprocedure Down; begin Down; end;\nprocedure Main;\nbegin\n  try Down; except ShowMessage('caught'); end;\nend;\nend.",
     "2:23: stack overflow"},
    {"ReraiseOutsideHandler", "unit MainU;\nprocedure Main;\nbegin\n  raise;\nend;\nend.", "4:3: re-raising an exception only allowed in exception handler"},
    // An element of a temporary would be written after the temporary is gone.
    {"AssignToElementOfTemporary", "unit MainU;\nfunction Make: array of Integer; begin SetLength(Result, 3); end;\nprocedure Main;\nbegin\n  Make()[0] := 5;\nend;\nend.",
     "5:13: cannot assign to a temporary value"},
    {"VarParameterOfTemporary", "unit MainU;\nfunction Make: array of Integer; begin SetLength(Result, 3); end;\nprocedure Bump(var n: Integer); begin n := n + 1; end;\n"
     "procedure Main;\nbegin\n  Bump(Make()[0]);\nend;\nend.", "6:14: cannot assign to a temporary value"},
    {"BuiltinVarParameterOfTemporary", "unit MainU;\nfunction Make: array of Integer; begin SetLength(Result, 3); end;\nprocedure Main;\nbegin\n  Inc(Make()[0]);\nend;\nend.",
     "5:3: cannot assign to a temporary value"},
    // Ranges and bounds of any 64-bit size are checked without overflow.
    {"SetRangeBeyondInt64", "unit MainU;\nprocedure Main;\nbegin\n  ShowMessage(IntToStr(Length([-5..$7FFFFFFFFFFFFFFF])));\nend;\nend.",
     "4:3: set range too large"},
    {"SetRangeBeyondInt64InConstant", "unit MainU;\nconst S = [-5..$7FFFFFFFFFFFFFFF];\nprocedure Main; begin end;\nend.", "2:11: set range too large"},
    {"ArrayBoundsBeyondInt64", "unit MainU;\nprocedure Main;\nvar a: array[-9223372036854775807..9223372036854775807] of Integer;\nbegin\nend;\nend.",
     "3:13: array too large"},
    // Constants that do not convert while the unit compiles are reported where they stand.
    {"ArrayBoundNotANumber", "unit MainU;\nprocedure Main;\nvar a: array[#7368 .. -1] of Integer;\nbegin\nend;\nend.",
     "3:14: Could not convert variant of type (String) into type (Int64)"},
    {"TypedConstantNotANumber", "unit MainU;\nconst C: Integer = 'abc';\nprocedure Main; begin end;\nend.", "2:20: Could not convert variant of type (String) into type (Int64)"},
    {"InitialisedVariableNotANumber", "unit MainU;\nvar V: Double = 'x';\nprocedure Main; begin end;\nend.", "2:17: Could not convert variant of type (String) into type (Double)"},
};

// The name generator turns each Name into the instance's name, for example
// Script/ScriptErrors_.ReportsLineColumnAndMessage/UnclosedBegin.
INSTANTIATE_TEST_SUITE_P(Script, ScriptErrors_, testing::ValuesIn(Errors),
                         [](const testing::TestParamInfo<TErrorCase> &info) { return std::string(info.param.Name); });

} // namespace
