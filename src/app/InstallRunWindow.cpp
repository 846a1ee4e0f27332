#include "RunWindowFactory.h"

#include "EditorDialogs.h"
#include "RuleSelfTestRun.h"
#include "RunnerUnit.h"

void InstallRunWindow()
{
    RunWindowOpener() = [](QWidget *, const QString &id, const QString &name) {
        // Without owner, shown modally, freed when it closes.
        const std::unique_ptr<TRunnerFrm> form = CreateForm<TRunnerFrm>();
        form->SetParam(id, name, true);
        form->exec();
    };
    // The editor's "测试规则" reads the first page in a run window of its own.
    DefaultEditorDialogs().TestRule = TestRuleInWindow;
}
