// "定时采集" of the rule library: the schedules of the selected rule or category.
#include "MainUnit.h"

#include "CommaList.h"
#include "RuleTree.h"
#include "RuleTreeView.h"
#include "ScheduleUnit.h"
#include "TalPubFuncUnit.h"

using namespace Qt::StringLiterals;

void TMainFrm::N17Click()
{
    RunGuarded([this] {
        QTreeWidgetItem *node = TV->SelectedNode();
        if (!node) {
            TPub::MsgBox(u"请先选择一个规则或分类！"_s);
            return;
        }
        // A scheduled run reads the tree from its file, as it stands now.
        SaveTreeToFile();
        const bool category = TRuleTreeView::NodeType(node) != TRuleTree::Rule;
        std::unique_ptr<TScheduleFrm> form =
            CreateForm<TScheduleFrm>(TrimText(TRuleTreeView::NodeID(node)), node->text(0), category);
        form->exec();
    });
}
