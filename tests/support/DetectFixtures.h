#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The list pages of tests/fixtures/detect, each with the records a person reads in it:
// NAME.records holds the field names on its first line, then one record a line, the values
// apart by " | ".
struct TDetectFixture
{
    QString Page;
    QStringList Names;
    QList<QStringList> Records;
};

TDetectFixture ReadDetectFixture(const QString &name);

// The page with every line break written as lineBreak ("\n" or "\r\n").
QString WithLineBreaks(const QString &page, const QString &lineBreak);
