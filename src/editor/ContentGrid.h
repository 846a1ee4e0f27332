#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <memory>

class QAbstractItemModel;
class TStringGridData;
class TeFields;

// The rule editor's content grid: the content-field list over a grid that shows the fixed
// column and the columns NO to NOVISIBLE and keeps F1 .. ID unseen. Rows are data rows 1 ..;
// a column is named by its content-field name.
class TContentGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TContentGrid(QWidget *parent = nullptr);
    ~TContentGrid() override;

    TStringGridData *Grid() const { return FGrid; }
    TeFields *Fields() const { return FFields.get(); }

    // One empty data row, as a new rule starts.
    void Reset();
    // A stored content-field list, put into the fixed column order first; a stored column
    // that is not a content-field column raises "不存在的字段名[".
    void LoadCommandText(const QString &memo);
    QString CommandText() const;

    int DataRowCount() const;
    // The data row of the current cell (1 when there is none, as a grid always has one).
    int SelectedRow() const;
    void SelectRow(int row);
    // Raises "字段[name]没找到，请检查！" for a name that is not a content-field column.
    int Column(const QString &name) const;
    QString Cell(const QString &name, int row) const;
    // The view's index of a cell; only NO to NOVISIBLE are shown.
    QModelIndex CellIndex(const QString &name, int row) const;
    void SetCell(const QString &name, int row, const QString &text);

    // "增加", "删除" and the numbering after every change of the rows.
    void AddRow();
    void DeleteSelectedRow();
    void MoveRow(int from, int to);
    void Renumber();
    // The clean-ups of a save: no associated rule id without its name, no extraction mode
    // for fixed data.
    void CleanBeforeSave();
    // Ends a cell edit that is still open, keeping what was typed.
    void CommitPendingEdit();
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

signals:
    // The ellipsis button of a VALUE, GLVALUE or PRORESULT cell; row is a data row.
    void EllipsisClick(int row, const QString &column);

private:
    friend class TContentDelegate;
    void VerticalSectionMoved(int logical, int oldVisual, int newVisual);

    TStringGridData *FGrid;
    QAbstractItemModel *FModel;
    std::unique_ptr<TeFields> FFields;
    bool FMovingSection = false;
};

// The editors of the content grid's cells: combos for the kinds, an ellipsis button for
// VALUE, GLVALUE (read-only) and PRORESULT, nothing for NO, plain text elsewhere.
class TContentDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TContentDelegate(TContentGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The items of the combo columns.
    static QStringList ComboItems(const QString &column);

private:
    TContentGrid *FGridView;
};
