#pragma once

#include <QFile>
#include <QString>

// Where "garner-tool run" writes the run log: a file named by --log (appended to, so that
// scheduled runs keep their history) or standard error, one line as it is written, stamped
// as the run window stamps its log.
class TRunLogSink
{
public:
    // Opens the file; an empty name means standard error. False with a message when the
    // file cannot be opened for appending.
    bool Open(const QString &file, QString &error);
    void Line(const QString &text);

private:
    QFile FFile;
};
