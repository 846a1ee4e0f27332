/*
 * The "rules" command-line tool. RunRulesTool parses the arguments into a TCommandLine, hands the
 * command word to one handler, and turns any thrown error into a line on err and an exit status: 2
 * for usage errors, 1 for every other failure. Handlers read the library tree through LoadTree,
 * which refuses a file that reads only in part, and read rule settings through TRuleStore.
 * Commands that write both files take a copy of one file first and put it back with Restore if the
 * second write throws. Detect builds a rule from a page and passes it through the same JSON
 * parsing that put uses.
 */
#include "RulesTool.h"

#include "CommaList.h"
#include "DemoRules.h"
#include "EditorDialogText.h"
#include "ListDetect.h"
#include "PageTree.h"
#include "ProgramFolder.h"
#include "RuleCheck.h"
#include "RuleFile.h"
#include "RuleJson.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "SafeFile.h"
#include "StoreError.h"
#include "TalPubFuncUnit.h"
#include "TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// A failed command: its message and exit status.
struct TToolError
{
    // The exit code RunRulesTool returns for this error: 2 for a usage error, 1 otherwise.
    int Status;
    QString Message;
};

// Never returns, so a handler can end a branch with Fail and return nothing after it, as ReadInput
// and ParseRule do in their catch blocks.
[[noreturn]] void Fail(const QString &message, int status = 1)
{
    throw TToolError{status, message};
}

// Command is the first argument that is not an option. Positional holds the later non-option words
// in order.
struct TCommandLine
{
    QString Command;
    QStringList Positional;
    QString Parent;
    // Kept apart from Parent so that "--parent" with an empty value still counts as given.
    bool HasParent = false;
    QString Output;
    bool ShowPassword = false;
    bool WithPassword = false;
    bool Put = false;
    bool Raw = false;
};

// Options may come before or after the command word. "--home" sets GARNER_HOME in the process
// environment during parsing, before any command runs. Any unknown "--" word is refused with
// status 2. A lone "-" is treated as a positional word.
TCommandLine Parse(const QStringList &arguments)
{
    TCommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // Takes the next argument by advancing i, so the loop does not read it again. For example,
        // "--parent X put" gives Parent X and Command put; a trailing "--parent" fails with status
        // 2.
        auto value = [&]() -> QString {
            if (i + 1 >= arguments.size())
                Fail(u"%1 needs a value"_s.arg(arg), 2);
            return arguments.at(++i);
        };
        if (arg == u"--home"_s)
            qputenv("GARNER_HOME", value().toLocal8Bit());
        else if (arg == u"--parent"_s) {
            line.Parent = value();
            line.HasParent = true;
        } else if (arg == u"-o"_s || arg == u"--output"_s)
            line.Output = value();
        else if (arg == u"--show-password"_s)
            line.ShowPassword = true;
        else if (arg == u"--with-password"_s)
            line.WithPassword = true;
        else if (arg == u"--put"_s)
            line.Put = true;
        else if (arg == u"--raw"_s)
            line.Raw = true;
        else if (arg.startsWith(u"--"_s))
            Fail(u"unknown option %1"_s.arg(arg), 2);
        else if (line.Command.isEmpty())
            line.Command = arg;
        else
            line.Positional.append(arg);
    }
    return line;
}

QString TreePath()
{
    // The path is worked out again on each call, so it follows whatever GARNER_HOME Parse has set.
    return ProgramFile(u"MainData.ini"_s);
}

// The library's tree; a file that reads only in part is refused, since saving it would drop
// the items after the error.
TRuleTree LoadTree()
{
    // A missing file gives an empty tree and counts as complete, so only a file that was read in
    // part is refused here.
    TRuleTree tree;
    const TRuleTree::TLoadResult result = tree.LoadFromFile(TreePath());
    if (!result.Complete)
        Fail(u"%1: item %2 (byte %3): %4; see \"garner-tool rules check\""_s.arg(TreePath())
                 .arg(result.FailedItem)
                 .arg(result.FailedOffset)
                 .arg(result.Error));
    return tree;
}

