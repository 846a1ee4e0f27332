#pragma once

#include "Editor_SubBaseUnit.h"
#include "ElementRules.h"
#include "ProxySetting.h"
#include "ResultStore.h"
#include "ResumePlace.h"
#include "RunGuard.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QAction;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTimer;
class TChekThread;
class TDataTable;
class TDataTableModel;
class TPelMemoryDataSet;
class TRuleStore;
enum class TRunMarker;
class QSortFilterProxyModel;
class QAuthenticator;

// The window in which one collection rule runs: the automation form plus the rule's
// settings, the result grid, the run log, the fetched source, the associated-rule log,
// the run's buttons, status line and timers. The run itself is a chain of one-shot steps
// on the main thread (RunnerUnitRun.cpp); the extraction worker (TChekThread) reaches this
// window only through blocking calls to the main thread.
//
// The members below are the meeting points of the run window, the worker, the result files
// and the associated-rule pass: keep their names and meanings.
class TRunnerFrm : public TEditor_SubBaseFrm
{
    Q_OBJECT
public:
    explicit TRunnerFrm(QWidget *parent = nullptr);
    ~TRunnerFrm() override;

    // --- Components (TEditor_SubBaseFrm has RzToolbar1, btnStart, Panel1, Panel2, Splitter1,
    // edAddress, the address bar and the browser) ---
    QToolButton *btnStop;
    QToolButton *btnExeGl;
    QToolButton *RzToolButton1;      // "test", hidden
    QToolButton *btnExp;             // "导出"
    QToolButton *RzToolButton3;      // "清空"
    QLineEdit *Edit1;                // hidden
    QWidget *Panel4_Login;
    QToolButton *SpeedButton6;       // "登录"
    QToolButton *SpeedButton4;       // "已登录"
    QLabel *Panel_Hint;
    QTabWidget *RzPageControl1;
    QWidget *TabSheet1;              // "采集结果"
    QWidget *TabSheet2;              // "采集日志"
    QWidget *TabSheet3;              // "取到的源码"
    QWidget *TabSheet4;              // "关联规则采集日志"
    QPlainTextEdit *mmLog;
    QPlainTextEdit *mmSource;
    QWidget *Panel_GL_TOP;
    QSplitter *Splitter2;
    QWidget *Panel_GL_Bottom;
    QWidget *Pl_Info;
    QLabel *Label3;
    QLineEdit *edtKeyWord;
    QLabel *Label1;
    QLineEdit *edtWaint;
    QSpinBox *UpDown1;
    QLabel *Label2;
    QLabel *lblCount;
    QLabel *lblState;
    TDataTable *cdsMemo;             // the result table
    TDataTableModel *DataSource1;
    QTableView *DBGrid1;             // the result grid
    QMenu *PopupMenu1;
    QAction *r1;                     // "把该列“#”值设置为空"
    TTagTimer *Timer1_GetMemo;
    TTagTimer *Timer1_CheckEnd;
    TTagTimer *Timer1_GetMemo2;      // its Tag is the fetch-attempt counter c
    TTagTimer *Timer1_PageWaintTime;
    TTagTimer *Timer1_MainFrameWork;
    TTagTimer *Timer1_GetSource;
    QTimer *FStatusTimer;

