/*
 * Runs the app tests offscreen after the program's own start-up preparation.
 */
#include "StartUp.h"
#include "TestMain.h"

int main(int argc, char **argv)
{
    return RunGarnerTests(argc, argv, [] {
        UseOffscreenScreen(1400, 900);
        PrepareStartUp();
    });
}