int NodeIndex(const TRuleTree &tree, const QString &id)
{
    // The id is trimmed before the lookup, but the error message shows it as it was given.
    const int index = tree.IndexOfId(TrimText(id));
    if (index < 0)
        Fail(u"no node has the id %1"_s.arg(id));
    return index;
}

void NeedPositional(const TCommandLine &line, qsizetype count, const QString &usage)
{
    // The count must match exactly: "delete A B" is refused with status 2, just as "delete" on its
    // own is.
    if (line.Positional.size() != count)
        Fail(u"usage: garner-tool rules %1"_s.arg(usage), 2);
}

QByteArray ReadInput(const QString &name, QIODevice &in)
{
    // "-" reads the whole of the given input device. A file that cannot be read becomes a status-1
    // error carrying the file error's text.
    if (name == u"-"_s)
        return in.readAll();
    try {
        return ReadWholeFile(name);
    } catch (const TFileError &e) {
        Fail(QString::fromUtf8(e.what()));
    }
}

// Puts a file back as it was when a later step of the same command failed.
void Restore(const QString &path, bool existed, const QByteArray &bytes)
{
    try {
        // A file that did not exist before the command is removed rather than emptied, so the
        // folder ends up as it was.
        if (existed)
            WriteFileAtomically(path, bytes);
        else
            QFile::remove(path);
    } catch (...) {
        // The command's own error is the one worth reporting.
    }
}

void List(QTextStream &out, QTextStream &err)
{
    // Prints one tab-separated line per node, in pre-order: level, type, id, name.
    const TRuleTree tree = LoadTree();
    for (const TRuleTreeItem &item : tree.Items())
        out << item.Level << '\t' << item.AType << '\t' << item.ID << '\t' << item.Name << '\n';
    // Said apart from the listing, which stays empty for a script that reads it. The tool adds
    // no examples unasked (a server's library holds its own rules), but says how to.
    if (tree.Items().isEmpty())
        err << NoRulesText() << '\n';
}

void Show(const TCommandLine &line, QTextStream &out)
{
    NeedPositional(line, 1, u"show ID [--show-password]"_s);
    const QString id = TrimText(line.Positional.at(0));
    const TRuleTree tree = LoadTree();
    TRuleStore store;
    store.Load();
    // A record in the store takes precedence. The tree is consulted only when there is no record.
    std::optional<TRuleRecord> rule = store.Read(id);
    const int node = tree.IndexOfId(id);
    if (!rule) {
        // A category, or an id the tree does not hold, cannot be shown as a rule.
        if (node < 0 || !tree.At(node).IsRule())
            Fail(u"no rule has the id %1"_s.arg(id));
        // A rule never saved in the editor shows what the editor would open with.
        rule = TRuleRecord();
        rule->AName = tree.At(node).Name;
        rule->MemoSource = u"1-网页"_s;
        rule->MemoWaitTime = u"2"_s;
        rule->PageType = u"1-通过点击按钮"_s;
    }
    // When the store finds the id, the JSON carries the ID as the store's table holds it.
    // Otherwise it carries the trimmed id that was given.
    out << RuleJson::ToJson(store.Find(id) >= 0 ? store.Table().V(u"ID"_s) : id, *rule, line.ShowPassword);
}

