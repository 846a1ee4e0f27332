#pragma once

#include "BaseUnit.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QTableWidget;
class QToolButton;

// The value-function catalogue: the user writes a value-processing expression and inserts
// ready-made function calls from the list below it by double-clicking them.
class TEditor_FuncSubFrm : public QDialog, public TBaseFrm
{
    Q_OBJECT
public:
    explicit TEditor_FuncSubFrm(QWidget *parent = nullptr);
    ~TEditor_FuncSubFrm() override;

    void FormCreate() override;

    // Opens the catalogue with value as the expression; on OK value becomes the expression
    // trimmed and the answer is true, otherwise value is left alone.
    static bool Calll(QString &Value);

    // Grid columns: the fixed column is the row header; the example is kept in a column
    // that is never shown.
    enum TFuncColumn { ColNo = 0, ColFunction = 1, ColDescription = 2, ColExample = 3, ColCount = 4 };

    QToolButton *btnOK;
    QToolButton *btnClear;
    QToolButton *btnCode;
    QPlainTextEdit *mmValue;
    QLabel *lblNote;
    QSplitter *Splitter1;
    QTableWidget *sgFunc;

    void btnOKClick();
    void btnClearClick();
    void btnCodeClick();
    // Inserts the selected row's example at the caret and leaves the caret after it.
    void sgFuncDblClick();
};
