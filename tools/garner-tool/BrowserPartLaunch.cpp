/*
 * Replaces garner-tool's process with garner-tool-browser from the same folder and passes on every
 * argument after the program name. Control comes back here only when execv fails, which is
 * reported with the system's reason and returns 1.
 */
#include "BrowserPart.h"
#include "ToolCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;

int ExecBrowserPart(int argc, char **argv)
{
    // No application object exists yet to ask for the program's folder; the kernel knows it.
    const QString self = QFileInfo(u"/proc/self/exe"_s).symLinkTarget();
    const QByteArray program = QFile::encodeName(QFileInfo(self).dir().filePath(QLatin1StringView(BrowserPartName)));
    std::vector<char *> words{const_cast<char *>(program.constData())};
    words.insert(words.end(), argv + 1, argv + argc);
    // execv needs its argument list to end with a null pointer. words[0] is the browser part's own
    // path, and argv[0] is left out.
    words.push_back(nullptr);
    execv(program.constData(), words.data());
    ToolErr(u"garner-tool: cannot start %1: %2"_s.arg(QFile::decodeName(program), QString::fromLocal8Bit(std::strerror(errno))));
    return 1;
}