// Writes a rule read from JSON: over the rule of its ID, or as a new rule under --parent.
void Store(RuleJson::TParsed parsed, const TCommandLine &line, QTextStream &out)
{
    TRuleTree tree = LoadTree();
    TRuleStore store;
    store.Load();
    // An empty ID never matches a node, so a rule without an ID always takes the new-rule path and
    // needs --parent.
    const int node = parsed.ID.isEmpty() ? -1 : tree.IndexOfId(parsed.ID);
    if (node >= 0) {
        if (!tree.At(node).IsRule())
            Fail(u"%1 is a category, not a rule"_s.arg(parsed.ID));
        // A password shown as "******" keeps the stored one. If the rule has no stored record, the
        // password becomes empty.
        if (parsed.PasswordHidden || parsed.ProxyPasswordHidden) {
            const std::optional<TRuleRecord> stored = store.Read(parsed.ID);
            if (parsed.PasswordHidden)
                parsed.Rule.LoginPwd = stored ? stored->LoginPwd : QString();
            if (parsed.ProxyPasswordHidden)
                parsed.Rule.UrlProxyPwd = stored ? stored->UrlProxyPwd : QString();
        }
        store.Write(parsed.ID, tree.At(node).Name, parsed.Rule);
        out << tree.At(node).ID << '\n';
        return;
    }
    if (!line.HasParent)
        Fail(u"a new rule needs --parent ID (the rule %1 is not in the library)"_s.arg(parsed.ID.isEmpty() ? u"without ID"_s : parsed.ID), 2);
    const int parent = NodeIndex(tree, line.Parent);
    // A new rule has no stored password to keep, so a hidden one is refused rather than stored.
    if (parsed.PasswordHidden)
        Fail(u"Key_LoginPwd is shown hidden (\"******\"); give the password itself or leave it out"_s);
    if (parsed.ProxyPasswordHidden)
        Fail(u"URL_PROXYPWD is shown hidden (\"******\"); give the password itself or leave it out"_s);
    // A blank name becomes 新规则. Any other name is stored cleaned of CR and LF and trimmed.
    const QString name = TrimText(parsed.AName).isEmpty() ? u"新规则"_s : TRuleTree::CleanName(parsed.AName);
    const QString id = TPub::GetClientUniqueCode();
    // The store file is copied before it is written, so that a failed tree save can put it back.
    const bool storeExisted = store.FileExists();
    const QByteArray storeBefore = storeExisted ? ReadWholeFile(store.Path()) : QByteArray();
    store.Write(id, name, parsed.Rule);
    // The new node goes last under the parent. Its index is not needed, since the id is what gets
    // printed.
    tree.AddChild(parent, TRuleTree::Rule, name, id);
    try {
        tree.SaveToFile(TreePath());
    } catch (...) {
        Restore(store.Path(), storeExisted, storeBefore);
        // The original save error is rethrown, so it is the one reported, not any error from
        // Restore.
        throw;
    }
    out << id << '\n';
}

RuleJson::TParsed ParseRule(const QByteArray &json)
{
    try {
        // JSON errors become status-1 tool errors carrying the parser's message.
        return RuleJson::FromJson(json);
    } catch (const RuleJson::EJsonError &e) {
        Fail(e.Message());
    }
}

void Put(const TCommandLine &line, QTextStream &out, QIODevice &in)
{
    NeedPositional(line, 1, u"put [--parent ID] FILE|-"_s);
    Store(ParseRule(ReadInput(line.Positional.at(0), in)), line, out);
}

bool IsAddress(const QString &source)
{
    return source.contains(u"://"_s) || source.startsWith(u"local:"_s, Qt::CaseInsensitive);
}

QString BrowserSource(const QString &address, const TLivePageReader &readLivePage)
{
    // The reader is empty when the caller cannot load pages, and then detect fails unless it can
    // use --raw.
    if (!readLivePage)
        Fail(u"a page is read in the browser, which needs garner-tool's widget application"_s);
    QString page;
    QString error;
    if (!readLivePage(address, page, error))
        Fail(error);
    return page;
}

// The page detect reads: a live page, or a saved one, as the browser hands it to a run (so
// that the rule's texts match what a run reads); with --raw a saved page's own markup.
QString DetectedPage(const TCommandLine &line, const TLivePageReader &readLivePage)
{
    const QString &source = line.Positional.at(0);
    if (IsAddress(source))
        return BrowserSource(source, readLivePage);
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(source);
    } catch (const TFileError &e) {
        Fail(u"无法读取文件：%1"_s.arg(QString::fromUtf8(e.what())));
    }
    // The text is decoded before the empty check, so a file holding only whitespace is refused
    // too.
    if (DecodeFileText(bytes).trimmed().isEmpty())
        Fail(u"文件是空的：%1"_s.arg(source));
    if (line.Raw)
        return DecodeFileText(bytes);
    // A saved page goes to the browser as a file URL built from its absolute path.
    return BrowserSource(QUrl::fromLocalFile(QFileInfo(source).absoluteFilePath()).toString(), readLivePage);
}

