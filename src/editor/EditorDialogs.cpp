/*
 * One process-wide set of hooks, built empty on first use.
 */
#include "EditorDialogs.h"

TEditorDialogs &DefaultEditorDialogs()
{
    static TEditorDialogs dialogs;
    return dialogs;
}
