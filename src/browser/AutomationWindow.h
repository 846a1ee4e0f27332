#pragma once

class TEditor_SubBaseFrm;

// The current automation window: the window whose host functions a running script reaches
// and whose element finder a source callback serves. Set by the window before it runs a
// script or asks for a source; cleared by itself when that window goes. Main thread only
// (MainThread.h): a worker reaches them through a blocking call to the main thread.
void SetCurrentAutomationWindow(TEditor_SubBaseFrm *window);
TEditor_SubBaseFrm *CurrentAutomationWindow();