// The rule detect proposes, as the JSON that "put" reads, so that it gets every default of
// a rule and of its content fields the same way.
QByteArray DetectedRuleJson(const TDetectedList &list, const QString &address, const QString &title)
{
    QJsonArray fields;
    // Each field's start and end markers are joined into one cut expression for VALUE.
    for (const TDetectedField &field : list.Fields)
        fields.append(QJsonObject{{u"NAME"_s, field.Name}, {u"VALUE"_s, JoinCutExpression(field.Start, field.End)}});
    QJsonObject rule{
        {u"ANAME"_s, title},
        {u"URL"_s, QJsonObject{{u"URL_URL"_s, address}}},
        {u"MEMO"_s, fields},
        {u"MEMO2"_s, QJsonObject{{u"MEMO_SOURCE"_s, list.ElementKey.isEmpty() ? u"1-网页"_s : u"2-网页中的某个元素"_s},
                                 {u"MEMO_ELEMENTBS"_s, list.ElementKey},
                                 {u"MEMO_FIRSTRECBS"_s, list.Marker},
                                 {u"MEMO_WAINTTIME"_s, u"2"_s}}},
        {u"PAGE"_s, QJsonObject{{u"PAGE_NEEDGOPAGE"_s, list.NextPage.isEmpty() ? u"0"_s : u"1"_s},
                                {u"PAGE_GOPAGEBS"_s, list.NextPage},
                                {u"PAGE_TYPE"_s, u"1-通过点击按钮"_s}}},
    };
    return QJsonDocument(rule).toJson();
}

void Detect(const TCommandLine &line, QTextStream &out, QTextStream &err, const TLivePageReader &readLivePage)
{
    NeedPositional(line, 1, u"detect PAGE_FILE|URL [--raw] [--put --parent ID]"_s);
    const QString source = line.Positional.at(0);
    // Zero nodes means the text held no markup at all, which is refused before detection.
    const TPageTree page(DetectedPage(line, readLivePage));
    if (page.Count() == 0)
        Fail(u"页面中没有网页标记（不是 HTML 网页）"_s);
    const TDetectedList list = DetectList(page);
    // Detection that found no list stops with the detector's own explanation.
    if (!list.Found)
        Fail(list.Problem);
    // The rule is still given: it is the best there is, and the user can mend it.
    if (const QString shortfall = ShortfallText(list.Members, list.Records); !shortfall.isEmpty())
        err << shortfall << '\n';
    QString title;
    // The title is the text of the first title node in tree order. It stays empty if there is
    // none.
    for (int i = 0; i < page.Count() && title.isEmpty(); ++i)
        if (page.Node(i).Tag == u"title")
            title = page.Text(i);
    // Only an address is kept as the rule's URL. A saved page gives an empty URL.
    RuleJson::TParsed parsed = ParseRule(DetectedRuleJson(list, IsAddress(source) ? source : QString(), title));
    // With --put the rule is stored exactly as put would store it. Without --put it is printed as
    // JSON with no ID and with passwords hidden.
    if (line.Put)
        Store(parsed, line, out);
    else
        out << RuleJson::ToJson(QString(), parsed.Rule, false);
}

void MakeCategory(const TCommandLine &line, QTextStream &out)
{
    NeedPositional(line, 1, u"mkdir NAME [--parent ID]"_s);
    TRuleTree tree = LoadTree();
    // Without --parent the category becomes the last top-level node.
    const int parent = line.HasParent ? NodeIndex(tree, line.Parent) : -1;
    const QString name = TRuleTree::CleanName(line.Positional.at(0));
    // The name is checked after cleaning, so a name made only of spaces or line breaks is refused.
    if (name.isEmpty())
        Fail(u"a category needs a name"_s);
    const QString id = TPub::GetClientUniqueCode();
    tree.AddChild(parent, TRuleTree::Category, name, id);
    tree.SaveToFile(TreePath());
    out << id << '\n';
}

