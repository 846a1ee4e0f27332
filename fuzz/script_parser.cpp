// fuzzes: garner_script
// The lexer and parser take any text a rule may hold. They either give a syntax tree or fail
// with a script error whose position lies inside the text; nothing else may escape.
#include "ScriptError.h"
#include "ScriptParser.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const auto program = ParseScript(text);
        if (!program) std::abort();
    } catch (const TScriptError &error) {
        const qsizetype lines = text.count(u'\n') + 1;
        if (error.Line() < 1 || error.Line() > lines || error.Column() < 1 || error.Message().isEmpty()) std::abort();
    }
    return 0;
}
