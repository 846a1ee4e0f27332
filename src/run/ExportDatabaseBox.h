#pragma once

#include "DatabaseExport.h"

#include <QGroupBox>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The "数据库" choice of the export dialog: when ticked, "开始导出" writes into a table of a
// PostgreSQL or MariaDB server instead of a file. The password box is masked; a password
// typed there is used for this export and kept (masked, in the program folder) only when
// "保存密码" is ticked.
class TExportDatabaseBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit TExportDatabaseBox(QWidget *parent = nullptr);

    QLineEdit *edtDbAddress;
    QLineEdit *edtDbTable;
    QLineEdit *edtDbPassword;
    QCheckBox *chkSavePassword;
    QPushButton *btnTestConnection;

    // The target as the boxes stand, for the rule and its duplicate key; throws TExportError
    // when the address or the table is missing or wrong.
    TDatabaseTarget Target(const QString &ruleId, const QStringList &keyColumns) const;
    // After a connection that worked: keeps the typed password when asked to (an empty one
    // removes the kept one).
    void KeepPassword(const TDatabaseAddress &address) const;
    void btnTestConnectionClick();
};