void Delete(const TCommandLine &line)
{
    NeedPositional(line, 1, u"delete ID"_s);
    TRuleTree tree = LoadTree();
    const int node = NodeIndex(tree, line.Positional.at(0));
    // Only a node with no children can be deleted, so one call never removes a whole subtree.
    if (tree.HasChildren(node))
        Fail(u"请先删除下级结点！"_s);
    // The item is copied before Remove, because the index no longer refers to it afterwards.
    const TRuleTreeItem item = tree.At(node);
    // The tree file is copied before it is saved, so that a failure in the store can put it back.
    const bool treeExisted = QFile::exists(TreePath());
    const QByteArray treeBefore = treeExisted ? ReadWholeFile(TreePath()) : QByteArray();
    tree.Remove(node);
    // The tree goes first: should the store fail, the tree is put back, and a failure
    // between the two can only leave an unused record, never a rule without its settings.
    tree.SaveToFile(TreePath());
    // Categories have no record in the store, so only a rule's settings are deleted.
    if (item.IsRule()) {
        try {
            TRuleStore::DeleteRule(TRuleStore::DefaultPath(), TrimText(item.ID));
        } catch (...) {
            Restore(TreePath(), treeExisted, treeBefore);
            throw;
        }
    }
}

void Export(const TCommandLine &line, QTextStream &out)
{
    if (line.Positional.isEmpty() || line.Output.isEmpty())
        Fail(u"usage: garner-tool rules export ID... -o FILE [--with-password]"_s, 2);
    const TRuleTree tree = LoadTree();
    QList<int> nodes;
    // Every id is resolved before anything is written, so one unknown id stops the export with no
    // file produced.
    for (const QString &id : line.Positional)
        nodes.append(NodeIndex(tree, id));
    TRuleStore store;
    store.Load();
    TRuleFile::Export(tree, store, nodes, line.Output,
                      line.WithPassword ? TRuleFile::TLoginPasswords::Included : TRuleFile::TLoginPasswords::LeftOut);
    // Export writes only to the -o file and prints nothing.
    Q_UNUSED(out);
}

void Import(const TCommandLine &line, QTextStream &out)
{
    NeedPositional(line, 1, u"import FILE [--parent ID]"_s);
    TRuleTree tree = LoadTree();
    const int parent = line.HasParent ? NodeIndex(tree, line.Parent) : -1;
    TRuleStore store;
    store.Load();
    const bool storeExisted = store.FileExists();
    const QByteArray storeBefore = storeExisted ? ReadWholeFile(store.Path()) : QByteArray();
    // The node count before the import gives the number of nodes the import adds.
    const int countBefore = tree.Count();
    int first = -1;
    try {
        first = TRuleFile::Import(line.Positional.at(0), tree, parent, store);
    } catch (const ERuleFileError &e) {
        Fail(e.Message());
    }
    // A negative index means nothing was imported: no file is saved and nothing is printed.
    if (first < 0)
        return;
    try {
        tree.SaveToFile(TreePath());
    } catch (...) {
        Restore(store.Path(), storeExisted, storeBefore);
        throw;
    }
    // The imported nodes lie together, from first on.
    for (int i = first; i < first + tree.Count() - countBefore; ++i)
        out << tree.At(i).ID << '\t' << tree.At(i).Name << '\n';
}

void AddDemo(const TCommandLine &line, QTextStream &out)
{
    NeedPositional(line, 0, u"demo"_s);
    const QString folder = DemoFolder();
    if (!HasDemoPages(folder))
        Fail(u"the demo pages are not installed in %1"_s.arg(QDir::toNativeSeparators(folder)));
    LoadTree(); // a tree that reads only in part is refused before anything is written
    // Prints what AddDemoRules returns, which the usage text describes as the new category's id.
    out << AddDemoRules(folder) << '\n';
}

