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

int main(int argc, char **argv)
{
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
    if (const QString problem = ProgramFolderProblem(); !problem.isEmpty()) {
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
