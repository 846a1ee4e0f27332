#include "ChineseTranslations.h"
#include "DemoRules.h"
#include "InstallEditorDialogs.h"
#include "MainUnit.h"
#include "MessageSeam.h"
#include "ProgramFolderChoice.h"
#include "RunWindowFactory.h"
#include "StartUp.h"
#include "TalPubFuncUnit.h"
#include "WidgetMessageSeam.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// The window takes no arguments; "--help" says so, and where the command line is.
constexpr const char *Usage =
    "usage: garner [--help]\n"
    "Garner keeps a tree of collection rules and collects structured data from web pages with\n"
    "them in an embedded browser: select a rule, choose \"运行\" and press \"开始\". On its first\n"
    "start it adds the category 示例 with rules over demo pages installed beside it.\n"
    "\n"
    "Environment:\n"
    "  GARNER_HOME          the program folder: the rule tree (MainData.ini), the rule store\n"
    "                       (EditorData.ini), the results (data/) and the browser cache (cache/);\n"
    "                       by default the program's own folder, or for an installed program\n"
    "                       $XDG_DATA_HOME/garner (~/.local/share/garner), made on first start\n"
    "  GARNER_PWD_PREFIX, GARNER_PWD_SUFFIX, GARNER_LOGIN_PWD_KEY, GARNER_MD5_WORD_A,\n"
    "  GARNER_MD5_WORD_D    the keys that mask stored passwords (see the README)\n"
    "\n"
    "The same rules and runs without a window, for cron and systemd timers: garner-tool(1).\n";

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
    // The browser engine fixes its schemes and command line when it starts.
    PrepareStartUp();

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Garner"));
    QApplication::setApplicationVersion(QStringLiteral("1.2.8"));
    InstallChineseTranslations();

    TWidgetMessageSeam messages;
    InstallMessageSeam(&messages);
    InstallEditorDialogs();
    InstallRunWindow();

    // Nothing Garner does can be kept without its folder; say which folder before anything fails on it.
    if (const QString problem = ProgramFolderProblem(TFolderNeed::Write, TMessageLanguage::Chinese); !problem.isEmpty()) {
        TPub::MsgErrBox(problem);
        InstallMessageSeam(nullptr);
        return 1;
    }
    try {
        AddDemoRulesOnFirstStart(DemoFolder());
    } catch (const std::exception &e) {
        // The library still opens; only the demo rules are missing.
        TPub::MsgErrBox(QString::fromUtf8(e.what()));
    }

    int result = 0;
    {
        auto mainFrm = CreateForm<TMainFrm>();
        mainFrm->show();
        result = QApplication::exec();
    }
    InstallMessageSeam(nullptr);
    return result;
}
