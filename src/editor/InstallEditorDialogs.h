#pragma once

#include "EditorDialogs.h"

// Puts the real helper dialogs behind the rule editor's hooks. Called once at start-up,
// before the first editor opens.
void InstallEditorDialogs(TEditorDialogs &dialogs = DefaultEditorDialogs());
