#pragma once

// Windows, message boxes and the current automation window belong to the main thread; a
// worker reaches them only through a blocking call that runs on the main thread. A call
// from any other thread would race the window it touches, so it stops the program at once,
// naming the entry point, in every build.

// True on the thread that made the application object, and whenever there is none yet
// (a command-line program before it made one has only that thread).
bool IsMainThread();

// Stops the program with a message naming entryPoint when called off the main thread.
void RequireMainThread(const char *entryPoint);
