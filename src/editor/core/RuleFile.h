#pragma once

#include "RuleStore.h"
#include "RuleTree.h"

#include <QList>
#include <QString>
#include <stdexcept>

// A file that is not a rule file, or holds an item that cannot be read.
class ERuleFileError : public std::runtime_error
{
public:
    explicit ERuleFileError(const QString &message);
    const QString &Message() const { return FMessage; }

private:
    QString FMessage;
};

// Rule files (".cjz"): one stored table, one record per exported node in pre-order, holding
// the node's tree item (level relative to the exported node, type, name, id) and the rule's
// fifteen rule-store fields (empty for a category, or for a rule never saved in the editor).
class TRuleFile
{
public:
    static const QStringList TreeFieldNames; // TREE_LEVEL, TREE_TYPE, TREE_NAME, TREE_ID
    static const QString Filter;             // the file dialogs' filter

    // A rule file goes to other people, and the login password's mask is the same in every
    // copy of Garner, so a rule's password goes into the file only when the user asks. The
    // proxy password is masked the same way and follows the login password's choice.
    enum class TLoginPasswords { LeftOut, Included };

    // Writes the given nodes, each with everything under it, to path. A node that lies under
    // another given node is written once, with the subtree it belongs to.
    static void Export(const TRuleTree &tree, const TRuleStore &store, const QList<int> &nodes, const QString &path,
                       TLoginPasswords passwords = TLoginPasswords::LeftOut);
    // True when a rule that Export would write has a login or proxy password stored.
    static bool HoldsLoginPasswords(const TRuleTree &tree, const TRuleStore &store, const QList<int> &nodes);

    struct TImported
    {
        QList<TRuleTreeItem> Items;    // levels relative to the import's parent, new ids
        QList<QStringList> Records;    // rule-store records to append, FieldNames order
    };
    // Reads a rule file and gives every node a new id; references between the imported rules
    // (a content field's GLVALUE_ID) follow their rule to its new id. Reads only: raises
    // ERuleFileError when the file is not a rule file.
    static TImported Read(const QString &path);
    // Read, then the nodes go under parent (-1: top level) and the records to the end of the
    // store, which is saved. The tree is not saved; the caller does that. Returns the index
    // of the first imported node, -1 when the file held none.
    static int Import(const QString &path, TRuleTree &tree, int parent, TRuleStore &store);
};
