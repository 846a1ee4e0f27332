/*
 * Binds the editor's dialog hooks to the cut dialog, the rule picker and the function catalogue.
 * Each sits behind a wrapper that turns a thrown error into a message box and a false answer.
 */
#include "InstallEditorDialogs.h"

#include "Editor_FuncSubUnit.h"
#include "Editor_QHSubUnit.h"
#include "SelectDialogUnit.h"
#include "PubStringUnit.h"
#include "TalPubFuncUnit.h"

#include <exception>

namespace {

// A hook is called from a button's handler, and an exception must not cross the event
// loop: the error is shown the way the application shows any failed command, and the
// cell keeps its text.
template <class TCall>
bool ShowingErrors(TCall &&call)
{
    try {
        return call();
    } catch (const EConvertError &error) {
        TPub::MsgErrBox(error.Message());
    } catch (const std::exception &error) {
        TPub::MsgErrBox(QString::fromLocal8Bit(error.what()));
    }
    // Reached only after a caught error: the hook answers false, as it does for a cancelled
    // dialog.
    return false;
}

int CallTypeOf(TCutMode mode)
{
    switch (mode) {
    case TCutMode::Cut: return QHCut;
    case TCutMode::Expression: return QHExpression;
    case TCutMode::Code: return QHCode;
    }
    // Reached only for a value outside the three enumerators, which opens the dialog in expression
    // mode.
    return QHExpression;
}

bool OpenCutExpression(const TCutRequest &request, TCutAnswer &answer)
{
    auto form = CreateForm<TEditor_QHSubFrm>();
    // Rule context, source and pick start are given before SetParam2, which visits the test page.
    form->SetRuleContext(request.Marker, request.Fields, request.FieldRow);
    form->SetRuleSource(request.MemoSource, request.ElementKey);
    form->SetPickStart(request.Pick);
    form->SetParam2(CallTypeOf(request.Mode), request.Text, request.Url, request.Keyword, request.KeyBs,
                    request.KeyButton, request.SearchPosting);
    if (!request.Caption.isEmpty())
        form->setWindowTitle(request.Caption);
    if (!request.IdentifierName.isEmpty())
        form->SetIdentifierName(request.IdentifierName);
    // The prefix goes before whichever title is in place: the request's caption or the dialog's
    // own.
    if (!request.CaptionPrefix.isEmpty())
        form->setWindowTitle(request.CaptionPrefix + form->windowTitle());
    if (form->exec() != QDialog::Accepted)
        return false;
    // The answer is written only on OK; a cancelled dialog leaves it as the caller passed it.
    answer.Result = form->RetResult;
    answer.Marker = form->RetMarker;
    answer.Fields = form->RetFields;
    answer.NextPage = form->RetNextPage;
    answer.MemoSource = form->RetMemoSource;
    answer.ElementKey = form->RetElementKey;
    return true;
}

} // namespace

void InstallEditorDialogs(TEditorDialogs &dialogs)
{
    // None of the hooks uses the parent widget it receives.
    dialogs.CutBounds = [](QWidget *, const TCutRequest &request, TCutAnswer &answer) {
        return ShowingErrors([&] { return OpenCutExpression(request, answer); });
    };
    dialogs.PickRule = [](QWidget *, QString &ruleId, QString &ruleName) {
        return ShowingErrors([&] { return TSelectDialogFrm::SelectRW(ruleId, ruleName); });
    };
    dialogs.FuncCatalogue = [](QWidget *, QString &expression) {
        return ShowingErrors([&] { return TEditor_FuncSubFrm::Calll(expression); });
    };
}
