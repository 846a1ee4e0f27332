#pragma once

#include "BaseUnit.h"
#include "BrowserControl.h"
#include "ScriptHostNames.h"
#include "ScriptRunner.h"
#include "TagTimer.h"

#include <QDialog>
#include <QPoint>
#include <QVariant>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWebEngineView;

// The window that drives one embedded browser by page scripts: the run window and the
// cut dialog derive from it. It visits addresses, types the keyword and
// clicks the search button after a page has loaded, runs user page code, hears the
// scripts' alerts and hands every alert on to Jsdialog, which derived windows extend. An
// alert from a frame of another origin than the main frame's is neither read for markers
// nor handed on: it is shown as a plain alert. An alert the page raised itself (not one of
// Garner's own scripts, TJsDialogEvent::Trusted) is handed on, but no marker in it counts.
// It owns the script interpreter its scripts run on and answers the browser's host names.
class TEditor_SubBaseFrm : public QDialog, public TBaseFrm, public TBaseScriptHost
{
    Q_OBJECT
public:
    explicit TEditor_SubBaseFrm(QWidget *parent = nullptr);
    ~TEditor_SubBaseFrm() override;

    // Command id of the context menu's "查找元素" (find element).
    static constexpr int FindElementCommand = 7241221;

    // --- Components ---
    QToolBar *RzToolbar1;
    QToolButton *btnStart;
    QWidget *Panel1;
    QSplitter *Splitter1;
    QWidget *Panel2;
    QWidget *Panel3;
    QToolButton *SpeedButton1;
    QToolButton *SpeedButton2;
    QToolButton *btnGo;
    QToolButton *SpeedButton3;
    QToolButton *SpeedButton5;
    QLineEdit *edAddress;
    QToolButton *btnDevTools; // shows and hides the developer tools, as F12 does
    QSplitter *Splitter;
    QWidget *DevTools;
    QWebEngineView *ChromiumDevTools1;
    QStatusBar *StatusBar;
    TTagTimer *Timer1_Oenscript;
    TTagTimer *Timer1_PostSearch;

    // --- Fields ---
    QPoint FmousePoint;
    QString FTmp_ClickOneEmementHtml;
    QString FGetElememntSource;
    QString FGetElememntSource_Cur;
    TBrowserControl *crm = nullptr;
    // FRunPas_Pro_Result comes with the script host base.
    bool FIsKEY_LOGIN = false;
    bool FHadLogin = false;
    bool FHadClickLoginPostBtn = false;
    bool FIsKEY_NEEDKEY = false;
    bool FHadSearch = false;
    bool FStartDoing = false;
    qint32 FPage_Index = 0;
    bool FNeedPostSearch = true;
    bool FNeedAutoOpenDevWindow = false;
    QString FKeyWord;
    QString FKey_BS;
    QString FKey_Button;
    std::unique_ptr<TScriptRunner> JvInterpreterProgram1;

    // --- Virtual operations, in their order (AddOthLanguage comes from TBaseFrm) ---
    virtual QString GetKeyWord();
    void WriteLog(const QString &Text) override;
    virtual void Call_Finished_Word(const QString &Key, const QString &BaseCallType, const QString &BaseCallFunName,
                                    const QString &Data, const QString &messageText);
    virtual void Jsdialog(TBrowserControl *browser, const QUrl &originUrl, TJsDialogType dialogType,
                          const QString &messageText, const QString &defaultPromptText, bool &suppressMessage,
                          bool &Cancel, bool &CancelDefaultEvent);
    virtual void LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32 httpStatusCode);
    virtual void LoadStart(TBrowserControl *browser, const TBrowserFrame *frame);
    virtual bool JvInterpreterProgram1GetValue(const QString &Identifier, QList<TValue> &Args, TValue &Value);
    virtual bool JvInterpreterProgram1SetValue(const QString &Identifier, const TValue &Value);
    virtual void SetParam(const QString &S, const QString &URL);
    virtual QPlainTextEdit *GetmmSource();

    // --- Operations ---
    // Main-frame test: b is this window's current browser and f is absent or the main frame.
    bool IsMain(TBrowserControl *b, const TBrowserFrame *f) const;
    void ExecuteJScript(const QString &S);
    void SetOneInputValue(const QString &Key, const QString &Value, const QString &Suffix);
    void SearchPost(const QString &Key);
    void ClickOneElement(const QString &Key, const QString &DoneMarker, const QString &FailMarker);
    void InputKeyWord();
    void WaitSeconds(double Seconds);
    // Rounds of WaitSeconds: { process messages; sleep 10 ms } until the zero-based round
    // counter reaches Seconds x 100, so 1 s is 101 rounds and 1.5 s is 151.
    static int WaitRounds(double Seconds);
    void CreateBrowser();
    void OpenDevWindow(const QPoint &Point);
    void CloseDevWindow();
    void ToggleDevWindow();
    // The height of the page in the browser (0 while the browser is hidden).
    int PageHeight() const;
    void ShowFormatMessage(const QString &Pattern, const QList<QVariant> &Args);

    // --- Handlers ---
    void FormCreate() override;
    void FormDestroy() override;
    virtual void FormShow();
    virtual bool FormCloseQuery();
    virtual void btnGoClick();
    virtual void SpeedButton1Click();
    virtual void SpeedButton2Click();
    virtual void SpeedButton3Click();
    virtual void edAddressKeyPress();
    virtual void Timer1_OenscriptTimer();
    virtual void Timer1_PostSearchTimer();

    // The address the hidden SpeedButton3 loads.
    static QString DefaultAddress() { return QStringLiteral("about:blank"); }

    // TScriptHost: the interpreter's callbacks reach the virtual operations above.
    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override;
    bool SetValue(const QString &name, const TValue &value) override;

protected:
    // Browser events, connected by CreateBrowser.
    virtual void crmLoadStart(TBrowserControl *browser, const TBrowserFrame &frame);
    virtual void crmLoadEnd(TBrowserControl *browser, const TBrowserFrame &frame, int httpStatusCode);
    virtual void crmJsdialog(TBrowserControl *browser, TJsDialogEvent &event);
    virtual void crmBeforePopup(TBrowserControl *browser, const QUrl &targetUrl);
    virtual void crmRendererGone(TBrowserControl *browser, const QString &reason);
    virtual void crmBeforeContextMenu(TBrowserControl *browser, TContextMenuModel &model);
    virtual void crmContextMenuCommand(TBrowserControl *browser, int commandId, const QPoint &point);

    // While Jsdialog runs: the alert came from Garner's own scripts, so its markers count.
    bool JsDialogTrusted() const { return FJsDialogTrusted; }

    QString WindowClassName() const override;
    // The first show puts the window where the user left it (or at a size that shows the
    // page) and divides its splitters; hiding remembers both.
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // Divides the splitters of a window that has no stored division; here: as built.
    virtual void ArrangeSplitters();
    // The name the splitters' division is kept under (Settings.ini): the form's name.
    virtual QString PlacementName() const;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool FPlaced = false;
    // The form's own markers; true when the alert is to be suppressed.
    bool HandleFormMarkers(const QString &message);
    void HandleCallMessage(const QString &message);
    void WriteGetInfoPage(const QString &message);

    bool FJsDialogTrusted = false;
};
