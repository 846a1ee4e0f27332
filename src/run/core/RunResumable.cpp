/*
 * Checks, in a fixed order, whether a rule's run can go on from a saved page. The first condition
 * that fails gives the reason.
 */
#include "RunResumable.h"

#include "ScriptRunner.h"
#include "CommaList.h"

using namespace Qt::StringLiterals;

QString ResumeProblem(bool paging, const QString &nextPage, bool login, bool search)
{
    // A next-page setting that is blank or only whitespace counts as no paging.
    if (!paging || TrimText(nextPage).isEmpty())
        return u"the rule does not page on"_s;
    if (TScriptRunner::IsPasUnit(nextPage))
        return u"the rule pages by code, not by a link or a button"_s;
    if (login)
        return u"the rule logs in first"_s;
    if (search)
        return u"the rule searches a keyword first"_s;
    return QString();
}
