/*
 * Wraps the web engine's page and view so that automation windows see alerts, frame loads, popups,
 * downloads and context menus as their own events. TBrowserPage injects a frame reporter that
 * speaks through console messages prefixed with a random token. It also marks alerts that carry
 * its second token as Trusted and lets handlers answer dialogs by changing the event they are
 * given. TBrowserControl relays those page signals with itself attached and tracks the main
 * frame's load state, failure, refused download and the sub-frame markup that GetSource serves.
 * Asynchronous answers reach callers only while both the control's FAlive flag and the caller's
 * context object still hold.
 */
#include "BrowserControl.h"

#include "BrowserEnvironment.h"
#include "LocalRequestGuard.h"
#include "MainThread.h"
#include "MessageSeam.h"
#include "PagePolicy.h"
#include "PageScripts.h"

#include <QAction>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <QWebEngineDownloadRequest>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Maps the engine's termination status to a word for the log and appends the exit code. A crash
// with code 5 gives the crash word followed by the code in full-width parentheses.
QString RendererGoneText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode)
{
    QString how;
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus: how = u"正常退出"_s; break;
    case QWebEnginePage::AbnormalTerminationStatus: how = u"异常退出"_s; break;
    case QWebEnginePage::CrashedTerminationStatus: how = u"崩溃"_s; break;
    case QWebEnginePage::KilledTerminationStatus: how = u"被终止"_s; break;
    }
    return how + u"（退出码 %1）"_s.arg(exitCode);
}

const QString MainFrameId = u"main"_s;

// The atomic is pre-incremented, so identifiers start at 1 and no two controls in the process
// share one, whichever thread creates them.
int NextBrowserIdentifier()
{
    static std::atomic<int> counter{0};
    return ++counter;
}

// A page left for another before it loaded (the next visit, a download) failed nothing.
constexpr int AbortedNavigation = -3;

// The engine's texts for an error may be pieces of its error page's markup ("找不到与以下网址对应
// 的网页：<strong jscontent="failedUrl"></strong>"): a log line gets their words, and the
// address is told beside them anyway.
QString ErrorPhrase(const QString &text)
{
    // The regular expression is compiled once. It removes every tag but keeps the text between
    // tags, and simplified() then joins the remaining words with single spaces.
    static const QRegularExpression Markup(u"<[^>]*>"_s);
    QString phrase = QString(text).remove(Markup).simplified();
    // Drops the colons that stood before a removed tag. "…网页：<strong …></strong>" loses the tag,
    // then the trailing full-width colon, leaving only the words.
    while (phrase.endsWith(u'：') || phrase.endsWith(u':'))
        phrase.chop(1);
    return phrase.trimmed();
}

std::optional<TLoadFailure> LoadFailureOf(const QWebEngineLoadingInfo &info)
{
    // An HTTP status of 400 or more fails whatever the load status. For example, 404 with the text
    // "Not Found" becomes Reason "404 Not Found", and NetError stays 0.
    const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
    if (http && info.errorCode() >= 400) {
        const QString phrase = ErrorPhrase(info.errorString());
        return TLoadFailure{info.errorCode(), QString::number(info.errorCode()) + (phrase.isEmpty() ? QString() : u' ' + phrase)};
    }
    // Apart from that case, only a failed load outside the HTTP domain counts, and an aborted
    // navigation does not. When the engine gives no readable text, the reason falls back to
    // "error" and the code, e.g. "error -2".
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || http || info.errorCode() == AbortedNavigation)
        return std::nullopt;
    const QString reason = ErrorPhrase(info.errorString());
    return TLoadFailure{0, reason.isEmpty() ? u"error %1"_s.arg(info.errorCode()) : reason, info.errorCode()};
}

// A run collects pages, never files: what a link to a file was, for the log.
TLoadFailure RefusedDownloadOf(const QWebEngineDownloadRequest &download)
{
    // totalBytes is negative when the size is unknown, and then only the MIME type is told.
    // Otherwise the size is given in MB with one decimal, so 3,145,728 bytes gives "3.0 MB".
    QString what = download.mimeType();
    if (download.totalBytes() >= 0)
        what += u"，"_s + QString::number(download.totalBytes() / 1048576.0, 'f', 1) + u" MB"_s;
    return TLoadFailure{0, u"链接指向下载文件（"_s + what + u"），不下载："_s + download.url().toString().left(200)};
}

} // namespace

