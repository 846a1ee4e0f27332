#include "InstallEditorDialogs.h"

#include "Editor_FuncSubUnit.h"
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
    return false;
}

} // namespace

void InstallEditorDialogs(TEditorDialogs &dialogs)
{
    dialogs.PickRule = [](QWidget *, QString &ruleId, QString &ruleName) {
        return ShowingErrors([&] { return TSelectDialogFrm::SelectRW(ruleId, ruleName); });
    };
    dialogs.FuncCatalogue = [](QWidget *, QString &expression) {
        return ShowingErrors([&] { return TEditor_FuncSubFrm::Calll(expression); });
    };
}
