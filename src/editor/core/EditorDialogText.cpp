/*
 * Builds and takes apart the cut text that a cut-mode content field keeps, returns the code frame,
 * and decides what pressing OK in the cut dialog does. Split and Join are inverses in layout only:
 * Join trims both strings and Split trims nothing. EvaluateCutOk reads the dialog mode and either
 * closes with a result or returns a refusal built from the captions it is given.
 */
#include "EditorDialogText.h"

#include "PubStringUnit.h"
#include "TalPubFuncUnit.h"

using namespace Qt::StringLiterals;

TCutExpression SplitCutExpression(const QString &text)
{
    const QString start = QString::fromUtf16(CutBoundsMarkers::Start);
    const QString middle = QString::fromUtf16(CutBoundsMarkers::Middle);
    const QString end = QString::fromUtf16(CutBoundsMarkers::End);
    // Each search runs on what the previous one left, so the middle marker is looked for only
    // after the start marker, and the end marker only after the middle one.
    const QString afterStart = TPub::GetDeliBack(text, start);
    const QString afterMiddle = TPub::GetDeliBack(afterStart, middle);
    return {TPub::GetDeliPri(afterStart, middle), TPub::GetDeliPri(afterMiddle, end)};
}

QString JoinCutExpression(const QString &front, const QString &back)
{
    // Example: front " a " and back "b" give "{#start#}a{#@#}{#end#}b{#@#}", and splitting that
    // gives back "a", not " a ".
    return QString::fromUtf16(CutBoundsMarkers::Start) % DelphiTrim(front) % QString::fromUtf16(CutBoundsMarkers::Middle)
        % DelphiTrim(back) % QString::fromUtf16(CutBoundsMarkers::End);
}

QString CodeFrameText()
{
    return u"unit MainU; \r\n"
           u"  \r\n"
           u"procedure Main; \r\n"
           u"begin \r\n"
           u"  \r\n"
           u"end; \r\n"
           u"  \r\n"
           u"end. \r\n"_s;
}

TCutOkOutcome EvaluateCutOk(int callType, const TCutOkInput &input)
{
    TCutOkOutcome outcome;
    switch (callType) {
    // The front edit is checked first, so when both edits are blank only the front caption appears
    // in the refusal.
    case QHCut:
        if (DelphiTrim(input.Front).isEmpty())
            outcome.Refusal = input.FrontCaption % input.NullText;
        else if (DelphiTrim(input.Back).isEmpty())
            outcome.Refusal = input.BackCaption % input.NullText;
        else {
            outcome.Close = true;
            outcome.RetResult = JoinCutExpression(input.Front, input.Back);
        }
        break;
    case QHExpression:
    case QHCode: {
        // Expression and code modes share the text area, and the trimmed text, not the raw one,
        // becomes the result.
        const QString text = DelphiTrim(input.Area);
        if (text.isEmpty())
            outcome.Refusal = input.Caption % input.NullText;
        else {
            outcome.Close = true;
            outcome.RetResult = text;
        }
        break;
    }
    // Any other mode closes with an empty RetResult and no refusal.
    default:
        outcome.Close = true;
        break;
    }
    return outcome;
}