int Check(QTextStream &out, const TElementJudge &judge)
{
    // Both files are read strictly, and every problem is listed rather than stopping at the first.
    const QStringList problems = CheckRuleFiles(TreePath(), TRuleStore::DefaultPath(), judge);
    for (const QString &problem : problems)
        out << problem << '\n';
    // Any problem at all gives exit status 1.
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

// Works on the raw argument list before parsing, so it only looks at words and reads no option
// values.
bool RulesToolNeedsBrowser(const QStringList &arguments)
{
    // An element rule's selectors are judged by the browser, the one honest judge of them.
    if (arguments.contains(u"check"_s) && StoreHasElementRule(TRuleStore::DefaultPath()))
        return true;
    // detect reads every page in the browser, a saved one too, unless told --raw.
    const qsizetype detect = arguments.indexOf(u"detect"_s);
    // When detect is absent and check does not need the browser, no browser is needed.
    if (detect < 0)
        return false;
    bool raw = false, address = false;
    for (qsizetype i = detect + 1; i < arguments.size(); ++i) {
        raw = raw || arguments.at(i) == u"--raw"_s;
        address = address || IsAddress(arguments.at(i));
    }
    return address || !raw;
}

QString RulesToolUsage()
{
    return u"usage: garner-tool rules [--home DIR] COMMAND\n"
           "  list                               level, type, id and name of every node\n"
           "  show ID [--show-password]          a rule as JSON\n"
           "  put [--parent ID] FILE|-           create (under --parent) or update a rule from JSON\n"
           "  mkdir NAME [--parent ID]           add a category\n"
           "  delete ID                          delete a node without children\n"
           "  export ID... -o FILE [--with-password]\n"
           "                                     write rules and categories to a rule file; the\n"
           "                                     login passwords only with --with-password\n"
           "  import FILE [--parent ID]          add a rule file's nodes with new ids\n"
           "  check                              read both files strictly, list every problem (an element\n"
           "                                     rule's selectors are tried in the browser)\n"
           "  demo                               add the category 示例 with the demo rules; prints its id\n"
           "  detect PAGE_FILE|URL [--raw] [--put --parent ID]\n"
           "                                     a rule for the page's main list, as JSON (or stored);\n"
           "                                     a saved page is read in the browser, as a run reads\n"
           "                                     its address, unless --raw takes the file's markup\n"_s;
}

int RunRulesTool(const QStringList &arguments, QTextStream &out, QTextStream &err, QIODevice &in,
                 const TLivePageReader &readLivePage, const TElementJudge &judge)
{
    try {
        const TCommandLine line = Parse(arguments);
        // The command word is compared exactly, so "List" or "LIST" counts as an unknown command.
        const QString &c = line.Command;
        if (c == u"list"_s)
            List(out, err);
        else if (c == u"show"_s)
            Show(line, out);
        else if (c == u"put"_s)
            Put(line, out, in);
        else if (c == u"mkdir"_s)
            MakeCategory(line, out);
        else if (c == u"delete"_s)
            Delete(line);
        else if (c == u"export"_s)
            Export(line, out);
        else if (c == u"import"_s)
            Import(line, out);
        else if (c == u"check"_s)
            return Check(out, judge);
        else if (c == u"demo"_s)
            AddDemo(line, out);
        else if (c == u"detect"_s)
            Detect(line, out, err, readLivePage);
        else
            Fail(c.isEmpty() ? RulesToolUsage().trimmed() : u"unknown command %1\n%2"_s.arg(c, RulesToolUsage().trimmed()), 2);
        // Every command except check ends here with status 0 once it returns without throwing.
        return 0;
    } catch (const TToolError &e) {
        // A tool error carries its own status, either 2 for usage or 1.
        err << e.Message << '\n';
        return e.Status;
    } catch (const TStoreError &e) {
        // Store, file and other standard errors print their own text and fall through to status 1.
        err << e.Message() << '\n';
    } catch (const TFileError &e) {
        err << QString::fromUtf8(e.what()) << '\n';
    } catch (const std::exception &e) {
        err << QString::fromUtf8(e.what()) << '\n';
    }
    return 1;
}
