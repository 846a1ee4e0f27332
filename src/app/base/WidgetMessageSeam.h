#pragma once

#include "MessageSeam.h"

// The message seam of the windowed program: a modal QMessageBox over the active window,
// with the icon and buttons of the kind asked for. Escape or closing the box answers
// Cancel for a Yes/No/Cancel question and No for a Yes/No one.
class TWidgetMessageSeam final : public TMessageSeam
{
public:
    TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) override;
};
