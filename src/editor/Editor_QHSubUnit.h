#pragma once

#include "EditorDialogText.h"
#include "EditorDialogs.h"
#include "Editor_SubBaseUnit.h"

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTimer;
class TPageTree;
class TPickProposer;
struct TRecordPreview;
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

    // --- Point and click ---
    // The rule around the edited field (its marker, its content-field list and the row
    // being edited), which the marker box and the preview start from.
    void SetRuleContext(const QString &Marker, const QString &Fields, int FieldRow);
    // Where the rule reads its records (its source mode and element identifier): the preview
    // cuts that text, as a run does.
    void SetRuleSource(const QString &MemoSource, const QString &ElementKey);
    // What to do on its own each time the page has loaded: pick mode for a field or for
    // the next-page link, or detecting the list.
    void SetPickStart(TPickStart Start);
    // What the status line and the identifier box's caption call the identifier a pick proposes.
    void SetIdentifierName(const QString &Name);
    // What OK gives back besides RetResult.
    QString RetMarker;
    QList<TProposedField> RetFields;
    QString RetNextPage;
    // Set when a proposed marker came with where it holds (see TCutAnswer).
    QString RetMemoSource;
    QString RetElementKey;

    QToolButton *btnPick;     // "点选"
    QToolButton *btnDetect;   // "自动识别"
    QLabel *lblMarker;
    QLineEdit *edtMarker;
    QComboBox *cbbValueKind;  // the value a picked link or image gives: text, address, image address
    QLabel *lblPreview;
    QTableWidget *tblPreview;

    // btnStart of the automation form is this dialog's "确定".
    QToolButton *btnClear;
    QToolButton *btnCode;
    QAction *FCodeAction; // the tool bar's handle on btnCode, which shows and hides it
    QAction *FPickAction;
    QAction *FDetectAction;
    QTabWidget *PageControl1;
    QLabel *lblStart;
    QLabel *lblEnd;
    QPlainTextEdit *edtStart;
    QPlainTextEdit *edtEnd;
    QLabel *lblOneElement;    // says what edtOneElement holds
    QPlainTextEdit *edtOneElement;

    enum TQHPage { PageCut = 0, PageOneElement = 1, PageOther = 2 };

    void btnStartClick();
    void btnClearClick();
    void btnCodeClick();
    void btnPickClick();
    void btnDetectClick();

    void Jsdialog(TBrowserControl *browser, const QUrl &originUrl, TJsDialogType dialogType,
                  const QString &messageText, const QString &defaultPromptText, bool &suppressMessage,
                  bool &Cancel, bool &CancelDefaultEvent) override;
    void LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32 httpStatusCode) override;

protected:
    void ArrangeSplitters() override;
    // The cut, pick, element and code windows are laid out differently: each keeps its own
    // division of the window.
    QString PlacementName() const override;
    // Escape cancels the dialog, as closing it does; in pick mode it belongs to the page.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void BuildPickControls(QWidget *cutPage, QBoxLayout *edits, QBoxLayout *row);
    // Reads the page's current source, then runs then on it.
    void WithSource(std::function<void()> then);
    void SetSource(const QString &source);
    void Picked(const QString &message);
    void ProposeField();
    // Takes a proposal's marker and where it holds into the marker box and the preview.
    void TakeProposedMarker(const QString &marker, const QString &elementKey, int members);
    void ProposeNextPage(int node);
    void ShowDetected();
    void ShowStatus(const QString &text);
    void ShowElementCaption();
    // The preview (Editor_QHSubPreview.cpp).
    void BuildPreview();
    void SchedulePreview();
    QString PreviewFields() const;
    void RefreshPreview();
    void ShowPreview(const TRecordPreview &preview);

    QString FIdentifierName = QStringLiteral("元素标识");
    TPickStart FPickStart = TPickStart::None;
    TPickStart FPicking = TPickStart::None;  // what the page's pick mode is for
    QString FRuleMarker;
    QString FFields;
    int FFieldRow = 0;
    QString FSource;
    std::unique_ptr<TPageTree> FTree;
    std::unique_ptr<TPickProposer> FProposer;
    int FPickedNode = -1;
    bool FMarkerProposed = false;  // the marker box holds a proposal, not the rule's own marker
    QString FMemoSource;           // where the records are read: the rule's, or a proposal's
    QString FElementKey;
    bool FSourceProposed = false;
    int FListMembers = 0;          // entries of the list a proposal was made for; 0: unknown
    QTimer *FPreviewTimer = nullptr;
    // The newest preview asked for; a preview computed for an older one is dropped.
    std::shared_ptr<std::atomic<int>> FPreviewLatest = std::make_shared<std::atomic<int>>(0);
};
