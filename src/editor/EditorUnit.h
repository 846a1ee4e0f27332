#pragma once

#include "BaseUnit.h"
#include "EditorDialogs.h"
#include "RuleStore.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QVBoxLayout;
class QFrame;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolBar;
class QToolButton;
class TButtonEdit;
class TContentGrid;
class TFlowChart;
class TPelMemoryDataSet;

// The rule editor: one rule's addresses, keyword search and login, content fields, where
// the content is taken from, paging, a hint and a note. Opened modally by the rule library
// with SetParam; "保存" writes the rule into the rule store and keeps the window open.
class TEditorFrm : public QDialog, public TBaseFrm
{
    Q_OBJECT
public:
    explicit TEditorFrm(QWidget *parent = nullptr);
    ~TEditorFrm() override;

    void FormCreate() override;
    void AddOthLanguage(TeLanguage *fl) override;

    // Loads the rule; raises when the rule store cannot be read or a stored content-field
    // column is not one of the content-field columns (the window must then not be shown).
    void SetParam(const QString &ID, const QString &ACap);
    void SetDialogs(const TEditorDialogs &dialogs) { FDialogs = dialogs; }

    QString FID;
    QString FNAME;

    // Tool bar and flow chart.
    QToolButton *btnSave;
    QToolButton *btnTest;    // "测试规则": saves, then tries the rule on its first page
    TFlowChart *FlowChart1;
    QTabWidget *PageControl1;
    // Page 0: addresses.
    QLabel *lblURLS;
    QLineEdit *edtURLS;
    QToolButton *btnOther;   // "其他项目>>", opens and closes the group below it
    QFrame *grpOther;
    QFrame *pnlOtherItems;   // the hint and the two edits, shown while the group is open
    QLabel *lblOtherHint;
    QLineEdit *edtURL_TEST;
    QLineEdit *edtURL_MEMO;
    // Page 1: keyword search and login.
    QCheckBox *chkNeedKey;
    QFrame *pnlKey;
    TButtonEdit *edtKeyBS;
    QLineEdit *edtKey;
    TButtonEdit *edtKeyButton;
    QCheckBox *chkNeedLogin;
    QFrame *pnlLogin;
    TButtonEdit *edtLoginUserNameBS;
    QLineEdit *edtLoginUserName;
    TButtonEdit *edtLoginPwdBS;
    QLineEdit *edtLoginPwd;
    TButtonEdit *edtLoginPostBS;
    // Page 2: content.
    QComboBox *cbbSource;
    QFrame *pnlElement;
    TButtonEdit *edtElementBS;
    TButtonEdit *edtFirstRecBS;
    QLineEdit *edtWaitTime;
    QToolButton *btnAdd;
    QToolButton *btnDelete;
    QToolButton *btnPick;    // "点选": a content field picked in the test page
    QToolButton *btnDetect;  // "自动识别": the page's list as a whole rule
    TContentGrid *sgMemo;
    // Page 3: paging.
    QCheckBox *chkNeedPage;
    QFrame *pnlPage;
    QLabel *lblPageBS;
    TButtonEdit *edtPageBS;
    QToolButton *btnPickNext; // "点选下一页"
    QLabel *lblPageType;
    QComboBox *cbbPageType;
    // Page 2 beside the waiting time, and page 4 (EditorOtherPage.cpp).
    QLineEdit *edtWaitFor;    // "等待出现"
    QLineEdit *edtWaitForMax; // its bound, "最多等待"
    QLineEdit *edtRecordSel;  // "记录选择器": an element rule's records
    QCheckBox *chkRecordSpan; // a record runs up to the next match
    QCheckBox *chkOnlyNew;    // "只采集新记录"
    QLineEdit *edtProxy;
    QLineEdit *edtProxyUser;
    QLineEdit *edtProxyPwd;
    QLineEdit *edtUserAgent;
    // Run limits (empty: none); they also bound a rule that does not page on.
    QLineEdit *edtMaxPages;
    QLineEdit *edtMaxRecords;
    // Bottom.
    QLineEdit *edtMainInfo1;
    QLineEdit *edtMainInfo2;

    // The heights the "其他项目>>" group toggles between.
    static constexpr int OtherClosedHeight = 30;
    int FOtherOpenHeight = 135;
    bool OtherOpen() const { return FOtherOpen; }

    // Grid commands, as the tool bar buttons run them.
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();
    void btnTestClick();
    void btnPickClick();
    void btnDetectClick();
    void btnPickNextClick();

    // Whether the rule in the window differs from the one loaded or saved last.
    bool Modified();
    // Asks "是否保存修改？" when there are unsaved edits; Escape and closing come here.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void BuildPage0(QWidget *page);
    void BuildPage1(QWidget *page);
    void BuildPage2(QWidget *page);
    void BuildPage3(QWidget *page);
    void BuildPage4(QWidget *page);
    void AddWaitForEdit(QWidget *page, QHBoxLayout *waitRow);
    // The record selector and span of an element rule, below the first-record marker.
    void AddRecordSelectorRow(QWidget *page, QVBoxLayout *layout);
    void LoadOtherSettings(const TRuleRecord &rule);
    void CollectOtherSettings(TRuleRecord &rule) const;
    // A proxy address or user agent the run could not use: the message; empty when fine.
    QString OtherSettingsProblem() const;
    void FlowChart1Selected(int number);
    void btnOtherClick();
    void SetOtherOpen(bool open);
    void UpdatePanels();
    void cbbPageTypeChange();
    void LoadRule(const TRuleRecord &rule);
    TRuleRecord CollectRule();
    // A limit that is not a positive whole number is named in a message and not saved.
    bool LimitsValid();

    // The helper dialogs.
    void ButtonEditClick(TButtonEdit *edit, bool searchPosting);
    void CellEllipsisClick(int row, const QString &column);
    // The element field dialog for a data row; OK writes the row's VALUE.
    void OpenElementField(int row);
    TCutRequest CutRequest(TCutMode mode, const QString &text, const QString &captionPrefix, bool searchPosting) const;
    // Point and click (EditorPick.cpp).
    void BuildPickButtons(QToolBar *contentBar, QFormLayout *paging);
    void OpenCutForRow(int row, TCutMode mode, TPickStart pick);
    void ApplyCutAnswer(const TCutAnswer &answer);

    // Saves after warning about what keeps the rule from running; false when not saved (also
    // when a limit is refused).
    bool SaveRule();

    std::unique_ptr<TRuleStore> FStore;
    TRuleRecord FSavedRule;
    bool FPlaced = false;
    TEditorDialogs FDialogs;
    bool FOtherOpen = false;
};
