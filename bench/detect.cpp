// links: Qt6::Core
// "garner-tool rules detect" as a user runs it, whole processes with start-up included: a
// general index page of 0.5, 1, 2 and 4 MB (two columns of entries per letter, some with
// sub-entries) read as saved (--raw), side by side with the same command on a page of a few
// entries, which is the program's own floor. Prints the wall-clock time and the peak memory
// of each process, the memory above the floor less the page's own size in memory, and the
// cost per MB between sizes (a linear command keeps it flat).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A general index: per letter a heading and a table of two columns, each a list of entries
// (a link and what it is), every fifth with a list of sub-entries under it.
QByteArray IndexPage(qsizetype bytes)
{
    QString page = u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Index</title></head><body>\n"
                   "<div class=\"related\"><ul><li><a href=\"index.html\">Home</a></li><li><a href=\"genindex.html\">"
                   "Index</a></li></ul></div>\n<h1>Index</h1>\n"_s;
    int entry = 0;
    for (int letter = 0; page.size() * 2 < bytes; ++letter) {
        const QChar head = QChar(u'A' + letter % 26);
        page += u"<h2 id=\"%1%2\">%1</h2>\n<table style=\"width: 100%\" class=\"indextable genindextable\"><tr>\n"_s
                    .arg(head).arg(letter);
        for (int column = 0; column < 2; ++column) {
            page += u"<td style=\"width: 33%; vertical-align: top;\"><ul>\n"_s;
            for (int i = 0; i < 60; ++i, ++entry) {
                page += u"<li><a href=\"library/mod%1.html#%2.name%1\">%2name%1()</a> (in module mod%1)"_s.arg(entry).arg(head);
                if (entry % 5 == 0)
                    page += u"\n<ul><li><a href=\"library/mod%1.html#index-%1\">[1]</a>, <a href=\"library/other%1.html"
                            "#index-%1\">[2]</a></li></ul>"_s.arg(entry);
                page += u"</li>\n"_s;
            }
            page += u"</ul></td>\n"_s;
        }
        page += u"</tr></table>\n"_s;
    }
    page += u"</body></html>\n"_s;
    return page.toUtf8();
}

struct TProcessFigures
{
    double Seconds = 0;
    double PeakMB = 0;
    int Status = -1;
};

TProcessFigures RunTool(const QString &tool, const QString &page, const QString &home)
{
    const QByteArray toolPath = tool.toLocal8Bit();
    const QByteArray pagePath = page.toLocal8Bit();
    const QByteArray homePath = home.toLocal8Bit();
    QElapsedTimer clock;
    // What this process printed so far must not be copied into the child's buffer.
    std::fflush(stdout);
    clock.start();
    const pid_t child = fork();
    if (child == 0) {
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execl(toolPath.constData(), toolPath.constData(), "--home", homePath.constData(), "rules", "detect", "--raw",
              pagePath.constData(), static_cast<char *>(nullptr));
        _exit(127);
    }
    TProcessFigures figures;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) == child) {
        figures.Seconds = double(clock.nsecsElapsed()) / 1e9;
        figures.PeakMB = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
        figures.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return figures;
}

// The best of five processes: a busy moment of the machine falls on one, not on all.
TProcessFigures Best(const QString &tool, const QString &page, const QString &home)
{
    TProcessFigures best;
    for (int i = 0; i < 5; ++i) {
        const TProcessFigures f = RunTool(tool, page, home);
        if (i == 0 || f.Seconds < best.Seconds)
            best.Seconds = f.Seconds, best.Status = f.Status;
        best.PeakMB = i == 0 ? f.PeakMB : std::min(best.PeakMB, f.PeakMB);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString tool = QCoreApplication::applicationDirPath() + u"/garner-tool"_s;
    if (!QFile::exists(tool)) {
        std::fprintf(stderr, "garner-tool is not built beside this program (%s)\n", qPrintable(tool));
        return 1;
    }
    QTemporaryDir folder;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        return file.fileName();
    };
    const QString home = folder.filePath(u"home"_s);
    QDir().mkpath(home);

    const TProcessFigures floor = Best(tool, write(u"small.html"_s, IndexPage(4000)), home);
    std::printf("%-12s %10s %10s %12s %14s %10s\n", "page", "seconds", "peak MB", "above floor", "less the page",
                "s per MB");
    std::printf("%-12s %10.3f %10.1f %12s %14s %10s   (status %d)\n", "few entries", floor.Seconds, floor.PeakMB, "-", "-",
                "-", floor.Status);
    for (const double mb : {0.5, 1.0, 2.0, 4.0}) {
        const QByteArray page = IndexPage(qsizetype(mb * 1024 * 1024));
        const QString file = write(u"index-%1.html"_s.arg(mb), page);
        const TProcessFigures f = Best(tool, file, home);
        const double above = f.PeakMB - floor.PeakMB;
        // The page itself is held as read (UTF-8) and as text (UTF-16).
        const double pageMB = double(page.size()) * 3 / 1024 / 1024;
        std::printf("%-12s %10.3f %10.1f %12.1f %14.1f %10.3f   (status %d)\n",
                    qPrintable(u"%1 MB"_s.arg(double(page.size()) / 1024 / 1024, 0, 'f', 2)), f.Seconds, f.PeakMB,
                    above, above - pageMB, (f.Seconds - floor.Seconds) / (double(page.size()) / 1024 / 1024), f.Status);
    }
    return 0;
}
