#include "RunnerUnit.h"

#include "CommaList.h"
#include "DataTable.h"
#include "DataTableModel.h"
#include "PelMemoryDataSet.h"
#include "ResultColumns.h"
#include "TalPubFuncUnit.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The result grid is read-only: characters typed into it go nowhere, while the keys that
// move around the grid still work.
class TSwallowTypedKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (!key->text().isEmpty() && key->text().at(0).isPrint())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The grid's order over the result table. The table's size hints carry widths only (no
// height), which would leave the header zero pixels high; the grid sets its widths itself.
class TResultGridOrder : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role == Qt::SizeHintRole)
            return {};
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }
};

} // namespace

void TRunnerFrm::CreateResultGrid()
{
    DBGrid1 = new QTableView(TabSheet1);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    FGridOrder = new TResultGridOrder(DBGrid1);
    FGridOrder->setSourceModel(DataSource1);
    DBGrid1->setModel(FGridOrder);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &point) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(point)); });
    DBGrid1->verticalHeader()->setVisible(true);   // the one fixed column
    DBGrid1->setAutoFillBackground(false);
    // The fixed row and column take the window's colour. A style sheet would hand the style a
    // new palette at every paint, and the style caches a picture of each header section per
    // palette: in a long run the cache grew by some 10 KB at every page.
    for (QHeaderView *header : {DBGrid1->horizontalHeader(), DBGrid1->verticalHeader()}) {
        QPalette palette = header->palette();
        palette.setColor(QPalette::Button, palette.color(QPalette::Window));
        header->setPalette(palette);
    }
    DBGrid1->installEventFilter(new TSwallowTypedKeys(DBGrid1));
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { RunGuarded([this, column] { GridTitleClicked(column); }); });
    connect(DataSource1, &QAbstractItemModel::modelReset, this, &TRunnerFrm::ApplyGridColumns);
    connect(DataSource1, &TDataTableModel::ColumnLayoutChanged, this, &TRunnerFrm::ApplyGridColumns);
    TabSheet1->layout()->addWidget(DBGrid1);
}

void TRunnerFrm::BuildResultTable(bool WithGridColumns)
{
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setVisible(true);
    DBGrid1->setShowGrid(true);
    cdsMemo->Close();
    cdsMemo->ClearColumns();
    const TResultLayout layout = BuildResultLayout(*mdsMemo);
    for (const TDataColumn &column : layout.Columns)
        cdsMemo->AddColumn(column);
    if (WithGridColumns && !layout.GLButtonCaption.isEmpty())
        btnExeGl->setText(layout.GLButtonCaption);
    cdsMemo->CreateDataSet();
    if (WithGridColumns)
        ApplyGridColumns();
}

void TRunnerFrm::ApplyGridColumns()
{
    for (int i = 0; i < cdsMemo->ColumnCount(); ++i) {
        const TDataColumn &column = cdsMemo->ColumnAt(i);
        DBGrid1->setColumnWidth(i, column.Width);
        DBGrid1->setColumnHidden(i, !column.Visible);
    }
}

QString TRunnerFrm::FieldColName(const QString &Suffix) const
{
    return ::FieldColName(mdsMemo->V(u"ID"_s), Suffix);
}

void TRunnerFrm::UpdateGLButton()
{
    const TResultLayout layout = BuildResultLayout(*mdsMemo);
    FExeGlAction->setVisible(layout.HasAssociatedFields);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet4), layout.HasAssociatedFields);
    RzPageControl1->setTabVisible(RzPageControl1->indexOf(TabSheet3), false);
    if (!layout.GLButtonCaption.isEmpty())
        btnExeGl->setText(layout.GLButtonCaption);
}

void TRunnerFrm::r1Click()
{
    const int column = DBGrid1->currentIndex().column();
    if (column < 0 || !cdsMemo->Active())
        return;
    cdsMemo->DisableControls();
    const int current = cdsMemo->RecNo();
    try {
        cdsMemo->First();
        while (!cdsMemo->Eof()) {
            if (TrimText(cdsMemo->Text(column)) == u"#"_s) {
                cdsMemo->Edit();
                cdsMemo->SetText(column, QString());
                cdsMemo->Post();
            }
            cdsMemo->Next();
        }
        if (current >= 0)
            cdsMemo->MoveTo(current);
    } catch (...) {
        cdsMemo->EnableControls();
        throw;
    }
    cdsMemo->EnableControls();
}

void TRunnerFrm::RzToolButton3Click()
{
    if (!TPub::MsgYesNoBox(u"确认要清空吗？"_s))
        return;
    DBGrid1->setUpdatesEnabled(false);
    try {
        BuildResultTable(true);
        if (cdsMemo->Active())
            cdsMemo->EmptyDataSet();
    } catch (...) {
        DBGrid1->setUpdatesEnabled(true);
        throw;
    }
    DBGrid1->setUpdatesEnabled(true);
}

void TRunnerFrm::GridTitleClicked(int column)
{
    // While a run is on, rows show in the order they arrive.
    if (FStartDoing)
        return;
    const bool again = FGridOrder->sortColumn() == column;
    const Qt::SortOrder order = again && FGridOrder->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                       : Qt::AscendingOrder;
    FGridOrder->sort(column, order);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(true);
    DBGrid1->horizontalHeader()->setSortIndicator(column, order);
}

void TRunnerFrm::ClearGridSort()
{
    FGridOrder->sort(-1);
    DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
}
