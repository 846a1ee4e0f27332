/*
 * Holds the one run-window opener, empty until something assigns it.
 */
#include "RunWindowFactory.h"

TRunWindowOpener &RunWindowOpener()
{
    static TRunWindowOpener opener;
    return opener;
}
