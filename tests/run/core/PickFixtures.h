#pragma once

#include "PageTree.h"

#include <QString>

// The list pages of tests/fixtures/pick, and a way to name an element in them as a user
// would point at it: by its tag and the text it shows.
QString PickPage(const QString &name);

// The nth (from 0) element of the tag whose shown text is text; -1 when there is none.
int ElementShowing(const TPageTree &tree, const QString &tag, const QString &text, int nth = 0);
