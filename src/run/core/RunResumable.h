#pragma once

#include <QString>

// Whether a run of a rule can go on from a saved page: the rule pages by a link or a button
// (paging code may go anywhere), and neither logs in nor searches first (the saved address
// would be reached without them). Empty when it can; otherwise why not, for a message.
QString ResumeProblem(bool paging, const QString &nextPage, bool login, bool search);
