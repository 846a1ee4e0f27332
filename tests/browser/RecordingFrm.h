/*
 * Provides a test window derived from TEditor_SubBaseFrm that records what the base class hands to
 * its virtual hooks: log lines, dialog texts, finished calls and finished loads. Tests create it
 * with MakeForm, go to a page with Visit, read page state with Eval and use Settle to wait until
 * earlier scripts have run. Each of these waits with QTest::qWaitFor, which keeps the event loop
 * running so the browser can answer.
 */
#pragma once

#include "Editor_SubBaseUnit.h"

#include <QTest>
#include <QWebEngineView>
#include <memory>

// The longest wait Visit allows for the main frame's load to end.
inline constexpr int LoadTimeoutMs = 15000;

// A window of the kind the run window and the cut dialog are: it records what the base
// class hands to its virtual operations.
class TRecordingFrm : public TEditor_SubBaseFrm
{
public:
    QStringList Log;
    QStringList Alerts;
    struct TCall
    {
        QString Key, Type, FunName, Data;
    };
    QList<TCall> Calls;
    QList<TBrowserFrame> LoadEnds;

    void WriteLog(const QString &Text) override { Log.append(Text); }
    void Call_Finished_Word(const QString &Key, const QString &BaseCallType, const QString &BaseCallFunName,
                            const QString &Data, const QString &messageText) override
    {
        Calls.append({Key, BaseCallType, BaseCallFunName, Data});
        // Records the call and then passes it on, so the base class still handles every finished
        // call.
        TEditor_SubBaseFrm::Call_Finished_Word(Key, BaseCallType, BaseCallFunName, Data, messageText);
    }
    void Jsdialog(TBrowserControl *, const QUrl &, TJsDialogType, const QString &messageText, const QString &,
                  bool &suppressMessage, bool &, bool &) override
    {
        Alerts.append(messageText);
        // The window's own markers of this test page.
        if (messageText.startsWith(QStringLiteral("{test-")) || messageText.contains(QStringLiteral("{hadGoNext}")))
            suppressMessage = true;
    }
    void LoadEnd(TBrowserControl *browser, const TBrowserFrame *frame, qint32) override
    {
        // Keeps only loads of the window's own control that report a frame.
        if (browser == crm && frame)
            LoadEnds.append(*frame);
    }

    qsizetype CountLog(const QString &text) const { return Log.count(text); }
    // Compares address text exactly, so a redirected or rewritten address does not count as
    // loaded.
    bool MainLoaded(const QString &url) const
    {
        for (const TBrowserFrame &frame : LoadEnds)
            if (frame.IsMain() && frame.GetUrl() == url)
                return true;
        return false;
    }
    bool Visit(const QUrl &url)
    {
        SetParam(QString(), url.toString());
        // Succeeds only when a main-frame load end for exactly this address text arrives within
        // LoadTimeoutMs.
        return QTest::qWaitFor([&] { return MainLoaded(url.toString()); }, LoadTimeoutMs);
    }
    QString Eval(const QString &code)
    {
        // Returned as it is when no answer comes within 8000 ms.
        QString result = QStringLiteral("<no answer>");
        bool done = false;
        crm->page()->runJavaScript(code, 0, [&](const QVariant &value) {
            result = value.toString();
            done = true;
        });
        (void)QTest::qWaitFor([&] { return done; }, 8000);
        return result;
    }
    // Runs a marker alert through the page's script queue and waits for it.
    bool Settle(const QString &marker)
    {
        // The marker is put between single quotes unescaped, so it must hold no single quote or
        // backslash.
        crm->ExecuteJavaScript(QStringLiteral("alert('") + marker + QStringLiteral("');"));
        // Alerts keeps every text of the whole test, so a marker used earlier would succeed at
        // once; each call needs a fresh marker.
        return QTest::qWaitFor([&] { return Alerts.contains(marker); }, 8000);
    }
};

inline std::unique_ptr<TRecordingFrm> MakeForm()
{
    auto form = CreateForm<TRecordingFrm>();
    // A normal, non-maximised window at a fixed size, so pages lay out the same on each run.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1000, 760);
    form->show();
    return form;
}