// ---------------------------------------------------------------- TContextMenuModel

TContextMenuModel::TContextMenuModel(QMenu *menu, QWebEnginePage *page)
    : FMenu(menu), FPage(page)
{
}

int TContextMenuModel::Count() const
{
    // Separators are QActions too, so they are counted and indexed like items.
    return int(FMenu->actions().size());
}

QString TContextMenuModel::LabelAt(int index) const
{
    const QList<QAction *> actions = FMenu->actions();
    // An index out of range gives an empty label rather than failing.
    return index >= 0 && index < actions.size() ? actions[index]->text() : QString();
}

void TContextMenuModel::SetLabelAt(int index, const QString &text)
{
    // Separators are never relabelled, even when the index points at one.
    const QList<QAction *> actions = FMenu->actions();
    if (index >= 0 && index < actions.size() && !actions[index]->isSeparator())
        actions[index]->setText(text);
}

bool TContextMenuModel::SetLabelOf(QWebEnginePage::WebAction action, const QString &text)
{
    // The page's action counts only when that very QAction object sits in this menu. setText then
    // changes the page's own action, not a copy.
    QAction *pageAction = FPage->action(action);
    if (!pageAction || !FMenu->actions().contains(pageAction))
        return false;
    pageAction->setText(text);
    return true;
}

void TContextMenuModel::AddSeparator()
{
    FMenu->addSeparator();
}

void TContextMenuModel::AddItem(int commandId, const QString &text)
{
    QAction *item = FMenu->addAction(text);
    // The command id is kept as a dynamic property; contextMenuEvent reads it back to tell added
    // items from the engine's.
    item->setProperty(CommandProperty, commandId);
}

// ---------------------------------------------------------------- TBrowserPage

TBrowserPage::TBrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent),
      FToken(QUuid::createUuid().toString(QUuid::Id128)),
      FAlertToken(u"{garner-"_s + QUuid::createUuid().toString(QUuid::Id128) + u'}')
{
    // The reporter runs at document creation in the application world of every frame. Each
    // document, sub-frames included, can then report its start and end through console messages
    // prefixed with FToken.
    QWebEngineScript reporter;
    reporter.setName(u"garner-frame-reporter"_s);
    reporter.setSourceCode(FrameReporterScript(FToken));
    reporter.setInjectionPoint(QWebEngineScript::DocumentCreation);
    reporter.setWorldId(QWebEngineScript::ApplicationWorld);
    reporter.setRunsOnSubFrames(true);
    scripts().insert(reporter);
    // Every request this page makes passes the local-content guard.
    setUrlRequestInterceptor(new TLocalRequestGuard(this));

    // The request is neither accepted nor opened. Only its address goes on, and createWindow
    // returning null leaves the popup unopened.
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest &request) { emit PopupRequested(request.requestedUrl()); });
}

TJsDialogEvent TBrowserPage::RaiseDialog(TJsDialogType type, const QUrl &origin, const QString &msg,
                                         const QString &defaultValue)
{
    // Handlers receive the event by reference and answer through its flags. The returned copy
    // carries their changes back to the dialog override that asked.
    TJsDialogEvent event;
    event.OriginUrl = origin;
    event.DialogType = type;
    event.MessageText = msg;
    event.DefaultPromptText = defaultValue;
    // The origin is compared with the main frame's current address, so a sub-frame of another site
    // is marked foreign.
    event.ForeignOrigin = !IsSameOriginAsMainFrame(origin, url());
    // Only a message that begins with the alert token is trusted. The token is cut off, so
    // handlers see just the script's own text.
    if (msg.startsWith(FAlertToken)) {
        event.Trusted = true;
        event.MessageText = msg.mid(FAlertToken.size());
    }
    emit JsDialog(event);
    return event;
}

void TBrowserPage::javaScriptAlert(const QUrl &securityOrigin, const QString &msg)
{
    const TJsDialogEvent event = RaiseDialog(TJsDialogType::Alert, securityOrigin, msg, QString());
    if (event.SuppressMessage || event.Handled)
        return;
    // The normal alert, through the message seam so that tests can answer it.
    ShowMessageThroughSeam(TMsgKind::Info, u"JavaScript Alert - "_s + securityOrigin.toString(), event.MessageText);
}

