#include "RecordWriterChild.h"
#include "TestMain.h"

#include <cstring>

int main(int argc, char **argv)
{
    // The crash test starts this program again as the process it kills.
    if (argc == 3 && std::strcmp(argv[1], RecordWriterSwitch) == 0)
        return RunRecordWriter(argc, argv);
    return RunGarnerTests(argc, argv);
}
