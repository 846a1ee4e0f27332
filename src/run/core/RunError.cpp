/*
 * Turns an error into log text: a TScriptError through its own Text, any other error through
 * what() read as UTF-8.
 */
#include "RunError.h"

#include "ScriptError.h"

QString ErrorText(const std::exception &error)
{
    if (const auto *script = dynamic_cast<const TScriptError *>(&error))
        return script->Text();
    return QString::fromUtf8(error.what());
}
