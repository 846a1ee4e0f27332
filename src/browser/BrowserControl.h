#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWebEngineProfile;

// A frame of a page as the events and GetSource see it. The engine of this Qt version has
// no frame objects, so a frame is its id ("main" for the main frame, otherwise an id made
// by the frame's injected reporter for each document) and the address it had.
struct TBrowserFrame
{
    QString Id;
    QString Url;
    bool Main = false;

    bool IsMain() const { return Main; }
    const QString &GetUrl() const { return Url; }
};
Q_DECLARE_METATYPE(TBrowserFrame)

enum class TJsDialogType { Alert, Confirm, Prompt };

// Why the main frame's last page did not load: an HTTP error status (HttpStatus, 400 and up)
// or a network error (no HTTP status: refused, closed, name not found ...).
struct TLoadFailure
{
    int HttpStatus = 0;
    QString Reason;   // "404 Not Found", "net::ERR_CONNECTION_REFUSED"
    int NetError = 0; // the engine's network error code when the load failed before any answer
};

// One JavaScript dialog. A handler sets SuppressMessage for an alert it recognises (the
// page never shows it and its script goes on at once); Handled means the handler has
// answered the dialog itself. Neither set: the normal dialog is shown.
struct TJsDialogEvent
{
    QUrl OriginUrl;
    TJsDialogType DialogType = TJsDialogType::Alert;
    QString MessageText;
    QString DefaultPromptText;
    bool SuppressMessage = false;
    bool Handled = false;
    // The frame that raised it has another origin than the main frame (a frame of another
    // site, a sandboxed or "data:" frame): its text speaks for that frame, never for the
    // page Garner drives, so no marker in it counts.
    bool ForeignOrigin = false;
    // The alert came from one of Garner's own scripts (TBrowserControl::RunOwnScript,
    // RunUserCode); the token that told so is no longer in MessageText. Any other alert is
    // the page's own, whatever marker it holds.
    bool Trusted = false;
    // Confirm and prompt answers when SuppressMessage or Handled is set.
    bool Accepted = false;
    QString PromptResult;
};

// The page's context menu while it is being built (before-context-menu event).
class TContextMenuModel
{
public:
    TContextMenuModel(QMenu *menu, QWebEnginePage *page);

    int Count() const;
    QString LabelAt(int index) const;
    void SetLabelAt(int index, const QString &text);
    // Relabels the item of one of the page's own actions; false when the menu lacks it.
    bool SetLabelOf(QWebEnginePage::WebAction action, const QString &text);
    void AddSeparator();
    void AddItem(int commandId, const QString &text);
    QMenu *Menu() const { return FMenu; }

    static constexpr const char *CommandProperty = "garnerCommandId";

private:
    QMenu *FMenu;
    QWebEnginePage *FPage;
};

// All page policy: alerts and their handler, popups that never open, the guard of local
// content (LocalRequestGuard.h), and the channel through which the injected frame reporter
// speaks.
class TBrowserPage : public QWebEnginePage
{
    Q_OBJECT
public:
    TBrowserPage(QWebEngineProfile *profile, QObject *parent);

    const QString &ReporterToken() const { return FToken; }
    // What Garner's own scripts put in front of their alerts; the page never sees it.
    const QString &AlertToken() const { return FAlertToken; }

signals:
    void JsDialog(TJsDialogEvent &event);
    void FrameLoadStart(const TBrowserFrame &frame);
    void FrameLoadEnd(const TBrowserFrame &frame, const QString &markup);
    void PopupRequested(const QUrl &targetUrl);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &msg) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &msg, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    TJsDialogEvent RaiseDialog(TJsDialogType type, const QUrl &origin, const QString &msg,
                               const QString &defaultValue);

    QString FToken;
    QString FAlertToken;
};

// The embedded browser of every automation window: our QWebEngineView with the events and
// operations the windows drive it by. Everything is delivered on the main thread, and a
// source callback only ever reaches a window that still exists. Its operations are for the
// main thread too (MainThread.h).
class TBrowserControl : public QWebEngineView
{
    Q_OBJECT
public:
    // Created inside parentPanel. The profile defaults to the program's one profile.
    explicit TBrowserControl(QWidget *parentPanel, QWebEngineProfile *profile = nullptr);
    ~TBrowserControl() override;

