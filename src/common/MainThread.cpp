/*
 * Checks whether the caller runs on the application object's thread, and stops the program through
 * qFatal when a main-thread entry point is called elsewhere.
 */
#include "MainThread.h"

#include <QCoreApplication>
#include <QThread>

bool IsMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return !application || QThread::currentThread() == application->thread();
}

void RequireMainThread(const char *entryPoint)
{
    if (!IsMainThread())
        qFatal("%s called off the main thread; a worker reaches it through a blocking call to the main thread",
               entryPoint);
}
