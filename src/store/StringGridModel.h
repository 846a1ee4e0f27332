#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>

#include "StringGridUnit.h"

// Shows the data rows and the shown columns of a grid in a QTableView: model row r is grid
// row r + 1 and model column c is grid column c + 1, so the fixed row becomes the
// horizontal header and the fixed column the vertical one. Check-box cells answer
// Qt::CheckStateRole and toggle to "1" / "0"; the delegates of the editor do the rest.
class TStringGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TStringGridModel(TStringGridData *grid, QObject *parent = nullptr);

    TStringGridData *Grid() const { return FGrid; }
    // Grid columns the user may not type into (the row number, for one).
    void SetReadOnlyColumn(int gridCol, bool readOnly);

    static int GridRow(const QModelIndex &index) { return index.row() + 1; }
    static int GridCol(const QModelIndex &index) { return index.column() + 1; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QPointer<TStringGridData> FGrid;
    QSet<int> FReadOnly;
};
