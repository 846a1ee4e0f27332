#pragma once

#include "EditorDialogText.h"
#include "Editor_SubBaseUnit.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QToolButton;

// The cut dialog: the rule's test page in the browser, with its developer
// tools, under the edits where the user writes a cut (front and back
// string), an element identifier or regular expression, or a piece of script code.
class TEditor_QHSubFrm : public TEditor_SubBaseFrm
{
    Q_OBJECT
public:
    explicit TEditor_QHSubFrm(QWidget *parent = nullptr);
    ~TEditor_QHSubFrm() override;

    void FormCreate() override;
    void AddOthLanguage(TeLanguage *fl) override;

    // Sets the mode (TQHCallType) and the text to edit, and visits URL with the search
    // settings in place, so that the page's keyword search runs when Key_BS is given.
    void SetParam2(int CallType, const QString &S, const QString &URL, const QString &KeyWord,
                   const QString &Key_BS, const QString &Key_Button, bool NeedPostSearch);

    int FCallType = QHCut;
    QString RetResult;

    // btnStart of the automation form is this dialog's "确定".
    QToolButton *btnClear;
    QToolButton *btnCode;
    QAction *FCodeAction; // the tool bar's handle on btnCode, which shows and hides it
    QTabWidget *PageControl1;
    QLabel *lblStart;
    QLabel *lblEnd;
    QPlainTextEdit *edtStart;
    QPlainTextEdit *edtEnd;
    QPlainTextEdit *edtOneElement;

    enum TQHPage { PageCut = 0, PageOneElement = 1, PageOther = 2 };

    void btnStartClick();
    void btnClearClick();
    void btnCodeClick();
};
