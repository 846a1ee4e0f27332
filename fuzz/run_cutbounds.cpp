// fuzzes: garner_runcore
// A cut expression is whatever the rule file holds. Its start and end texts are always
// pieces of the expression.
#include "CutBounds.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString expression = FuzzText(data, size);
    const TCutBounds bounds = ReadCutBounds(expression);
    if (!expression.contains(bounds.StartText) || !expression.contains(bounds.EndText))
        abort();
    return 0;
}