bool TBrowserPage::javaScriptConfirm(const QUrl &securityOrigin, const QString &msg)
{
    const TJsDialogEvent event = RaiseDialog(TJsDialogType::Confirm, securityOrigin, msg, QString());
    // A confirm that is not shown returns true only when a handler both handled and accepted it; a
    // suppressed one is refused.
    if (event.SuppressMessage || event.Handled)
        return event.Handled && event.Accepted;
    return ShowMessageThroughSeam(TMsgKind::YesNo, u"JavaScript Confirm - "_s + securityOrigin.toString(),
                                  event.MessageText)
        == TMsgAnswer::Yes;
}

bool TBrowserPage::javaScriptPrompt(const QUrl &securityOrigin, const QString &msg,
                                    const QString &defaultValue, QString *result)
{
    const TJsDialogEvent event = RaiseDialog(TJsDialogType::Prompt, securityOrigin, msg, defaultValue);
    // A suppressed prompt counts as cancelled and leaves result untouched.
    if (event.SuppressMessage)
        return false;
    if (event.Handled) {
        if (result)
            *result = event.PromptResult;
        return event.Accepted;
    }
    // Nobody may be there to answer the engine's own modal box (a run without a display), and
    // waiting for it would stop everything: the page gets the empty answer at once.
    if (result)
        result->clear();
    return true;
}

void TBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                            int lineNumber, const QString &sourceID)
{
    // Console messages without the reporter token get the engine's default handling.
    if (!message.startsWith(FToken)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
        return;
    }
    // Invalid JSON yields an empty object and therefore an empty frame id, so the report is
    // dropped.
    const QJsonObject report = QJsonDocument::fromJson(QStringView(message).mid(FToken.size()).toUtf8()).object();
    TBrowserFrame frame;
    frame.Id = report.value(u"frame"_s).toString();
    frame.Url = report.value(u"url"_s).toString();
    if (frame.Id.isEmpty())
        return;
    const QString kind = report.value(u"kind"_s).toString();
    // Kinds other than "start" and "end" are ignored.
    if (kind == u"start")
        emit FrameLoadStart(frame);
    else if (kind == u"end")
        emit FrameLoadEnd(frame, report.value(u"html"_s).toString());
}

QWebEnginePage *TBrowserPage::createWindow(WebWindowType)
{
    // Popups open nowhere: PopupRequested has told the control where the page wanted to go.
    return nullptr;
}

// ---------------------------------------------------------------- TBrowserControl

TBrowserControl::TBrowserControl(QWidget *parentPanel, QWebEngineProfile *profile)
    : QWebEngineView(parentPanel),
      FIdentifier(NextBrowserIdentifier()),
      FPage(new TBrowserPage(profile ? profile : BrowserProfile(), this)),
      FAlive(std::make_shared<bool>(true))
{
    setPage(FPage);
    // Only a panel without a layout gets one. If the panel already has a layout, the caller places
    // the control.
    if (parentPanel && !parentPanel->layout()) {
        auto *layout = new QVBoxLayout(parentPanel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(this);
    }
    connect(FPage, &QWebEnginePage::loadingChanged, this, &TBrowserControl::OnLoadingChanged);
    connect(FPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                emit RendererGone(this, RendererGoneText(status, exitCode));
            });
    // The profile can serve other pages, so their downloads are left to them.
    connect(FPage->profile(), &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *download) {
        if (download->page() != FPage)
            return;
        // The download is cancelled at once. If loading has already ended, no load end follows, so
        // one is emitted here. Otherwise OnLoadingChanged picks up FRefusedDownload when the load
        // finishes.
        download->cancel();
        FRefusedDownload = RefusedDownloadOf(*download);
        if (!FLoading)
            EndLoadWithRefusedDownload();
    });
    connect(FPage, &TBrowserPage::JsDialog, this, [this](TJsDialogEvent &event) { emit JsDialog(this, event); });
    connect(FPage, &TBrowserPage::PopupRequested, this,
            [this](const QUrl &target) { emit BeforePopup(this, target); });
    connect(FPage, &TBrowserPage::FrameLoadStart, this,
            [this](const TBrowserFrame &frame) { emit LoadStart(this, frame); });
    connect(FPage, &TBrowserPage::FrameLoadEnd, this, [this](const TBrowserFrame &frame, const QString &markup) {
        // Kept for GetSource; a later report from the same frame id replaces the earlier markup.
        FFrameSources.insert(frame.Id, markup);
        // The engine reports no status for sub-frames; the frame did load.
        emit LoadEnd(this, frame, 200);
    });
}

