/*
 * Implements the page-pointer helpers on the browser control's page. Every helper reads page state
 * by running script through Eval. The waiting functions poll that state under fixed time limits.
 * Click works out the element's centre in page script, then sends real mouse events to the view's
 * focus proxy.
 */
#include "PagePointer.h"

#include "BrowserControl.h"
#include "PageScripts.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace PagePointer {

QVariant Eval(TBrowserControl *browser, const QString &code)
{
    QVariant result;
    bool done = false;
    // runJavaScript is asynchronous. Its callback stores the value and raises done, and qWaitFor
    // below spins the event loop for up to 8 seconds so the callback gets to run.
    browser->page()->runJavaScript(code, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    // An answer that never came leaves the result invalid, which every caller checks.
    static_cast<void>(QTest::qWaitFor([&] { return done; }, 8000));
    return result;
}

bool WaitForPage(TBrowserControl *browser, const QString &path)
{
    return QTest::qWaitFor(
        [&] {
            // Both conditions are re-checked on every poll, and each Eval inside the poll may
            // itself wait up to 8 seconds.
            return browser->url().toString().endsWith(path)
                && Eval(browser, u"document.readyState"_s).toString() == u"complete"_s;
        },
        20000);
}

bool WaitForPickMode(TBrowserControl *browser)
{
    return QTest::qWaitFor([&] { return Eval(browser, u"!!window.__garnerPick"_s).toBool(); }, 10000);
}

bool Click(TBrowserControl *browser, const QString &selector, int nth)
{
    // The script returns an empty array when there is no nth match. Otherwise it returns the
    // viewport centre: for example, left 100 and width 40 give x = 120.
    const QVariantList box = Eval(browser, uR"((function () {
  var el = document.querySelectorAll($S$)[$N$];
  if (!el) return [];
  el.scrollIntoView({block: "center", inline: "center"});
  var r = el.getBoundingClientRect();
  return [r.left + r.width / 2, r.top + r.height / 2];
})())"_s.replace(u"$S$"_s, QuoteJs(selector)).replace(u"$N$"_s, QString::number(nth)))
                                 .toList();
    if (box.size() != 2)
        return false;
    // Events go to the focus proxy when there is one, because the proxy is the widget that takes
    // input for the view.
    QWidget *target = browser->focusProxy() ? browser->focusProxy() : browser;
    const QPoint at(qRound(box.at(0).toDouble()), qRound(box.at(1).toDouble()));
    QTest::mouseMove(target, at);
    // The page hears the move before the click, as with a real mouse.
    const QString hovered = u"document.querySelectorAll($S$)[$N$].matches(':hover')"_s.replace(u"$S$"_s, QuoteJs(selector))
                                .replace(u"$N$"_s, QString::number(nth));
    // The click goes ahead either way: what it did is what the caller checks.
    static_cast<void>(QTest::qWaitFor([&] { return Eval(browser, hovered).toBool(); }, 3000));
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    return true;
}

void PressKey(TBrowserControl *browser, int key)
{
    QWidget *target = browser->focusProxy() ? browser->focusProxy() : browser;
    QTest::keyClick(target, Qt::Key(key));
}

} // namespace PagePointer
