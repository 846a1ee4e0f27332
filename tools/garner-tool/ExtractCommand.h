#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Reads an element rule's records in the saved page at address, as the browser reads them:
// the element reader's answer for query, or false with the reason (ReadRenderedElements).
using TElementPageReader =
    std::function<bool(const QString &address, const QString &query, QString &answer, QString &error)>;

// garner-tool extract. garner-tool runs it without a browser; for an element rule
// (ExtractNeedsBrowser) garner-tool-browser runs it with readElements.
int ExtractCommand(const QStringList &args, const TElementPageReader &readElements);
bool ExtractNeedsBrowser(const QStringList &args);
QString ExtractUsage();
