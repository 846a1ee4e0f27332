#pragma once

// What the run benchmarks share: the start, the rule's cut fields, waiting for the log, the
// summaries.

#include "PelMemoryDataSet.h"
#include "RunnerUnit.h"
#include "StartUp.h"

#include <QEventLoop>
#include <QList>
#include <QPlainTextEdit>
#include <QString>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>

// Before the QApplication: the benchmark's own program folder, offscreen unless a platform
// is set, and the engine prepared as the program prepares it.
inline void PrepareRunBench(const QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("GARNER_HOME", home.path().toLocal8Bit());
    PrepareStartUp();
}

// A page field cut between Front and Back; AssociatedRule names the rule its value feeds.
struct TBenchField
{
    QString Name;
    QString Front;
    QString Back;
    QString AssociatedRule = {};
};

// The content-field list of a rule in its stored comma form.
inline QString CutFields(const QList<TBenchField> &cuts)
{
    using namespace Qt::StringLiterals;
    TPelMemoryDataSet fields;
    fields.Fields()->SetFieldList(u"NO,NAME,TYPE,LYSTYLE,TCSTYLE,VALUE,FTREP,NOVISIBLE,GLVALUE_ID,ID"_s);
    int id = 0;
    for (const TBenchField &cut : cuts) {
        fields.Append();
        fields.S(u"NO"_s, QString::number(++id));
        fields.S(u"NAME"_s, cut.Name);
        fields.S(u"TYPE"_s, u"1-文本"_s);
        fields.S(u"LYSTYLE"_s, u"1-网页"_s);
        fields.S(u"TCSTYLE"_s, u"1-前后字符截取"_s);
        fields.S(u"VALUE"_s, u"{#start#}"_s + cut.Front + u"{#@#}{#end#}"_s + cut.Back + u"{#@#}"_s);
        fields.S(u"GLVALUE_ID"_s, cut.AssociatedRule);
        fields.S(u"ID"_s, QString::number(id));
    }
    return fields.CommaText();
}

// The timers of a run window's chain: the waits a page or a row goes through.
inline QList<TTagTimer *> ChainTimers(TRunnerFrm &form)
{
    return {form.Timer1_GetMemo,        form.Timer1_GetMemo2,  form.Timer1_PageWaintTime,
            form.Timer1_MainFrameWork, form.Timer1_GetSource, form.Timer1_PostSearch};
}

// The time from the last tick of ticks (sorted) before end up to end: what the run did
// after its last wait. 0 when no tick came after begin.
inline double AfterLastTick(const QList<double> &ticks, double begin, double end)
{
    const auto after = std::lower_bound(ticks.begin(), ticks.end(), end);
    if (after == ticks.begin() || *(after - 1) < begin)
        return 0;
    return end - *(after - 1);
}

// Waits until a line of the run log holds text (false when timeoutMs passed first). Only the
// lines as they are written are looked at: reading the whole log again on every event would
// cost the main thread more than the run does.
inline bool WaitForLogLine(TRunnerFrm &form, const QString &text, int timeoutMs)
{
    bool seen = false;
    QEventLoop loop;
    const auto connection = QObject::connect(form.mmLog, &QPlainTextEdit::textChanged, &loop, [&] {
        if (form.mmLog->document()->lastBlock().text().contains(text)) {
            seen = true;
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return seen;
}

inline double Median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double Mean(const QList<double> &values)
{
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / values.size();
}
