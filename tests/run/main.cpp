#include "BrowserEnvironment.h"
#include "TestMain.h"
#include "ceffilescheme.h"

#include <QTemporaryDir>

int main(int argc, char **argv)
{
    // One program folder for the whole run: the browser profile keeps its cache there and is
    // made only once per process; each test writes its rule store into it.
    QTemporaryDir home;
    qputenv("GARNER_HOME", home.path().toLocal8Bit());
    return RunGarnerTests(argc, argv, [] {
        PrepareChromiumFlags();
        RegisterLocalScheme();
        UseFileSchemeForLocalAddresses();
        // A screen of a common laptop: the run window is wider than the offscreen default.
        UseOffscreenScreen(1400, 900);
    });
}
