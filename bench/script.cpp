// links: garner_script
// Script figures: value processing (wrap, compile and run one expression per value, as a
// rule's field does) and a CPU-bound script against the same program in CPython.
#include "ScriptHostNames.h"
#include "ScriptRunner.h"
#include "ScriptValueProcessing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The reference is Debian's CPython, whatever else the path holds.
const QString PythonProgram = u"/usr/bin/python3"_s;

const QString LoopUnit = uR"(unit MainU;
procedure Main;
var
  s, t: string;
  i: Integer;
begin
  s := {VALUE};
  t := '';
  for i := Length(s) downto 1 do
    if s[i] <> '-' then t := t + s[i];
  ResultValue := UpperCase(t);
end;
end.
)"_s;

// AddLog(name) marks the end of a section of the CPU-bound script.
class TBenchHost final : public TBaseScriptHost
{
public:
    QElapsedTimer Clock;
    QStringList Laps;
    bool GetValue(const QString &name, QList<TValue> &args, TValue &result) override
    {
        if (name != u"AddLog") return TBaseScriptHost::GetValue(name, args, result);
        const QString section = args.value(0).ToStr();
        if (section != u"start") Laps << section + u' ' + QString::number(Clock.nsecsElapsed() / 1e9, 'f', 3);
        Clock.start();
        return true;
    }
};

// ProcessValue as a rule's field runs it: clear the result, wrap, run the unit, read the result.
// Processor time of this process: the machine may be shared, and wall time then measures
// the neighbours too.
double CpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double ValueProcessing(const QString &expression, int count, QString &last, double &cpu)
{
    TBenchHost host;
    TScriptRunner runner(&host);
    host.SetRunner(&runner);
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < count; ++i) {
        const QString value = u"user"_s + QString::number(i) + u" @ host-"_s + QString::number(i * 7) + u".example.com "_s;
        host.ClearResult();
        runner.RunPasCode(WrapValueExpression(expression, value));
        last = host.FRunPas_Pro_Result;
    }
    cpu = CpuSeconds() - cpuStart;
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = 100000;
    std::printf("Value processing: wrap + compile + run, %d different values each\n", count);
    const QString expressions[] = {u"Copy({VALUE}, 2, 6)"_s, u"Trim(GetDeliBack({VALUE}, '@'))"_s, LoopUnit};
    const char *names[] = {"Copy({VALUE}, 2, 6)", "Trim(GetDeliBack({VALUE}, '@'))", "10-line unit with a loop"};
    for (int k = 0; k < 3; ++k) {
        QString last;
        double cpu = 0;
        const double seconds = ValueProcessing(expressions[k], count, last, cpu);
        std::printf("  %-34s wall %7.3f s %9.0f/s   cpu %7.3f s %9.0f/s   (last result: %s)\n", names[k], seconds,
                    count / seconds, cpu, count / cpu, qUtf8Printable(last));
    }

    std::printf("\nCPU-bound script (loops, integer and float arithmetic, string building, calls, 100,000-item TStringList sorted)\n");
    TBenchHost host;
    TScriptRunner runner(&host);
    host.SetRunner(&runner);
    const QDir benchDir(QStringLiteral(GARNER_BENCH_DIR));
    const QString script = benchDir.filePath(u"script_cpu.py"_s);
    QFile unitFile(benchDir.filePath(u"script_cpu.pas"_s));
    if (!unitFile.open(QIODevice::ReadOnly)) {
        std::printf("  %s cannot be read\n", qUtf8Printable(unitFile.fileName()));
        return 1;
    }
    const QString cpuUnit = QString::fromUtf8(unitFile.readAll());
    // The two interpreters take turns, so that a busy neighbour slows both alike; the best
    // run of each counts, by wall time and by processor time.
    double best = 1e9, bestCpu = 1e9, pythonBest = 1e9, pythonBestCpu = 1e9;
    QString bestLaps, pythonResult, pythonLaps;
    for (int run = 0; run < 5; ++run) {
        host.ClearResult();
        host.Laps.clear();
        QElapsedTimer timer;
        timer.start();
        const double cpuStart = CpuSeconds();
        runner.RunPasCode(cpuUnit);
        const double cpu = CpuSeconds() - cpuStart;
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (seconds < best) bestLaps = host.Laps.join(u"  "_s);
        best = std::min(best, seconds);
        bestCpu = std::min(bestCpu, cpu);

        QProcess python;
        python.start(PythonProgram, {script});
        if (!python.waitForFinished(600000) || python.exitCode() != 0) {
            std::printf("  python3 %s did not run: %s\n", qUtf8Printable(script), qUtf8Printable(python.errorString()));
            return 0;
        }
        const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(u'\n');
        pythonResult = lines.value(0).trimmed();
        if (lines.value(1).toDouble() < pythonBest) pythonLaps = lines.value(2).trimmed();
        pythonBest = std::min(pythonBest, lines.value(1).toDouble());
        pythonBestCpu = std::min(pythonBestCpu, lines.value(3).toDouble());
    }
    std::printf("  Garner interpreter: wall %.3f s, cpu %.3f s (best of 5)   result: %s\n", best, bestCpu,
                qUtf8Printable(host.FRunPas_Pro_Result));
    std::printf("    sections (wall): %s\n", qUtf8Printable(bestLaps));
    std::printf("  CPython (python3):  wall %.3f s, cpu %.3f s (best of 5)   result: %s\n", pythonBest, pythonBestCpu,
                qUtf8Printable(pythonResult));
    std::printf("    sections (wall): %s\n", qUtf8Printable(pythonLaps));
    std::printf("  Garner / CPython time ratio: wall %.2f, cpu %.2f  (below 1: Garner is faster)\n", best / pythonBest,
                bestCpu / pythonBestCpu);
    std::printf("  Same result: %s\n", pythonResult == host.FRunPas_Pro_Result ? "yes" : "NO");
    return 0;
}
