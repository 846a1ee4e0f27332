// fuzzes: garner_runcore
// A cut expression is whatever the rule file holds. Its start and end texts are always
// pieces of the expression.
#include "CutSpec.h"
#include "FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString expression = FuzzText(data, size);
    const TCutSpec spec = ReadCutSpec(expression);
    if (!expression.contains(spec.StartText) || !expression.contains(spec.EndText))
        abort();
    return 0;
}
