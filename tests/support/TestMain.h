#pragma once

#include <functional>

// Runs every GoogleTest case of a test program inside a QApplication. Without a platform
// chosen, the offscreen one is used, so that a suite run by hand needs no display.
// beforeApplication runs first (a browser suite registers its URL schemes there, which
// must happen before the application object exists).
int RunGarnerTests(int argc, char **argv, const std::function<void()> &beforeApplication = {});

// On the offscreen platform (the default), gives the program one screen of the given size
// instead of the platform's 800 by 600, so that window sizes are tested on a display a
// person uses. Call from beforeApplication.
void UseOffscreenScreen(int width, int height);
