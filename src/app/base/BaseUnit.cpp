#include "BaseUnit.h"

#include "CommaList.h"
#include "FormTranslation.h"
#include "ProgramFolder.h"
#include "TalPubFuncUnit.h"
#include "TextCodec.h"

#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Message boxes carry the application title. A window takes it over while it is up and
// gives back the one before when it is hidden, so that a box never shows the title of a
// window that has closed (windows open modally, so they close in the reverse order).
class TTitleKeeper final : public QObject
{
public:
    explicit TTitleKeeper(QWidget *window) : QObject(window), FWindow(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != FWindow)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            if (!FShown) {
                FShown = true;
                FPrevious = TPub::ApplicationTitle();
                FOwn = FWindow->windowTitle();
                TPub::SetApplicationTitle(FOwn);
            }
            break;
        case QEvent::Hide:
            // A minimised window (a spontaneous hide) is still the one the user works in.
            if (FShown && !event->spontaneous()) {
                FShown = false;
                if (TPub::ApplicationTitle() == FOwn)
                    TPub::SetApplicationTitle(FPrevious);
            }
            break;
        case QEvent::WindowTitleChange:
            if (FShown && TPub::ApplicationTitle() == FOwn) {
                FOwn = FWindow->windowTitle();
                TPub::SetApplicationTitle(FOwn);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget *FWindow;
    QString FPrevious;
    QString FOwn;
    bool FShown = false;
};

} // namespace

TBaseFrm::TBaseFrm(QWidget *self)
    : FSelf(self)
{
    new TTitleKeeper(FSelf);
    // The look every window has unless it sets its own.
    FSelf->setWindowTitle(u"Base"_s);
    FSelf->resize(725, 468);
    FSelf->setBackgroundRole(QPalette::Window);
    FSelf->setForegroundRole(QPalette::WindowText);
    QFont font;
    font.setFamilies({u"黑体"_s, u"SimHei"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(12);
    FSelf->setFont(font);
}

TBaseFrm::~TBaseFrm()
{
    DestroyForm();
}

QString TBaseFrm::FormName() const
{
    const QString name = FSelf->objectName();
    if (!name.isEmpty())
        return name;
    // An unnamed window falls back to its class name without the leading T.
    QString className = QString::fromLatin1(FSelf->metaObject()->className());
    if (className.startsWith(u'T'))
        className.remove(0, 1);
    return className;
}

void TBaseFrm::FormCreate()
{
    if (FCreated)
        return;
    FCreated = true;
    try {
        FIsLangeTest = ReadLangeTestSwitch(ProgramFile(u"mail.txt"_s));
    } catch (...) {
        FIsLangeTest = false; // a broken switch file never keeps a window from opening
    }
    FL = std::make_unique<TeLanguage>(nullptr);
    // From here on every error is dropped: the window opens with whatever texts it has.
    try {
        ContoFt(FL.get(), FSelf, FormName(), true);
        FL->AddConst(u"FormCaption"_s, u"内容"_s);
        FL->AddConst(u"FileExist"_s, u"文件[%s]已存在，确认要覆盖吗？"_s);
        AddOthLanguage(FL.get());
        const QString languageFile = ProgramFile(u"Big5.ini"_s);
        FL->SaveToFile(languageFile, FormName(), FIsLangeTest);
        if (QFileInfo::exists(languageFile)) {
            FL->LoadFromFile(languageFile, FormName());
            ContoFt(FL.get(), FSelf, FormName(), false);
            FSelf->setWindowTitle(FL->GetConst(u"FormCaption"_s, true));
        }
    } catch (...) {
    }
}

void TBaseFrm::FormDestroy()
{
    FL.reset();
}

void TBaseFrm::AddOthLanguage(TeLanguage *)
{
}

void TBaseFrm::DestroyForm()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    FormDestroy();
}

bool ReadLangeTestSwitch(const QString &mailFile)
{
    QFile file(mailFile);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = SplitLines(DecodeText(file.readAll()).Text);
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).left(eq).compare(u"test", Qt::CaseInsensitive) == 0)
            return QStringView(line).mid(eq + 1) == u"1";
    }
    return false;
}
