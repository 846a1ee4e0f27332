#include "MainUnit.h"

#include "BrowserControl.h"
#include "BrowserEnvironment.h"
#include "FormTranslation.h"
#include "ProgramFolder.h"
#include "RuleTreeView.h"
#include "TalPubFuncUnit.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QHeaderView>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The start page is built in: the program needs no network to show its first screen.
const QString StartPageHtml = uR"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Garner</title>
<style>
body { font-family: sans-serif; margin: 40px; color: #333; }
h1 { font-weight: normal; }
li { margin: 6px 0; }
</style></head>
<body>
<h1>Garner 1.2.8</h1>
<p>网页数据采集工具</p>
<ul>
<li>在左侧的规则库中右击，增加分类或采集规则。</li>
<li>选中规则后选择“编辑”设置采集规则，选择“运行”开始采集。</li>
</ul>
</body></html>
)"_s;

} // namespace

TMainFrm::TMainFrm(QWidget *parent)
    : QMainWindow(parent)
    , TBaseFrm(this)
{
    setObjectName(u"MainFrm"_s);
    resize(727, 476);
    QFont font;
    font.setFamilies({u"宋体"_s, u"SimSun"_s, u"Noto Sans CJK SC"_s});
    font.setPixelSize(12);
    setFont(font);

    // Main menu.
    N1 = menuBar()->addMenu(u"文件(&F)"_s);
    N1->setObjectName(u"N1"_s);
    N15 = new QAction(u"清空缓存"_s, this);
    N15->setObjectName(u"N15"_s);
    N2 = new QAction(u"退出(&E)"_s, this);
    N2->setObjectName(u"N2"_s);
    N1->addAction(N15);
    N1->addAction(N2);
    N16 = menuBar()->addMenu(u"功能(&E)"_s);
    N16->setObjectName(u"N16"_s);

    // The tree's popup menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N6 = AddPopupItem(u"N6"_s, u"运行"_s);
    f2 = AddPopupItem(u"f2"_s, u"编辑"_s);
    N7 = AddPopupSeparator(u"N7"_s);
    N4 = AddPopupItem(u"N4"_s, u"增加采集规则"_s);
    n10 = AddPopupItem(u"n10"_s, u"导出采集规则"_s);
    N11 = AddPopupItem(u"N11"_s, u"导入采集规则"_s);
    N17 = AddPopupItem(u"N17"_s, u"定时采集"_s);
    N8 = AddPopupSeparator(u"N8"_s);
    f1 = AddPopupItem(u"f1"_s, u"增加分类"_s);
    N3 = AddPopupItem(u"N3"_s, u"增加子分类"_s);
    N9 = AddPopupSeparator(u"N9"_s);
    N5 = AddPopupItem(u"N5"_s, u"删除"_s);
    w2 = AddPopupItem(u"w2"_s, u"修改名称"_s);
    N12 = AddPopupSeparator(u"N12"_s);
    N14 = AddPopupItem(u"N14"_s, u"调整顺序"_s);
    N13 = AddPopupItem(u"N13"_s, u"调整上下级"_s);

    // Left panel for the tree, a splitter, the right panel for the start page.
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(u"Splitter1"_s);
    Panel1 = new QWidget(Splitter1);
    Panel1->setObjectName(u"Panel1"_s);
    auto *leftLayout = new QVBoxLayout(Panel1);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(Splitter1);
    Panel2->setObjectName(u"Panel2"_s);
    auto *rightLayout = new QVBoxLayout(Panel2);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, 542});
    setCentralWidget(Splitter1);

    // Status bar: two panels, 200 and 50 pixels.
    statusBar()->setObjectName(u"StatusBar1"_s);
    StatusPanel0 = AddStatusPanel(statusBar(), 200);
    StatusPanel1 = AddStatusPanel(statusBar(), 50);
    SetCaptionAndStatus();

    // The busy panel floats over the window while the cache is cleared.
    pnlBusy = new QFrame(this);
    pnlBusy->setObjectName(u"pnlBusy"_s);
    pnlBusy->setFixedSize(280, 80);
    pnlBusy->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlBusy->setLineWidth(2);
    pnlBusy->setAutoFillBackground(true);
    QPalette busyPalette = pnlBusy->palette();
    busyPalette.setColor(QPalette::Window, QColor(225, 225, 162));
    pnlBusy->setPalette(busyPalette);
    auto *busyLayout = new QHBoxLayout(pnlBusy);
    auto *busyText = new QLabel(u"正在清空缓存，请稍候。。。"_s, pnlBusy);
    QFont busyFont;
    busyFont.setFamilies({u"幼圆"_s, u"YouYuan"_s, u"Noto Sans CJK SC"_s});
    busyFont.setPixelSize(16);
    busyFont.setBold(true);
    busyText->setFont(busyFont);
    busyText->setAlignment(Qt::AlignCenter);
    busyLayout->addWidget(busyText);
    pnlBusy->hide();

    SetUpTree();

    connect(N2, &QAction::triggered, this, &TMainFrm::N2Click);
    connect(N15, &QAction::triggered, this, &TMainFrm::N15Click);
}

TMainFrm::~TMainFrm()
{
    DestroyForm();
}

