/*
 * Shared plumbing for the sub-commands: finding a command in the table by exact name, turning argv
 * into text, taking --home options into the GARNER_HOME environment variable, and writing UTF-8
 * lines that are flushed at once.
 */
#include "ToolCommand.h"

#include <cstdio>

using namespace Qt::StringLiterals;

const TToolCommand *FindToolCommand(std::span<const TToolCommand> commands, const QString &name)
{
    for (const TToolCommand &candidate : commands)
        if (name == QLatin1StringView(candidate.Name))
            return &candidate;
    return nullptr;
}

QStringList ToolArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

bool TakeHomeOption(QStringList &args)
{
    // Each pair overwrites GARNER_HOME, so "--home a --home b" leaves b in effect.
    while (!args.isEmpty() && args.first() == u"--home"_s) {
        if (args.size() < 2) {
            ToolErr(u"garner-tool: --home needs a folder"_s);
            return false;
        }
        qputenv("GARNER_HOME", args.at(1).toLocal8Bit());
        args.remove(0, 2);
    }
    return true;
}

bool TakeCommandName(QStringList &args, QString &name)
{
    name.clear();
    if (!TakeHomeOption(args))
        return false;
    if (args.isEmpty())
        return true;
    name = args.takeFirst();
    // Only the --home pairs directly after the name are taken; any later ones stay with the
    // command's own arguments.
    return TakeHomeOption(args);
}

void ToolOut(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void ToolErr(const QString &line)
{
    // One write per line: processes side by side share standard error.
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}
