#include "RuleFile.h"

#include "CommaList.h"
#include "StoreError.h"
#include "TalPubFuncUnit.h"

#include <QFile>
#include <QHash>

using namespace Qt::StringLiterals;

const QStringList TRuleFile::TreeFieldNames = {u"TREE_LEVEL"_s, u"TREE_TYPE"_s, u"TREE_NAME"_s, u"TREE_ID"_s};
const QString TRuleFile::Filter = u"采集规则(*.cjz)"_s;

namespace {

QString NotARuleFile(const QString &path, const QString &why)
{
    return u"文件[%1]不是有效的采集规则文件：%2"_s.arg(path, why);
}

// A content-field list with its GLVALUE_ID cells pointed from old ids to new ones. The text
// is only rewritten when a reference changed, so an untouched list keeps its exact bytes.
QString RewriteReferences(const QString &memo, const QHash<QString, QString> &newIds)
{
    if (memo.isEmpty() || newIds.isEmpty())
        return memo;
    TPelMemoryDataSet fields;
    fields.SetCommaText(memo);
    TMField *glvalueId = fields.FindField(u"GLVALUE_ID"_s);
    if (!glvalueId)
        return memo;
    bool changed = false;
    for (int r = 0; r < fields.RecordCount(); ++r) {
        fields.Go(r);
        const auto found = newIds.constFind(glvalueId->AsString().toUpper());
        if (found != newIds.constEnd()) {
            glvalueId->SetAsString(*found);
            changed = true;
        }
    }
    return changed ? fields.CommaText() : memo;
}

int ParseInt(const QString &text, const QString &path, int row)
{
    bool ok = false;
    const int value = TrimText(text).toInt(&ok);
    if (!ok)
        throw ERuleFileError(NotARuleFile(path, u"第%1条记录的层级或类型[%2]不是整数"_s.arg(row + 1).arg(text)));
    return value;
}

} // namespace

ERuleFileError::ERuleFileError(const QString &message) : std::runtime_error(message.toStdString()), FMessage(message) {}

namespace {

struct TExportedNode
{
    int Index;
    int BaseLevel; // the level of the given node whose subtree it is in
};

// The nodes Export writes, in the order it writes them: each given node with its subtree,
// a node inside another given node's subtree only once.
QList<TExportedNode> ExportedNodes(const TRuleTree &tree, const QList<int> &nodes)
{
    auto underAnother = [&](int node) {
        for (int other : nodes)
            if (other != node && other >= 0 && other < node && node < tree.SubtreeEnd(other))
                return true;
        return false;
    };
    QList<int> roots;
    QList<TExportedNode> exported;
    for (int node : nodes) {
        if (node < 0 || node >= tree.Count() || roots.contains(node) || underAnother(node))
            continue;
        roots.append(node);
        for (int i = node; i < tree.SubtreeEnd(node); ++i)
            exported.append({i, tree.At(node).Level});
    }
    return exported;
}

// The passwords a rule record holds: the login password, and the proxy password, which is
// masked like it and goes into a file only with it. Field and sub-key per password.
struct TPasswordSubKey
{
    const char16_t *Field;
    const char16_t *SubKey;
};
constexpr TPasswordSubKey PasswordSubKeys[] = {{u"KEY", u"Key_LoginPwd"}, {u"URL", u"URL_PROXYPWD"}};

// Asked each time: the field list is another file's static, so it may not exist yet while
// this file's statics are made.
qsizetype FieldIndex(const TPasswordSubKey &password)
{
    return TRuleStore::FieldNames.indexOf(QStringView(password.Field));
}

} // namespace

