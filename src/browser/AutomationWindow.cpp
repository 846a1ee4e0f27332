#include "AutomationWindow.h"

#include "Editor_SubBaseUnit.h"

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
    CurrentSlot() = window;
}

TEditor_SubBaseFrm *CurrentAutomationWindow()
{
    return CurrentSlot().data();
}