    // --- Fields ---
    QString FGLValue;
    std::atomic<bool> FNeedTryWork{true};
    std::atomic<bool> FNeedGL{false};
    TChekThread *FChekThread = nullptr;
    QString FID;
    QString FURL;
    QString FSource_Tmp;
    TPelMemoryDataSet *mds = nullptr;
    TPelMemoryDataSet *mdsMemo = nullptr;
    bool FPAGE_NEEDGOPAGE = false;
    QString FPAGE_TYPE;
    QString FPAGE_GOPAGEBS;
    QString FMemo_Source;
    QString FMemo_ElementBS;
    QString FMEMO_FIRSTRECBS;
    QString FMEMO_WAINTTIME;
    QString FKey_LoginUserNameBS, FKey_LoginUserName;
    QString FKey_LoginPwdBS, FKey_LoginPwd;
    QString FKey_LoginPostBS;
    // The stored password cannot be read (TRuleRecord::LoginPwdUnreadable): it is never typed.
    bool FLoginPwdUnreadable = false;
    QStringList FGetSourceUrl;       // kept sorted
    bool FHadFilterRep = false;
    QPointer<TRunnerFrm> FGL_RunnerFrm;
    bool FisStarGetMemo_Ending = false;
    QString FTmp_KeyHtml;
    bool FIsMainForm = true;
    QDateTime FStartTime;
    // The window's Tag: its empty-page counter.
    int Tag = 0;
    // Where the hidden "test" button posts (a harmless local address).
    QString FTestPostAddress;

    // --- Collecting day after day: only new records, resuming, waiting for the page, proxy
    // and user agent (RunnerUnitOnlyNew.cpp, RunnerUnitResume.cpp, RunnerUnitWaitFor.cpp,
    // RunnerUnitProxy.cpp) ---
    QToolButton *btnResume;          // "从第N页继续", beside "开始" while a place is kept
    bool FOnlyNew = false;           // "只采集新记录"
    int FNewRecords = 0;             // new records of this run, while FOnlyNew
    QString FMemo_WaitFor;           // "等待出现"
    QString FMemo_WaitForMax;        // its bound in seconds, "最多等待"; empty for the default
    TRecordElements FRecordElements; // an element rule's record selector and span
    TProxySetting FProxy;            // the rule's proxy, or the one of the run
    QString FUserAgent;              // empty: the browser's own
    std::optional<TResumePlace> FResumePlace;
    // After a page pass while FOnlyNew: logs how many records were new and, when a paged run
    // found none, ends it ("no-new"). Answers whether the run ended.
    bool OnlyNewPagePass(int count, int filtered);
    // The run ended by one of its normal ends: there is nothing to resume.
    void RunEndedNormally();
    // A page pass went through every record of the page: it becomes the resume place.
    void KeepResumePlace(int count);
    // Whether the rule pages by a link or a button without logging in or searching first,
    // so that a saved page address is a place to go on from.
    bool CanResume() const;
    virtual void btnResumeClick();
    // Applies the user agent to the browser; the proxy belongs to the process (ApplyProcessProxy).
    void ApplyUserAgent();

    // --- What the other pieces of the program call ---
    void SetParam(const QString &ID, const QString &ACap, bool CreateGrid);
    void LoadRule(bool CreateGrid);
    void WriteLog(const QString &Text) override;
    // A log line that must not be read past: in red.
    void WriteWarning(const QString &Text);
    void SetLogLine(int Index, const QString &Text);
    // Appends an empty log line and answers its index (the worker's progress line).
    int AppendLogLine();
    void ShowIno();
    void HideBrowserPanel();
    void ShowBrowserPanel();

    // Run sequence
    void BeginRun(const QString &Address);
    void AppendSource(const QString &FrameUrl, const QString &Source);
    void ArmGetSourceTimer();
    void AutoLogin();
    void InputLogin();
    void TryStartGetMemo();
    void BeginGetMemo(const QString &Text);
    QString GetWaitSeconds();
    // An element rule's records are read from the live page first (ElementReader.h) and
    // their answer goes to the worker instead of the text.
    void HandToWorker(const QString &Text);
    void PassToWorker(const QString &Text);
    void GoNextPage();
    void StopRun();
    void GetOneElementSource(const QString &Key);

    // Result table and grid
    void BuildResultTable(bool WithGridColumns);
    // "F" + the ID of the content field mdsMemo stands on + Suffix.
    QString FieldColName(const QString &Suffix) const;

