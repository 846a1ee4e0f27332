#pragma once

#include <QString>
#include <QVariant>

class TBrowserControl;

// A user's mouse on a page in a real browser: elements are found by a CSS selector, scrolled
// into view and clicked with mouse events sent to the view, as a person's clicks arrive.
// Every wait is bounded and returns false when it runs out.
namespace PagePointer {

QVariant Eval(TBrowserControl *browser, const QString &code);
// The page has loaded at an address whose path ends with path.
bool WaitForPage(TBrowserControl *browser, const QString &path);
// The page is in pick mode (its pick script is listening).
bool WaitForPickMode(TBrowserControl *browser);
// Moves the mouse onto the nth element matching selector and clicks it.
bool Click(TBrowserControl *browser, const QString &selector, int nth = 0);
// Presses a key in the page.
void PressKey(TBrowserControl *browser, int key);

} // namespace PagePointer
