#include "BrowserEnvironment.h"
#include "TestMain.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The cut dialog holds a real browser, whose engine fixes its schemes and
    // flags before the application object exists.
    return RunGarnerTests(argc, argv, [] {
        UseOffscreenScreen(1400, 900);
        PrepareChromiumFlags();
        RegisterLocalScheme();
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    });
}