TBrowserControl::~TBrowserControl()
{
    *FAlive = false;
}

TBrowserFrame TBrowserControl::MainFrame() const
{
    // Built afresh on each call from the page's current address.
    return TBrowserFrame{MainFrameId, FPage->url().toString(), true};
}

void TBrowserControl::Load(const QString &address)
{
    RequireMainThread("TBrowserControl::Load");
    // The text is trimmed and then read as typed input, so "example.com" becomes an http address.
    FPage->load(QUrl::fromUserInput(address.trimmed()));
}

void TBrowserControl::GoBack()
{
    FPage->triggerAction(QWebEnginePage::Back);
}

void TBrowserControl::GoForward()
{
    FPage->triggerAction(QWebEnginePage::Forward);
}

void TBrowserControl::ExecuteJavaScript(const QString &code)
{
    RequireMainThread("TBrowserControl::ExecuteJavaScript");
    FPage->runJavaScript(code, QWebEngineScript::MainWorld);
}

void TBrowserControl::RunOwnScript(const QString &code)
{
    RequireMainThread("TBrowserControl::RunOwnScript");
    // Both go the same way to the page's process, so the alert is in place when code runs.
    FPage->runJavaScript(OwnWorldAlertScript(FPage->AlertToken()), QWebEngineScript::ApplicationWorld);
    // No callback is passed, so the script's result is discarded.
    FPage->runJavaScript(code, QWebEngineScript::ApplicationWorld);
    // Starts the window in which a popup counts as this script's own (TakePopupAfterOwnScript).
    FSinceOwnScript.start();
}

void TBrowserControl::RunUserCode(const QString &code)
{
    RequireMainThread("TBrowserControl::RunUserCode");
    FPage->runJavaScript(TokenAlertBlock(FPage->AlertToken(), code), QWebEngineScript::MainWorld);
    FSinceOwnScript.start();
}

bool TBrowserControl::TakePopupAfterOwnScript(int ms)
{
    // The timer is invalid when no script ran since, when the popup was already taken, or when a
    // page started. For example, with ms 500, a popup 300 ms after the script is taken once and a
    // second one is refused.
    if (!FSinceOwnScript.isValid() || FSinceOwnScript.elapsed() > ms)
        return false;
    FSinceOwnScript.invalidate();
    return true;
}

void TBrowserControl::AskResponsive(QObject *context, std::function<void()> answered)
{
    QPointer<QObject> receiver(context);
    std::weak_ptr<bool> alive = FAlive;
    // A trivial script: its callback arrives only once the renderer gets to run it.
    FPage->runJavaScript(u"1"_s, QWebEngineScript::ApplicationWorld,
                         [receiver, alive, answered = std::move(answered)](const QVariant &) {
                             // The shared flag can still exist while the destructor runs, so its
                             // value is checked as well as its lock.
                             const std::shared_ptr<bool> browser = alive.lock();
                             if (browser && *browser && receiver)
                                 answered();
                         });
}

void TBrowserControl::StopLoading()
{
    // FStopped is set only when a load is in progress, so stopping an idle view makes no later
    // load fail.
    FStopped = FLoading;
    FPage->triggerAction(QWebEnginePage::Stop);
}

void TBrowserControl::GetSource(const TBrowserFrame &frame, QObject *context, TSourceCallback callback)
{
    RequireMainThread("TBrowserControl::GetSource");
    QPointer<QObject> receiver(context);
    std::weak_ptr<bool> alive = FAlive;
    auto deliver = [receiver, alive, callback = std::move(callback)](const QString &source) {
        const std::shared_ptr<bool> browser = alive.lock();
        if (browser && *browser && receiver)
            callback(source);
    };
    // The main frame's markup comes asynchronously from the engine itself.
    if (frame.IsMain()) {
        FPage->toHtml(deliver);
        return;
    }
    // Answered later, as the engine answers the main frame, so callers see one behaviour.
    const QString source = FFrameSources.value(frame.Id);
    QTimer::singleShot(0, this, [deliver, source] { deliver(source); });
}