    // Results that last: data.dat and index.dat in data/<rule id>/.
    void LoadData();
    void SaveData();
    // After each record and each associated value: the record reaches data.dat within a second.
    void SaveStep();
    // At the end of every page pass: commit what is pending and write index.dat.
    void SavePagePass();
    // "导出" is enabled exactly while the result table has rows.
    void UpdateExportButton();
    // How LoadData opens the rule's results (garner-tool's --wait-lock and --on-damaged), and
    // how it found them.
    TResultStore::TOpenOptions FResultsOpenOptions;
    TResultStore::TOpenResult FResultsOpened;
    // The store that keeps data.dat in step with the table; none in an associated window.
    TResultStore *ResultStore() const { return FResultStore.get(); }

    // Associated rules
    void UpdateGLButton();
    // Starts the associated run window on RuleId with Value in its start address ("{VALUE}",
    // any letter case); the window is created and shown on the page "关联规则采集日志" at
    // first use and reused after (RunnerUnitAssociated.cpp).
    void StartGLRunner(const QString &RuleId, const QString &Value);
    // Gives the associated window back its log and browser panel (the main window closes).
    void GiveBackGLParts();

    // --- Runs that nobody watches (RunnerUnitGuard.cpp) ---
    // The run's limits, filled from the rule and open to change before "开始" (empty: none).
    QLabel *lblMaxPages;
    QLineEdit *edtMaxPages;
    QLabel *lblMaxRecords;
    QLineEdit *edtMaxRecords;
    // After "{hadGoNext}" in page mode: no main-frame load within its interval means the
    // page's script replaced the list in place.
    QTimer *Timer1_PageReplaced;
    // Rounds in a row in which the page yielded nothing that end a run; 0, the window's own,
    // retries until the user stops it.
    int FEmptyRetries = 0;
    TRunGuard FRunGuard;
    void BuildRunGuardParts();
    void ShowLimits(const QString &maxPages, const QString &maxRecords);
    // At the start of a run: the limits as the boxes hold them.
    void ResetRunGuard();
    // Ends the run for stop: its log line, then the stop routine (timers off, results kept).
    void EndRunBy(TRunStop stop);
    // The progress check found the page as it was: the run ends, told as a turn that stayed on
    // its page where the turn did.
    void EndRunOnUnchangedPage();
    // A round in which the page yielded nothing: the first of a streak of empty pages saves the
    // evidence; true when the rounds in a row reach FEmptyRetries and the run has ended by stop.
    bool EmptyRoundEndsRun(TRunStop stop = TRunStop::Empty);
    // A page whose first-record marker is not in its text: warned in red, and its evidence kept
    // the first time in a run. True when the page counts as one without a record (a run that
    // ends after empty rounds), false when the record loop takes the whole page as one record.
    bool MarkerMissingOnPage(const QString &marker);
    bool FMarkerMissingSeen = false;
    bool FStreakMarkerMissing = false;   // a round of the current empty streak lacked the marker
    // Saves the browser view (PNG) and the page's source (HTML) under the rule's result
    // folder, logs both files ("已保存现场：") and keeps the newest pieces; answers the files.
    QStringList SaveEvidence(const QString &reason);
    void WatchForPageReplacedInPlace();
    void Timer1_PageReplacedTimer();
    bool FMainFrameLoadSinceGoNext = false;
    // When set, a text about to go to the worker goes here first; true keeps it from the
    // worker (the rule's self-test reads the first page and extracts it itself).
    std::function<bool(const QString &)> OnHandOver;

    // --- Handlers ---
    void FormCreate() override;
    void FormDestroy() override;
    void FormShow() override;
    bool FormCloseQuery() override;
    virtual void FormClose();
    void FormResize();
    void btnGoClick() override;
    virtual void btnStartClick();
    virtual void btnStopClick();
    virtual void btnExeGlClick();
    virtual void btnExpClick();
    virtual void RzToolButton1Click();
    virtual void RzToolButton3Click();
    virtual void SpeedButton6Click();
    virtual void SpeedButton4Click();
    virtual void r1Click();
    void Timer1_PostSearchTimer() override;
    void Timer1_MainFrameWorkTimer();
    void Timer1_GetMemoTimer();
    void Timer1_GetMemo2Timer();
    void Timer1_PageWaintTimeTimer();
    void Timer1_GetSourceTimer();
    void Timer1_CheckEndTimer();