QString TMainFrm::Caption()
{
    return u"Garner 1.2.8"_s;
}

QAction *TMainFrm::AddPopupItem(const QString &name, const QString &caption)
{
    auto *item = new QAction(caption, this);
    item->setObjectName(name);
    PopupMenu1->addAction(item);
    return item;
}

QAction *TMainFrm::AddPopupSeparator(const QString &name)
{
    auto *item = new QAction(this);
    item->setObjectName(name);
    item->setSeparator(true);
    PopupMenu1->addAction(item);
    return item;
}

void TMainFrm::FormCreate()
{
    TBaseFrm::FormCreate();
    CopyPopupItemsToFunctionMenu();
    SetCaptionAndStatus();
    FDropType = 1;
    // Every message box shows this as its caption.
    TPub::SetApplicationTitle(windowTitle());
    ShowStartPage();
}

void TMainFrm::AddOthLanguage(TeLanguage *fl)
{
    TBaseFrm::AddOthLanguage(fl);
    fl->AddConst(u"NewRW"_s, u"新规则"_s);
    fl->AddConst(u"NewFL"_s, u"新分类"_s);
    fl->AddConst(u"BefDel"_s, u"请先删除下级结点！"_s);
    fl->AddConst(u"BefDelConf"_s, u"确认要删除[%s]吗！"_s);
    fl->AddConst(u"ExportPwd"_s, u"要导出的规则中保存有登录密码，而规则文件里的密码任何拿到文件的人都能还原。要把登录密码一起导出吗？"_s);
}

void TMainFrm::CopyPopupItemsToFunctionMenu()
{
    const QList<QAction *> items = PopupMenu1->actions();
    for (QAction *item : items) {
        auto *copy = new QAction(this);
        copy->setSeparator(item->isSeparator());
        // Each menu keeps items of its own (one item in two menus would be one item to the
        // accessibility bus, placed in whichever menu asked first), and both say the same.
        auto follow = [copy, item] {
            copy->setText(item->text());
            copy->setVisible(item->isVisible());
            copy->setEnabled(item->isEnabled());
        };
        follow();
        connect(item, &QAction::changed, copy, follow);
        connect(copy, &QAction::triggered, item, &QAction::triggered);
        N16->addAction(copy);
    }
}

void TMainFrm::SetCaptionAndStatus()
{
    setWindowTitle(Caption());
    StatusPanel0->setText(u"欢迎使用 Garner"_s);
    StatusPanel1->setText(u"1.2.8"_s);
}

void TMainFrm::ShowStartPage()
{
    if (Browser)
        return;
    Browser = new TBrowserControl(Panel2);
    Browser->setObjectName(u"Browser"_s);
    Panel2->layout()->addWidget(Browser);
    // A page that asks for a new window gets its address in this one.
    connect(Browser, &TBrowserControl::BeforePopup, this,
            [](TBrowserControl *browser, const QUrl &target) { browser->Load(target.toString()); });
    Browser->setHtml(StartPageHtml, QUrl(u"about:blank"_s));
}

void TMainFrm::showEvent(QShowEvent *event)
{
    if (!FPlaced) {
        // Where the user left the window, or most of the screen on a first start.
        FPlaced = true;
        RestoreWindowPlacement(this, FormName(), ScreenShare(this, 0.7));
        FSplitterRestored = RestoreSplitterSizes(Splitter1, FormName());
        if (!FSplitterRestored) {
            const int treeWidth = qMax(185, width() / 4);
            Splitter1->setSizes({treeWidth, width() - treeWidth});
        }
    }
    QMainWindow::showEvent(event);
    SetCaptionAndStatus();
    // The main window is shown once; a later show (after a minimise) must not throw away
    // the arrangement dragged since.
    if (!FTreeLoaded) {
        FTreeLoaded = true;
        RunGuarded([this] { LoadTreeFromFile(); });
        if (!FSplitterRestored)
            FitTreePanelToNames();
    }
}

void TMainFrm::FitTreePanelToNames()
{
    // A first start shows the rules' whole names where the window leaves room for them; the
    // width the user drags is kept from then on.
    const int names = TV->header()->sectionSize(0) + 2 * TV->frameWidth();
    const int treeWidth = qMax(Splitter1->sizes().value(0), qMin(names, width() * 2 / 5));
    Splitter1->setSizes({treeWidth, width() - treeWidth});
}

void TMainFrm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainFrm::FormResize()
{
    const QSize outer = frameGeometry().size();
    pnlBusy->move((outer.width() - pnlBusy->width()) / 2, (outer.height() - pnlBusy->height()) / 2);
}

void TMainFrm::N2Click()
{
    close();
}

void TMainFrm::N15Click()
{
    pnlBusy->show();
    pnlBusy->raise();
    QApplication::processEvents();
    try {
        TPub::FileDeleteDirectory(BrowserCacheFolder());
    } catch (...) {
        // The browser holds some of its files open, so the deletion may stop part-way;
        // clearing what could be cleared is all this command promises.
    }
    pnlBusy->hide();
    TPub::MsgBox(QFileInfo::exists(BrowserCacheFolder()) ? u"缓存已清空，浏览器正在使用的文件没有删除。"_s
                                                         : u"缓存已清空！"_s);
}
