#pragma once

#include <QString>

// The texts and decisions of the editor's helper dialogs that need no window: the cut
// text ("{#start#}" front "{#@#}{#end#}" back "{#@#}") a cut-mode content field keeps,
// the code frame, and what "确定" of the cut dialog does with what the user typed.

// The modes of the cut dialog (its FCallType).
enum TQHCallType : int { QHCut = 0, QHExpression = 1, QHCode = 2 };

namespace CutBoundsMarkers {
inline constexpr char16_t Start[] = u"{#start#}";
inline constexpr char16_t Middle[] = u"{#@#}{#end#}";
inline constexpr char16_t End[] = u"{#@#}";
} // namespace CutBoundsMarkers

struct TCutExpression
{
    QString Front;
    QString Back;
};

// Splits a cut text the way the dialog fills its two edits: the front string is
// what lies between the first "{#start#}" and the first "{#@#}{#end#}" after it, the back
// string what follows up to the next "{#@#}". A marker that is missing cuts nothing off,
// so a text without markers lands whole in both strings. Nothing is trimmed here.
TCutExpression SplitCutExpression(const QString &text);

// "{#start#}" front "{#@#}{#end#}" back "{#@#}", both strings trimmed.
QString JoinCutExpression(const QString &front, const QString &back);

// The unit skeleton "生成代码格式" writes: eight lines, each ended by CR LF, with the
// blanks at the line ends that the run's script reader has always been given.
QString CodeFrameText();

// What the user has typed when pressing "确定", and the texts the refusals are made of.
struct TCutOkInput
{
    QString Front;        // front string edit
    QString Back;         // back string edit
    QString Area;         // text area of expression and code mode
    QString FrontCaption; // "开头字符串"
    QString BackCaption;  // "结尾字符串"
    QString Caption;      // the dialog's caption as it is at that moment
    QString NullText;     // "为空，请输入后继续！"
};

struct TCutOkOutcome
{
    bool Close = false;   // true: the dialog closes with OK and RetResult
    QString RetResult;
    QString Refusal;      // the information text shown when it stays open
};

TCutOkOutcome EvaluateCutOk(int callType, const TCutOkInput &input);
