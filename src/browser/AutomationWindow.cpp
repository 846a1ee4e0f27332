/*
 * Holds the current automation window in one function-local QPointer, so it reads null once that
 * window is destroyed; both accessors insist on the main thread.
 */
#include "AutomationWindow.h"

#include "Editor_SubBaseUnit.h"
#include "MainThread.h"

#include <QPointer>

namespace {

QPointer<TEditor_SubBaseFrm> &CurrentSlot()
{
    static QPointer<TEditor_SubBaseFrm> window;
    return window;
}

} // namespace

void SetCurrentAutomationWindow(TEditor_SubBaseFrm *window)
{
    RequireMainThread("SetCurrentAutomationWindow");
    CurrentSlot() = window;
}

TEditor_SubBaseFrm *CurrentAutomationWindow()
{
    RequireMainThread("CurrentAutomationWindow");
    return CurrentSlot().data();
}
