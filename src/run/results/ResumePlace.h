#pragma once

#include <QString>

#include <optional>

// resume.txt in a rule's result folder: where a paged run can go on after a stop, a crash or
// a watchdog end. It names the last page whose records were all saved: its number, its
// address, and how many rows the results held then (rows after those belong to a page that
// was cut short and are collected again). A run that ends normally removes the file.
struct TResumePlace
{
    int Page = 0;
    QString Address;
    int Rows = 0;
    friend bool operator==(const TResumePlace &, const TResumePlace &) = default;
};

// Nothing when there is no file; a file that does not hold a whole place counts as none
// (it can only be the cut-short write of a crash, which WriteResumePlace never leaves).
std::optional<TResumePlace> ReadResumePlace(const QString &folder);
// Replaces the file only once the new one is whole; throws TFileError when it cannot.
void WriteResumePlace(const QString &folder, const TResumePlace &place);
void ForgetResumePlace(const QString &folder);
