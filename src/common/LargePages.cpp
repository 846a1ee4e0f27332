/*
 * Rounds the start up and the end down to 2 MiB boundaries and advises only that span: 4 MiB
 * starting at 0x1FF000 covers 0x200000 to 0x400000.
 */
#include "LargePages.h"

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

void AdviseLargePages(const void *data, qsizetype bytes)
{
#ifdef Q_OS_LINUX
    constexpr quintptr LargePage = quintptr(2) << 20;
    const quintptr begin = (reinterpret_cast<quintptr>(data) + LargePage - 1) & ~(LargePage - 1);
    const quintptr end = (reinterpret_cast<quintptr>(data) + quintptr(bytes)) & ~(LargePage - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
