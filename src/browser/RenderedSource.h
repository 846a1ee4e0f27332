#pragma once

#include <QString>

// A page's markup as the browser has it once the page has loaded and its scripts have had a
// moment: for tools that read a live page without a window of their own. The browser is
// hidden and lives only for the call; the page's dialogs are answered without being shown.
// Needs a widget application.
struct TRenderedSource
{
    bool Ok = false;
    QString Source;
    QString Error;   // why there is no source: the load failed or took too long
};

TRenderedSource LoadRenderedSource(const QString &address, int timeoutMs = 30000);

// LoadRenderedSource for readers that take the markup and the reason apart (the rules
// tool's live pages): refused without a widget application, which the browser needs.
bool ReadRenderedSource(const QString &address, QString &source, QString &error);

// An element rule's records in the page at address (ElementReader.h), read as a run reads
// them once the page has settled: answer is the reader's answer text.
bool ReadRenderedElements(const QString &address, const QString &query, QString &answer, QString &error);
