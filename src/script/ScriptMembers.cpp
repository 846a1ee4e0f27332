/*
 * Maps a member name, as a script writes it, to its TMemberId. It does a case-insensitive linear
 * search of a lower-case name table, so the table must list the names in the enum's order.
 */
#include "ScriptMembers.h"

namespace {

// Indexed by TMemberId, so each name sits at its enum value and the array length is mMemberCount.
const char *const MemberNames[mMemberCount] = {
    "create", "createfmt", "free", "add", "insert", "delete", "clear", "count", "strings", "text", "commatext",
    "delimiter", "delimitedtext", "strictdelimiter", "indexof", "sort", "sorted", "names", "values",
    "valuefromindex", "indexofname", "loadfromfile", "savetofile", "message", "classname", "casesensitive",
    "exchange", "addstrings", "quotechar", "namevalueseparator", "duplicates", "destroy", "capacity",
};

} // namespace

// Only ASCII A–Z are folded to lower case. A name matches only when every character agrees and
// both end together, e.g. "Add" gives mAdd but "Adds" or "Ad" give mUnknown.
int MemberIdOf(QStringView name)
{
    for (int id = 0; id < mMemberCount; ++id) {
        const char *m = MemberNames[id];
        qsizetype i = 0;
        for (; m[i]; ++i) {
            if (i >= name.size()) break;
            char16_t c = name[i].unicode();
            if (c >= u'A' && c <= u'Z') c = c - u'A' + u'a';
            if (c != char16_t(m[i])) break;
        }
        if (!m[i] && i == name.size()) return id;
    }
    return mUnknown;
}