    // A process-wide number for this browser; events carry the browser they come from,
    // so a window can tell its current browser from one it has replaced.
    int GetIdentifier() const { return FIdentifier; }
    TBrowserPage *BrowserPage() const { return FPage; }
    TBrowserFrame MainFrame() const;

    // Navigation of the main frame; the text is taken as a user types it into an address bar.
    void Load(const QString &address);
    void GoBack();
    void GoForward();

    // Runs code in the main frame's own world and returns at once; the script reports back
    // only through alerts.
    void ExecuteJavaScript(const QString &code);
    // Runs one of Garner's page scripts in a world of its own beside the page's (it sees the
    // page's elements, never the page's variables or its replaced functions); its alerts
    // arrive Trusted.
    void RunOwnScript(const QString &code);
    // Runs code in the main frame's own world, as ExecuteJavaScript, but the alerts that code
    // itself raises arrive Trusted (TokenAlertBlock).
    void RunUserCode(const QString &code);
    // True once for a popup within ms after RunOwnScript or RunUserCode and before the main
    // frame started another page: a click of Garner's own on a link that opens a new window
    // opens one; the page's further ones, and any the next page asks for, are its own.
    bool TakePopupAfterOwnScript(int ms);
    // Calls answered once the page's process runs a script again: a page stuck in a script
    // of its own never answers. Only while context exists.
    void AskResponsive(QObject *context, std::function<void()> answered);

    // The main frame's last page failed to load (cleared when the next one starts), and
    // whether a main-frame page is loading now.
    const std::optional<TLoadFailure> &MainFrameLoadFailure() const { return FLoadFailure; }
    bool MainFrameLoading() const { return FLoading; }
    // Stops the main frame's load; when one was in progress, it ends as failed.
    void StopLoading();

    // The frame's whole markup, delivered later on the main thread, and only while context
    // exists. A sub-frame answers with the markup it reported at its load end.
    using TSourceCallback = std::function<void(const QString &source)>;
    void GetSource(const TBrowserFrame &frame, QObject *context, TSourceCallback callback);

    // Developer tools in host, inspecting the element at the point of the last context menu
    // (inspectAt is that point; the engine inspects only where a context menu was opened).
    void ShowDevTools(QWebEngineView *host, const QPoint &inspectAt);
    void CloseDevTools();
    bool DevToolsShown() const;

signals:
    void LoadStart(TBrowserControl *browser, const TBrowserFrame &frame);
    void LoadEnd(TBrowserControl *browser, const TBrowserFrame &frame, int httpStatusCode);
    void JsDialog(TBrowserControl *browser, TJsDialogEvent &event);
    // A page asked for a new window; none is ever opened.
    void BeforePopup(TBrowserControl *browser, const QUrl &targetUrl);
    // The page's process ended (killed, crashed, out of memory): the view shows nothing any
    // more and no script of the page answers. reason says how, in the words of the log.
    void RendererGone(TBrowserControl *browser, const QString &reason);
    void BeforeContextMenu(TBrowserControl *browser, TContextMenuModel &model);
    void ContextMenuCommand(TBrowserControl *browser, int commandId, const QPoint &point);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void OnLoadingChanged(const QWebEngineLoadingInfo &info);
    void EndLoadWithRefusedDownload();

    int FIdentifier;
    TBrowserPage *FPage;
    // Markup each sub-frame reported at its load end, by frame id; emptied when the main
    // frame starts a new page.
    QHash<QString, QString> FFrameSources;
    std::optional<TLoadFailure> FLoadFailure;
    // A download the page's last navigation turned into; it ends that load as failed.
    std::optional<TLoadFailure> FRefusedDownload;
    bool FLoading = false;
    bool FStopped = false;           // StopLoading ended the load in progress
    QElapsedTimer FSinceOwnScript;   // invalid once a popup was taken after it
    // Cleared first thing in the destructor: the engine answers pending source requests
    // while it goes down, and those answers must not reach a window any more.
    std::shared_ptr<bool> FAlive;
};
