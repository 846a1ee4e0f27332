#pragma once

#include <QString>

// A stand-in for the crontab program (GARNER_CRONTAB) that keeps the crontab in the file
// <folder>/crontab.txt: "-l" prints it (or says "no crontab" and fails, as crontab does when
// there is none), "-" replaces it with standard input. The user's own crontab is never touched.
// Answers the stand-in's path.
QString WriteCrontabStandIn(const QString &folder);
// The text the stand-in keeps; empty when it keeps none.
QString CrontabStandInText(const QString &folder);
