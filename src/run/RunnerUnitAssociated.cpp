#include "RunnerUnit.h"

#include "AutomationWindow.h"
#include "DataTable.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSplitter>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The pause between readying the associated window and starting its run.
constexpr int StartPauseMs = 1000;

const QString GLPartsName = u"GLParts"_s;

// Keeps the associated window's log and browser panel while the main window shows them on
// its page "关联规则采集日志", and gives them back when it goes: when the main window closes,
// or when the page is destroyed with the main window before the associated window is (the
// associated window's own destruction still reaches its browser and log). It is the first
// child of Panel_GL_TOP, so it goes before the parts it shows.
class TGLParts : public QObject
{
public:
    TGLParts(QWidget *logPanel, QWidget *browserPanel, TRunnerFrm *gl)
        : QObject(logPanel), FGL(gl), FLog(gl->mmLog), FBrowserPanel(gl->Panel2)
    {
        setObjectName(GLPartsName);
        Show(logPanel, FLog);
        Show(browserPanel, FBrowserPanel);
    }

    ~TGLParts() override
    {
        if (!FGL)
            return;
        if (FLog)
            FGL->TabSheet2->layout()->addWidget(FLog);
        if (FBrowserPanel)
            FGL->Splitter1->insertWidget(1, FBrowserPanel);
    }

private:
    static void Show(QWidget *panel, QWidget *part)
    {
        if (!panel->layout()) {
            auto *layout = new QVBoxLayout(panel);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        panel->layout()->addWidget(part);
        part->show();
    }

    QPointer<TRunnerFrm> FGL;
    QPointer<QWidget> FLog;
    QPointer<QWidget> FBrowserPanel;
};

} // namespace

void TRunnerFrm::StartGLRunner(const QString &RuleId, const QString &Value)
{
    if (!FGL_RunnerFrm)
        FGL_RunnerFrm = CreateForm<TRunnerFrm>(this).release();   // owned by this window, never shown
    TRunnerFrm *gl = FGL_RunnerFrm;
    if (!Panel_GL_TOP->findChild<QObject *>(GLPartsName, Qt::FindDirectChildrenOnly))
        new TGLParts(Panel_GL_TOP, Panel_GL_Bottom, gl);

    SetCurrentAutomationWindow(gl);
    gl->FNeedTryWork = false;
    gl->Tag = 0;
    gl->FIsMainForm = false;
    // A reused window only empties its rows; a different associated rule must be loaded in
    // full, or it would run with the previous rule's address and fields.
    if (gl->FID != RuleId)
        gl->cdsMemo->Close();
    gl->SetParam(RuleId, QString(), false);
    if (!gl->cdsMemo->Active())
        throw std::runtime_error(QString(u"关联规则["_s + RuleId + u"]不存在！"_s).toStdString());
    if (gl->crm)
        gl->crm->Load(u"about:blank"_s);
    gl->btnStopClick();

    const QString address = gl->edAddress->text().replace(u"{VALUE}"_s, Value, Qt::CaseInsensitive);
    gl->edAddress->setText(address);
    gl->FURL = address;
    gl->FHadSearch = true;
    gl->FGLValue = Value;
    WaitSeconds(RunInterval(StartPauseMs) / 1000.0);
    // The user may have stopped the pass during the pause.
    if (!FStartDoing)
        return;
    gl->btnStartClick();
    // Starting resets the search flag; the associated run never searches.
    gl->FIsMainForm = false;
    gl->FHadSearch = true;
}

void TRunnerFrm::GiveBackGLParts()
{
    delete Panel_GL_TOP->findChild<QObject *>(GLPartsName, Qt::FindDirectChildrenOnly);
}