    // Automation-form overrides
    QString GetKeyWord() override;
    QPlainTextEdit *GetmmSource() override;
    void Call_Finished_Word(const QString &Key, const QString &BaseCallType, const QString &BaseCallFunName,
                            const QString &Data, const QString &messageText) override;
    void Jsdialog(TBrowserControl *browser, const QUrl &originUrl, TJsDialogType dialogType,
                  const QString &messageText, const QString &defaultPromptText, bool &suppressMessage,
                  bool &Cancel, bool &CancelDefaultEvent) override;
    void LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32 httpStatusCode) override;
    void LoadStart(TBrowserControl *browser, const TBrowserFrame *frame) override;
    bool JvInterpreterProgram1GetValue(const QString &Identifier, QList<TValue> &Args, TValue &Value) override;
    bool JvInterpreterProgram1SetValue(const QString &Identifier, const TValue &Value) override;

    // The one place that catches what escapes a handler, timer, alert or browser event of
    // this window: the error goes to the run log, and the run goes on where its timers allow.
    void RunGuarded(const std::function<void()> &step);
    void ApplicationEvents1Exception(const QString &Message);

protected:
    QString WindowClassName() const override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void BuildToolBar();
    void BuildMiddle();
    void BuildInfoPanel();
    void ConnectHandlers();
    void CreateResultGrid();
    void WaitForWorkerToEnd();
    QString LogLineText(const QString &Text) const;

    // Run chain helpers (RunnerUnitRun.cpp)
    void RequestFrameSource(TBrowserControl *browser, const TBrowserFrame &frame);
    // The text the content step hands over: FSource_Tmp, or the source view when that is empty.
    QString TextForWorker() const;
    // The page's source is asked for when its load ends and comes later: a content step that
    // finds the view still empty waits for that answer instead of handing over nothing.
    bool WaitForSourceAnswer();
    // Empties the source view; answers asked for before belong to a page left behind.
    void ClearSourceView();
    // Element source fetch: the answer carries the key it was asked for.
    void FindElementSource(const QString &Key, const QString &Source);

    // Pages that do not come (RunnerUnitLoad.cpp): a main-frame load that fails, does not end
    // within RunTimers::PageLoad, or a page turn that stays on the same page; each is logged
    // with its reason, and the run goes on as after an empty page.
    void BuildLoadGuard();
    void ArmLoadGuard();
    void StopLoadGuard();
    void LoadGuardTimer();
    void PageAnsweredAfterGuard();
    // Logs why the main frame's page failed; true when it failed.
    bool LogLoadFailure(TBrowserControl *browser);
    // At a retry: loads again the page whose load failed last (logged as "第N次重新加载：");
    // false when the page shown did load.
    bool ReloadFailedPage();
    // The address box follows the main frame's page during a run; the records' page stamps
    // and the log name the page they come from.
    void ShowPageAddress(TBrowserControl *browser);
    void VisitStartAddress();
    QString FFailedAddress;
    int FReloads = 0;
    // A page turn that changed only the address's fragment and loaded no page.
    bool TurnStayedOnPage() const;
    // The page wait of ms must not be cut short by the watchdog.
    void KeepWatchdogPast(int ms);

    // Alert markers (RunnerUnitMarkers.cpp)
    void HandleRunMarker(const QString &messageText, bool &suppressMessage);
    void ReplyToCall(TRunMarker marker, const QString &name, const QString &expected, const QString &messageText);
    void ShowLoginPanel();
    void crmBeforePopup(TBrowserControl *browser, const QUrl &targetUrl) override;
    // The page's process ended during a run (RunnerUnitRenderer.cpp): the page is loaded again
    // once and the run goes on; a second end in the same run ends it.
    void crmRendererGone(TBrowserControl *browser, const QString &reason) override;
    int FRendererReloads = 0;

    // Grid (RunnerUnitGrid.cpp)
    void ApplyGridColumns();
    void GridTitleClicked(int column);
    void ClearGridSort();

    // index.dat: the page reached and the given page source.
    void WritePageIndexFile(const QString &source);

    // Resuming (RunnerUnitResume.cpp)
    void LoadResumePlace();
    void BuildResumeButton();
    void UpdateResumeButton();
    void ForgetEmptiedPlace();
    QAction *FResumeAction = nullptr;
    // The main frame's load end of a resumed run's first page: goes on to the next page, or
    // starts from the start address when the page is gone. False when no resume is pending.
    bool ResumeAtLoadEnd(TBrowserControl *browser, int httpStatusCode);
    std::optional<TResumePlace> FResuming;

    // Waiting for the page (RunnerUnitWaitFor.cpp)
    // Starts waiting for FMemo_WaitFor instead of the fixed pauses; false when there is none.
    bool StartWaitFor();
    // The waiting time ended while waiting for FMemo_WaitFor: the content step starts now.
    bool WaitForTimedOut();
    void PollWaitFor();
    void WaitForFound(bool found);
    QTimer *FWaitForPoll = nullptr;
    bool FWaitForActive = false;
    // Counts the waits; an answer of the page to an older wait is dropped.
    int FWaitForGeneration = 0;

    // Proxy (RunnerUnitProxy.cpp)
    void ConnectProxyEvents();
    void ProxyAuthenticationRequired(const QUrl &requestUrl, QAuthenticator *authenticator, const QString &proxyHost);
    // A main-frame load the proxy failed ends the run ("proxy"); false for any other load.
    bool EndRunOnProxyFailure(TBrowserControl *browser);
    bool FProxyAuthAnswered = false;

    std::unique_ptr<TResultStore> FResultStore;
    std::unique_ptr<TRuleStore> FRuleStore;
    QAction *FTestAction = nullptr;
    QAction *FExeGlAction = nullptr;
    QAction *FEdit1Action = nullptr;
    QAction *FLoginPanelAction = nullptr;
    // The grid shows the table through this: a title click sorts the view, never the table.
    QSortFilterProxyModel *FGridOrder = nullptr;
    // Counts the emptyings of the source view; a source answer asked for under an older count
    // is dropped.
    int FSourceGeneration = 0;
    // Source answers of the current count not come yet, and whether the content step waits
    // for them.
    int FSourcePending = 0;
    bool FHandWhenSourceCame = false;
    // RunnerUnitLoad.cpp: the load guard, the wait for the page's answer to it (counted, so a
    // late answer to an older question is dropped), and the page turn in progress.
    QTimer *FLoadGuard = nullptr;
    QTimer *FAnswerWait = nullptr;
    int FAnswerGeneration = 0;
    QString FTurnFromAddress;
    bool FTurnReported = false;
};

// Said in the run window and by garner-tool when a login rule's stored password cannot be read.
inline const QString LoginPasswordUnreadableText = QStringLiteral("登录密码无法读取，请在规则中重新输入");

// Every run interval (timers, waits) passes through here: interval × the run-interval scale.
// The scale is 1 in the product; only tests set it (GARNER_RUN_INTERVAL_SCALE or SetRunIntervalScale).
int RunInterval(int milliseconds);
void SetRunIntervalScale(double scale);
double RunIntervalScale();

// The proxy of every browser of this process, through Qt Network's application proxy, which
// the engine follows (RunnerUnitProxy.cpp).
void ApplyProcessProxy(const TProxySetting &proxy);
