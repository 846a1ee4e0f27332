/*
 * Entry point of the schedule tests, handed to the shared test runner.
 */
#include "TestMain.h"

int main(int argc, char **argv)
{
    return RunGarnerTests(argc, argv);
}
