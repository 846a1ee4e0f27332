#pragma once

// What the program fixes before its application object exists: the "local" scheme and
// its handler, and Chromium's flags. main() and the tests that create the real main
// window call it, so both start the browser engine the same way.
void PrepareStartUp();
