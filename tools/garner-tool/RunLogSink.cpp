/*
 * Writes time-stamped log lines either to a file opened for appending or, when no file was opened,
 * to standard error through ToolErr.
 */
#include "RunLogSink.h"

#include "DelphiFormat.h"
#include "ToolCommand.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

bool TRunLogSink::Open(const QString &file, QString &error)
{
    // An empty name leaves FFile closed, so that Line sends every line to standard error instead.
    if (file.isEmpty())
        return true;
    FFile.setFileName(file);
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
        error = u"%1: cannot open the log file: %2"_s.arg(file, FFile.errorString());
        return false;
    }
    return true;
}

void TRunLogSink::Line(const QString &text)
{
    const QString line = FormatDateTime(u"yy-mm-dd hh:nn:ss zzz"_s, QDateTime::currentDateTime()) + u':' + text;
    if (!FFile.isOpen()) {
        ToolErr(line);
        return;
    }
    FFile.write(line.toUtf8() + '\n');
    // The flush after each line puts it in the file at once, rather than leaving it to wait in the
    // buffer for later lines.
    FFile.flush();
}
