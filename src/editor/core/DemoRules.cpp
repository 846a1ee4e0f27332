#include "DemoRules.h"

#include "LocalAddress.h"
#include "ProgramFolder.h"
#include "RuleJson.h"
#include "RuleStore.h"
#include "RuleTree.h"
#include "TalPubFuncUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The rules in tree order, by their template's name in the resource "/demo-rules". A
// template writes "{DEMO}" for the address of the demo folder, and "{ID:name}" and
// "{NAME:name}" for the id and the name of another demo rule (an associated rule).
const QStringList Templates = {u"list-paged"_s, u"list-detail"_s, u"detail"_s, u"script-list"_s};

// The pages the templates open; the rest are reached by their links.
const QStringList StartPages = {u"list1.html"_s, u"list2.html"_s, u"list3.html"_s, u"script-list.html"_s,
                                u"detail-A1001.html"_s};

QByteArray ReadTemplate(const QString &name)
{
    QFile file(u":/demo-rules/"_s + name + u".json"_s);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("demo rule template missing: " + name.toStdString());
    return file.readAll();
}

// A text as it stands inside a JSON string.
QString JsonStringBody(const QString &text)
{
    const QString quoted = RuleJson::Quoted(text);
    return quoted.mid(1, quoted.size() - 2);
}

} // namespace

// Resources of a static library are registered by name from inside it, so that the
// linker keeps them.
static void InitDemoResources()
{
    Q_INIT_RESOURCE(DemoRules);
}

QString DemoFolder()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"demo"_s);
}

bool HasDemoPages(const QString &demoFolder)
{
    const QDir folder(demoFolder);
    return std::all_of(StartPages.begin(), StartPages.end(),
                       [&](const QString &page) { return QFileInfo(folder.filePath(page)).isFile(); });
}

QString NoRulesText()
{
    return u"the program folder %1 holds no rules yet; \"garner-tool rules demo\" adds the category 示例 with "
           "the demo rules"_s.arg(QDir::toNativeSeparators(ProgramFolder()));
}

QString AddDemoRules(const QString &demoFolder)
{
    InitDemoResources();
    const QString demoAddress = LocalPathToUrl(QDir(demoFolder).absolutePath() + u'/');

    QList<RuleJson::TParsed> rules;
    QStringList ids;
    for (qsizetype i = 0; i < Templates.size(); ++i)
        ids.append(TPub::GetClientUniqueCode());
    QStringList names;
    for (const QString &name : Templates)
        names.append(RuleJson::FromJson(ReadTemplate(name)).AName);
    for (const QString &name : Templates) {
        QString json = QString::fromUtf8(ReadTemplate(name));
        json.replace(u"{DEMO}"_s, JsonStringBody(demoAddress));
        for (qsizetype i = 0; i < Templates.size(); ++i) {
            json.replace(u"{ID:"_s + Templates.at(i) + u'}', ids.at(i));
            json.replace(u"{NAME:"_s + Templates.at(i) + u'}', JsonStringBody(names.at(i)));
        }
        rules.append(RuleJson::FromJson(json.toUtf8()));
    }

    TRuleTree tree;
    const TRuleTree::TLoadResult loaded = tree.LoadFromFile(ProgramFile(u"MainData.ini"_s));
    if (!loaded.Complete)
        throw std::runtime_error(loaded.Error.toStdString());
    TRuleStore store;
    store.Load();
    for (qsizetype i = 0; i < rules.size(); ++i)
        store.Write(ids.at(i), rules.at(i).AName, rules.at(i).Rule);

    const QString categoryId = TPub::GetClientUniqueCode();
    const int category = tree.AddChild(-1, TRuleTree::Category, u"示例"_s, categoryId);
    for (qsizetype i = 0; i < rules.size(); ++i)
        tree.AddChild(category, TRuleTree::Rule, rules.at(i).AName, ids.at(i));
    tree.SaveToFile(ProgramFile(u"MainData.ini"_s));
    return categoryId;
}

bool AddDemoRulesOnFirstStart(const QString &demoFolder)
{
    if (QFileInfo::exists(ProgramFile(u"MainData.ini"_s)) || !HasDemoPages(demoFolder))
        return false;
    AddDemoRules(demoFolder);
    return true;
}
