#include "StartUp.h"

#include "BrowserEnvironment.h"
#include "ceffilescheme.h"

#include <QCoreApplication>

void PrepareStartUp()
{
    RegisterLocalScheme();
    UseFileSchemeForLocalAddresses();
    PrepareChromiumFlags();
    // Qt WebEngine shares its GL context with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}