void TBrowserControl::ShowDevTools(QWebEngineView *host, const QPoint &inspectAt)
{
    if (!host)
        return;
    // When the host's profile differs, the host is given a new page on the inspected page's
    // profile.
    if (host->page()->profile() != FPage->profile())
        host->setPage(new QWebEnginePage(FPage->profile(), host));
    FPage->setDevToolsPage(host->page());
    // Inspect Element fires only when the last context-menu request was at inspectAt. Otherwise
    // the tools open without selecting anything.
    if (lastContextMenuRequest() && lastContextMenuRequest()->position() == inspectAt)
        FPage->triggerAction(QWebEnginePage::InspectElement);
}

void TBrowserControl::CloseDevTools()
{
    FPage->setDevToolsPage(nullptr);
}

bool TBrowserControl::DevToolsShown() const
{
    return FPage->devToolsPage() != nullptr;
}

void TBrowserControl::OnLoadingChanged(const QWebEngineLoadingInfo &info)
{
    TBrowserFrame frame{MainFrameId, info.url().toString(), true};
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // A new main-frame page clears everything left from the previous one: frame markup,
        // failure, pending download and the stop flag.
        FFrameSources.clear();
        FLoadFailure.reset();
        FRefusedDownload.reset();
        FLoading = true;
        FStopped = false;
        // The click navigated this view: it opened no window, and a window asked for from
        // here on is the new page's own, whatever its timing.
        FSinceOwnScript.invalidate();
        emit LoadStart(this, frame);
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
    case QWebEngineLoadingInfo::LoadFailedStatus: {
        // Status is the HTTP code when the engine has one (e.g. 404). Otherwise it is 200 on
        // success and 0 on failure.
        int status = 0;
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            status = info.errorCode();
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            status = 200;
        FLoading = false;
        FLoadFailure = LoadFailureOf(info);
        // The navigation that became a download ends as aborted, which alone fails nothing.
        if (!FLoadFailure && info.errorCode() == AbortedNavigation && FRefusedDownload)
            FLoadFailure = FRefusedDownload;
        FRefusedDownload.reset();
        // A load stopped for taking too long did not load either.
        if (FStopped && !FLoadFailure && info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
            FLoadFailure = TLoadFailure{0, u"已停止加载"_s};
        // FStopped is reset so that the next load does not inherit it.
        FStopped = false;
        emit LoadEnd(this, frame, status);
        break;
    }
    // Stopped is neither success nor failure. A LoadEnd is emitted here only for a refused
    // download; otherwise none is.
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        FLoading = false;
        FStopped = false;
        if (FRefusedDownload)
            EndLoadWithRefusedDownload();
        break;
    }
}

// A navigation that became a download stops without a load end of its own; without one the
// run would wait for the page until its guard gave up.
void TBrowserControl::EndLoadWithRefusedDownload()
{
    // Moving the failure out of FRefusedDownload means the download callback and the Stopped
    // branch cannot report it twice.
    FLoadFailure = std::exchange(FRefusedDownload, std::nullopt);
    FLoading = false;
    emit LoadEnd(this, MainFrame(), 0);
}

void TBrowserControl::contextMenuEvent(QContextMenuEvent *event)
{
    // WA_DeleteOnClose deletes the menu once it closes, so each right click builds a fresh one.
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QWebEngineContextMenuRequest *request = lastContextMenuRequest();
    // The point where the page saw the click, falling back to the event's widget position.
    const QPoint point = request ? request->position() : event->pos();
    TContextMenuModel model(menu, FPage);
    // The model lives only for this call. Handlers must edit the menu during the emit, before it
    // pops up.
    emit BeforeContextMenu(this, model);
    connect(menu, &QMenu::triggered, this, [this, point](QAction *action) {
        // Only items added with AddItem carry the property; the engine's own actions emit nothing.
        const QVariant command = action->property(TContextMenuModel::CommandProperty);
        if (command.isValid())
            emit ContextMenuCommand(this, command.toInt(), point);
    });
    // popup returns at once, and the triggered connection answers later.
    menu->popup(event->globalPos());
}
