#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QTimer>

#include "DataTable.h"

// Shows a result table in a QTableView: one view column per table column, the column
// titles as headers, the widths as size hints, and hidden columns marked through
// ColumnVisibleRole for the view to hide (the view side lives with the windows).
class TDataTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Header role that answers whether a column is to be shown.
    static constexpr int ColumnVisibleRole = Qt::UserRole + 1;
    // Characters of a value a cell shows; the rest is marked with an ellipsis.
    static constexpr int ShownCharacters = 2000;

    explicit TDataTableModel(TDataTable *table, QObject *parent = nullptr);

    TDataTable *Table() const { return FTable; }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // While a pace is set, rows added at the end are announced together, at most once per
    // pace, instead of one by one: a view that lays itself out again for every row of a long
    // page costs more than the row does. 0, the default, announces every row at once, and
    // announces the rows held until then.
    void SetAppendPace(int ms);

signals:
    // The titles, widths or visibility changed: the view applies them again.
    void ColumnLayoutChanged();

private:
    void Reset();
    void AnnounceHeldRows();

    QPointer<TDataTable> FTable;
    // The counts the view has been told about; the table may already be ahead of them
    // when one of its announcements arrives.
    int FRows = 0;
    int FColumns = 0;
    // Rows added at the end and not announced yet: they follow the FRows announced ones.
    int FHeldRows = 0;
    QTimer FAppendTimer;
};
