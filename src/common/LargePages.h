#pragma once

#include <QtGlobal>

// A buffer of many megabytes lands in fresh memory, and the first touch of each 4 KiB page
// costs more than filling it with converted text (on a virtual machine several times more).
// Large pages cut those first touches by a factor of 512. This asks for them on the whole
// 2 MiB pages inside the range; it is only advice, and where the system declines it nothing
// changes. Buffers that realloc may move later should start large (moving loses the pages).
void AdviseLargePages(const void *data, qsizetype bytes);

// Buffers below this size are not worth the advice.
constexpr qsizetype LargePageWorthwhile = qsizetype(8) << 20;
