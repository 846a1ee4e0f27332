#pragma once

#include "BaseUnit.h"

#include <QDialog>

class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The rule picker: the rule library's tree, from which the user picks the rule a content
// field takes its associated values from.
class TSelectDialogFrm : public QDialog, public TBaseFrm
{
    Q_OBJECT
public:
    explicit TSelectDialogFrm(QWidget *parent = nullptr);
    ~TSelectDialogFrm() override;

    void AddOthLanguage(TeLanguage *fl) override;

    // Opens the picker on the rule library with ID preselected. On OK, ID and AName become
    // the picked rule's id and name and the answer is true; otherwise both are left alone.
    // A "MainData.ini" that cannot be read throws EConvertError before anything is shown.
    static bool SelectRW(QString &ID, QString &AName);

    // Fills the tree from "MainData.ini" in the program folder (none: an empty tree), every
    // node expanded, and selects the first node whose id is ID.
    void LoadTree(const QString &ID);

    // What each node carries (the library's node information).
    enum TTreeInfoRole { RoleAType = Qt::UserRole + 1, RoleID };
    static int NodeType(const QTreeWidgetItem *node);
    static QString NodeID(const QTreeWidgetItem *node);
    QTreeWidgetItem *SelectedNode() const;

    QToolButton *btnOK;
    QTreeWidget *TV;

    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};
