#pragma once

#include "ScriptAst.h"
#include "ScriptLexer.h"

#include <memory>

// Parser: reads a unit into a syntax tree and resolves every name to its slot, routine,
// built-in or (when nothing knows it) to the host's callbacks. Throws TScriptError.
std::unique_ptr<TScriptProgram> ParseScript(QStringView source);