void TRuleFile::Export(const TRuleTree &tree, const TRuleStore &store, const QList<int> &nodes, const QString &path,
                       TLoginPasswords passwords)
{
    TPelMemoryDataSet table;
    table.Fields()->SetFieldList((TreeFieldNames + TRuleStore::FieldNames).join(u','));
    for (const TExportedNode &node : ExportedNodes(tree, nodes)) {
        const TRuleTreeItem &item = tree.At(node.Index);
        table.Append();
        table.S(TreeFieldNames.at(0), QString::number(item.Level - node.BaseLevel));
        table.S(TreeFieldNames.at(1), QString::number(item.AType));
        table.S(TreeFieldNames.at(2), TRuleTree::CleanName(item.Name));
        table.S(TreeFieldNames.at(3), item.ID);
        if (!item.IsRule())
            continue;
        QStringList values = store.RawValues(TrimText(item.ID));
        for (const TPasswordSubKey &password : PasswordSubKeys) {
            const qsizetype field = FieldIndex(password);
            if (passwords == TLoginPasswords::LeftOut && field < values.size())
                values[field] = TSubKeyList::Without(values.at(field), QStringView(password.SubKey).toString());
        }
        for (qsizetype f = 0; f < values.size(); ++f)
            table.S(TRuleStore::FieldNames.at(f), values.at(f));
    }
    table.SaveToFile(path);
}

bool TRuleFile::HoldsLoginPasswords(const TRuleTree &tree, const TRuleStore &store, const QList<int> &nodes)
{
    for (const TExportedNode &node : ExportedNodes(tree, nodes)) {
        if (!tree.At(node.Index).IsRule())
            continue;
        const QStringList values = store.RawValues(TrimText(tree.At(node.Index).ID));
        for (const TPasswordSubKey &password : PasswordSubKeys) {
            const qsizetype field = FieldIndex(password);
            if (field < values.size()
                && !TrimText(TSubKeyList::Read(values.at(field), QStringView(password.SubKey).toString())).isEmpty())
                return true;
        }
    }
    return false;
}

TRuleFile::TImported TRuleFile::Read(const QString &path)
{
    if (!QFile::exists(path))
        throw ERuleFileError(u"文件[%1]不存在"_s.arg(path));
    TPelMemoryDataSet table;
    try {
        table.LoadFromFile(path);
    } catch (const TStoreError &e) {
        throw ERuleFileError(NotARuleFile(path, e.Message()));
    }
    for (const QString &name : TreeFieldNames + TRuleStore::FieldNames)
        if (!table.FindField(name))
            throw ERuleFileError(NotARuleFile(path, u"缺少字段[%1]"_s.arg(name)));

    // Arranged with the file's own levels first; the row number rides in the id until the
    // nodes are in their final order.
    QList<TRuleTreeItem> rows;
    for (int r = 0; r < table.RecordCount(); ++r) {
        table.Go(r);
        TRuleTreeItem item;
        item.Level = ParseInt(table.V(TreeFieldNames.at(0)), path, r);
        item.AType = ParseInt(table.V(TreeFieldNames.at(1)), path, r);
        item.Name = table.V(TreeFieldNames.at(2));
        item.ID = QString::number(r);
        rows.append(item);
    }
    const QList<TRuleTreeItem> arranged = ArrangeTreeItems(rows);

    TImported imported;
    QHash<QString, QString> newIds; // old rule-store id, upper case -> new id
    QList<int> order;
    for (const TRuleTreeItem &item : arranged) {
        const int row = item.ID.toInt();
        order.append(row);
        TRuleTreeItem fresh = item;
        fresh.ID = TPub::GetClientUniqueCode();
        imported.Items.append(fresh);
        table.Go(row);
        const QString oldId = table.V(u"ID"_s);
        if (fresh.IsRule() && !oldId.isEmpty())
            newIds.insert(oldId.toUpper(), fresh.ID);
    }
    for (qsizetype i = 0; i < order.size(); ++i) {
        table.Go(order.at(i));
        if (!imported.Items.at(i).IsRule() || table.V(u"ID"_s).isEmpty())
            continue;
        QStringList record;
        for (const QString &name : TRuleStore::FieldNames)
            record.append(table.V(name));
        record[0] = imported.Items.at(i).ID;
        record[TRuleStore::FieldNames.indexOf(u"MEMO"_s)] = RewriteReferences(table.V(u"MEMO"_s), newIds);
        imported.Records.append(record);
    }
    return imported;
}

int TRuleFile::Import(const QString &path, TRuleTree &tree, int parent, TRuleStore &store)
{
    const TImported imported = Read(path);
    if (imported.Items.isEmpty())
        return -1;
    if (!imported.Records.isEmpty()) {
        for (const QStringList &record : imported.Records)
            store.AppendRaw(record);
        store.Save();
    }
    return tree.InsertSubtree(parent, imported.Items);
}
