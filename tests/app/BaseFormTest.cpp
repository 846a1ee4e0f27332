/*
 * Tests the translation passes of TBaseFrm on a dialog holding one widget of each kind: labels, a
 * menu with an action, buttons, a check box, a tool button, a group box with a radio button, a tab
 * page, a grid over a TStringGridData, a tree header and status panels. Each test runs in a
 * TTempHome, writes mail.txt or Big5.ini there as needed, creates the window, and checks its
 * captions, the language table FL and the files on disk. The cases are: no language file, test
 * mode writing and converting the section, a translated start, a file without the section, broken
 * files, and repeated DestroyForm.
 */
#include "BaseUnit.h"
#include "FormTranslation.h"
#include "QtPrinters.h"
#include "StringGridModel.h"
#include "StringGridUnit.h"
#include "TempHome.h"
#include "TextCodec.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A small window with one component of every kind the passes know.
class TTestFrm : public QDialog, public TBaseFrm
{
public:
    // TBaseFrm is handed the dialog itself. The section keys are the window name joined to each
    // object name, so every widget gets its name here.
    TTestFrm()
        : TBaseFrm(this)
    {
        setObjectName(u"TestFrm"_s);
        auto *layout = new QVBoxLayout(this);
        Label1 = Add(new QLabel(u"标签"_s, this), u"Label1"_s);
        Fixed = Add(new QLabel(u"不翻译"_s, this), u"Fixed"_s);
        // The tag keeps TestFrm.Fixed out of the collected texts, and a file entry for it is
        // ignored.
        SetComponentTag(Fixed, UntranslatedTag);
        Menu1 = new QMenu(u"文件"_s, this);
        Menu1->setObjectName(u"Menu1"_s);
        Item1 = new QAction(u"打开"_s, this);
        Item1->setObjectName(u"Item1"_s);
        Menu1->addAction(Item1);
        Button1 = Add(new QPushButton(u"开始"_s, this), u"Button1"_s);
        Check1 = Add(new QCheckBox(u"过滤重复"_s, this), u"Check1"_s);
        Tool1 = Add(new QToolButton(this), u"Tool1"_s);
        Tool1->setText(u"刷新"_s);
        Group1 = Add(new QGroupBox(u"登录"_s, this), u"Group1"_s);
        Radio1 = new QRadioButton(u"网页"_s, Group1);
        Radio1->setObjectName(u"Radio1"_s);
        Tabs = Add(new QTabWidget(this), u"Tabs"_s);
        // Page1 gets its parent only when addTab adds it to the tab widget; its caption is the tab
        // text.
        Page1 = new QWidget;
        Page1->setObjectName(u"Page1"_s);
        Tabs->addTab(Page1, u"基本"_s);
        GridData = new TStringGridData(this);
        GridData->SetColCount(3);
        // The third header holds a blank, so the section writes it in quotes.
        GridData->SetHeaderList({u"序号"_s, u"名称"_s, u"提取 方式"_s});
        Grid = Add(new QTableView(this), u"Grid"_s);
        // The model is parented to the view, while the grid data is parented to the form.
        Grid->setModel(new TStringGridModel(GridData, Grid));
        List = Add(new QTreeWidget(this), u"List"_s);
        List->setHeaderLabels({u"时间"_s, u"内容"_s, u"结果"_s});
        Bar = Add(new QStatusBar(this), u"Bar"_s);
        // There are two panels, 100 and 50 wide; their texts are joined with commas into the
        // TestFrm.Bar entry.
        AddStatusPanel(Bar, 100)->setText(u"就绪"_s);
        AddStatusPanel(Bar, 50)->setText(u"共 0 条"_s);
        setWindowTitle(u"测试窗口"_s);
        (void)layout;
    }

    // The FormDestroy test calls DestroyForm twice before this destructor calls it once more.
    ~TTestFrm() override { DestroyForm(); }

    void AddOthLanguage(TeLanguage *fl) override
    {
        TBaseFrm::AddOthLanguage(fl);
        // The CR LF in this value is written as #*# in the section and reads back as a lone CR.
        fl->AddConst(u"Hello"_s, u"你好\r\n世界"_s);
        // Same key as a component: the component's text registered first stands.
        fl->AddConst(u"TestFrm.Label1"_s, u"constant"_s);
        // Counts calls so the first test can check that creating the window runs the hook once.
        ++AddOthLanguageCalls;
    }

    template <class T>
    T *Add(T *widget, const QString &name)
    {
        widget->setObjectName(name);
        // layout() is the QVBoxLayout the constructor made before its first Add.
        layout()->addWidget(widget);
        return widget;
    }

    QStringList PanelTexts() const
    {
        QStringList texts;
        // The panels come in the order they were added, matching the comma list of TestFrm.Bar.
        for (const QLabel *panel : StatusPanels(Bar))
            texts.append(panel->text());
        return texts;
    }
    QStringList ListHeaders() const
    {
        QStringList texts;
        for (int i = 0; i < List->columnCount(); ++i)
            texts.append(List->headerItem()->text(i));
        return texts;
    }

    QLabel *Label1;
    QLabel *Fixed;
    QMenu *Menu1;
    QAction *Item1;
    QPushButton *Button1;
    QCheckBox *Check1;
    QToolButton *Tool1;
    QGroupBox *Group1;
    QRadioButton *Radio1;
    QTabWidget *Tabs;
    QWidget *Page1;
    TStringGridData *GridData;
    QTableView *Grid;
    QTreeWidget *List;
    QStatusBar *Bar;
    int AddOthLanguageCalls = 0;
};

// The section test mode writes for this window. Its keys are in sorted order, each line ends with
// CR LF, and the base constants sit beside the window's own.
const QString TestSection = u"[TestFrm]\r\n"
                            "FileExist=文件[%s]已存在，确认要覆盖吗？\r\n"
                            "FormCaption=内容\r\n"
                            "Hello=你好#*#世界\r\n"
                            "TestFrm.Bar=就绪,共 0 条\r\n"
                            "TestFrm.Button1=开始\r\n"
                            "TestFrm.Check1=过滤重复\r\n"
                            "TestFrm.Grid=序号,名称,\"提取 方式\"\r\n"
                            "TestFrm.Group1=登录\r\n"
                            "TestFrm.Item1=打开\r\n"
                            "TestFrm.Label1=标签\r\n"
                            "TestFrm.List=时间,内容,结果\r\n"
                            "TestFrm.Menu1=文件\r\n"
                            "TestFrm.Page1=基本\r\n"
                            "TestFrm.Radio1=网页\r\n"
                            "TestFrm.Tool1=刷新\r\n"_s;

} // namespace

TEST(BaseForm, WithoutLanguageFileEveryWindowKeepsItsDesignTexts)
{
    TTempHome home;
    auto form = CreateForm<TTestFrm>();
    // The hook runs once even without a language file.
    EXPECT_EQ(form->AddOthLanguageCalls, 1);
    EXPECT_EQ(form->windowTitle(), u"测试窗口"_s);
    EXPECT_EQ(form->Label1->text(), u"标签"_s);
    EXPECT_EQ(form->Button1->text(), u"开始"_s);
    EXPECT_EQ(form->PanelTexts(), (QStringList{u"就绪"_s, u"共 0 条"_s}));
    // Collected texts, the base constants and the window's own are all in the table.
    EXPECT_EQ(form->FL->GetConst(u"TestFrm.Label1"_s, true), u"标签"_s);
    EXPECT_EQ(form->FL->GetConst(u"FormCaption"_s, true), u"内容"_s);
    EXPECT_EQ(form->FL->GetConst(u"Hello"_s, true), u"你好\r世界"_s);
    EXPECT_FALSE(form->FL->HasKey(u"TestFrm.Fixed"_s));
    // Without the test switch, no Big5.ini is created.
    EXPECT_FALSE(QFileInfo::exists(home.File(u"Big5.ini"_s)));
    // The window works as designed: a click reaches its button.
    QSignalSpy clicked(form->Button1, &QPushButton::clicked);
    form->show();
    QTest::mouseClick(form->Button1, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST(BaseForm, TestModeWritesTheSectionInKeyOrderAndTheConvertedCopy)
{
    TTempHome home;
    // The switch is a line TEST=1, with the name matched in either case, as the switch test shows.
    home.Write(u"mail.txt"_s, "other=0\r\nTEST=1\r\n");
    // The existing section of another window stays in front of the one appended for this window.
    home.Write(u"Big5.ini"_s, ToAnsi(u"[MainFrm]\r\nMainFrm.N1=文件(&F)\r\n"_s));
    auto form = CreateForm<TTestFrm>();
    EXPECT_TRUE(form->IsLangeTest());
    const QString written = u"[MainFrm]\r\nMainFrm.N1=文件(&F)\r\n"_s + TestSection;
    EXPECT_EQ(DecodeText(home.Read(u"Big5.ini"_s)).Text, written);
    // The converted copy: the whole file, trimmed, traditional, in the ANSI code page.
    const QString converted = u"[MainFrm]\r\nMainFrm.N1=文件(&F)\r\n"
                              "[TestFrm]\r\n"
                              "FileExist=文件[%s]已存在，確認要覆蓋嗎？\r\n"
                              "FormCaption=內容\r\n"
                              "Hello=你好#*#世界\r\n"
                              "TestFrm.Bar=就緒,共 0 條\r\n"
                              "TestFrm.Button1=開始\r\n"
                              "TestFrm.Check1=過濾重復\r\n"
                              "TestFrm.Grid=序號,名稱,\"提取 方式\"\r\n"
                              "TestFrm.Group1=登錄\r\n"
                              "TestFrm.Item1=打開\r\n"
                              "TestFrm.Label1=標籤\r\n"
                              "TestFrm.List=時間,內容,結果\r\n"
                              "TestFrm.Menu1=文件\r\n"
                              "TestFrm.Page1=基本\r\n"
                              "TestFrm.Radio1=網頁\r\n"
                              "TestFrm.Tool1=刷新"_s;
    // Unlike Big5.ini, the copy has no final CR LF, and simplified characters become traditional,
    // for example 标签 becomes 標籤, while 文件 and 刷新 stay as they are.
    EXPECT_EQ(home.Read(u"_Big5.ini"_s), ToAnsi(converted));
    // Test mode then translates from the file it has just written: the texts stay.
    EXPECT_EQ(form->Label1->text(), u"标签"_s);
    // The title takes the FormCaption entry, 内容, in place of the design title.
    EXPECT_EQ(form->windowTitle(), u"内容"_s);
}

TEST(BaseForm, TheTestSwitchIsOnOnlyForTheValueOne)
{
    struct TCase
    {
        QByteArray Mail;
        bool On;
    };
    // Only an exact value counts. A trailing blank, another value, or blanks around = leave the
    // switch off. So does a later test=1 after a first test=0, and so do invalid UTF-16 bytes.
    const TCase cases[] = {
        {"test=1", true},
        {"TEST=1\r\n", true},
        {"x=y\ntest=1\n", true},
        {"test=1 ", false},
        {"test=true", false},
        {"test = 1", false},
        {"test=0\r\ntest=1", false}, // the first line of the name counts
        {"", false},
        {"\xFF\xFE\x00\xD8garbage", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mail.toStdString());
        TTempHome home;
        home.Write(u"mail.txt"_s, c.Mail);
        EXPECT_EQ(ReadLangeTestSwitch(home.File(u"mail.txt"_s)), c.On);
        auto form = CreateForm<TTestFrm>();
        EXPECT_EQ(form->IsLangeTest(), c.On);
        // Big5.ini exists exactly when the switch is on, since only test mode writes it here.
        EXPECT_EQ(QFileInfo::exists(home.File(u"Big5.ini"_s)), c.On);
    }
    TTempHome none;
    // A missing mail.txt reads as off.
    EXPECT_FALSE(ReadLangeTestSwitch(none.File(u"mail.txt"_s)));
}

TEST(BaseForm, TranslatedStartReplacesTheCaptions)
{
    TTempHome home;
    home.Write(u"Big5.ini"_s, ToAnsi(u"[TestFrm]\r\n"
                                      "FormCaption=測試\r\n"
                                      "TestFrm.Label1=標籤#*#二\r\n"
                                      "TestFrm.Fixed=never\r\n"
                                      "TestFrm.Menu1=檔案\r\n"
                                      "TestFrm.Item1=開啟\r\n"
                                      "TestFrm.Button1=開始\r\n"
                                      "TestFrm.Check1=過濾\r\n"
                                      "TestFrm.Tool1=重新整理\r\n"
                                      "TestFrm.Group1=登入\r\n"
                                      "TestFrm.Radio1=網頁\r\n"
                                      "TestFrm.Page1=基本資料\r\n"
                                      "TestFrm.Grid=No,\"Field name\",Way\r\n"
                                      "TestFrm.List=Time,Text\r\n"
                                      "TestFrm.Bar=Ready now\r\n"_s));
    // The form is built without CreateForm so the label width can be taken before FormCreate
    // translates it.
    TTestFrm form;
    const int labelWidth = form.Label1->width();
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), u"測試"_s);
    EXPECT_EQ(form.Label1->text(), u"標籤\r二"_s);
    // The translation pass widens the label by 6 pixels after setting its two-line text.
    EXPECT_EQ(form.Label1->width(), labelWidth + 6);
    EXPECT_EQ(form.Fixed->text(), u"不翻译"_s);
    EXPECT_EQ(form.Menu1->title(), u"檔案"_s);
    EXPECT_EQ(form.Item1->text(), u"開啟"_s);
    EXPECT_EQ(form.Button1->text(), u"開始"_s);
    EXPECT_EQ(form.Check1->text(), u"過濾"_s);
    EXPECT_EQ(form.Tool1->text(), u"重新整理"_s);
    EXPECT_EQ(form.Group1->title(), u"登入"_s);
    EXPECT_EQ(form.Radio1->text(), u"網頁"_s);
    EXPECT_EQ(form.Tabs->tabText(0), u"基本資料"_s);
    // Quoted entries lose their quotes, and the grid's header list is replaced as a whole.
    EXPECT_EQ(form.GridData->HeaderList(), (QStringList{u"No"_s, u"Field name"_s, u"Way"_s}));
    // A list view column without an entry keeps its caption.
    EXPECT_EQ(form.ListHeaders(), (QStringList{u"Time"_s, u"Text"_s, u"结果"_s}));
    // A status-bar text with a blank is split at the blank.
    EXPECT_EQ(form.PanelTexts(), (QStringList{u"Ready"_s, u"now"_s}));
    // The window's own constants come from the file too; one missing there is empty.
    EXPECT_EQ(form.FL->GetConst(u"Hello"_s, true), u""_s);
}

TEST(BaseForm, ALanguageFileWithoutTheSectionClearsTheCaptions)
{
    TTempHome home;
    // The entry sits under another window's section, so TestFrm has no section at all.
    home.Write(u"Big5.ini"_s, ToAnsi(u"[OtherFrm]\r\nTestFrm.Label1=x\r\n"_s));
    auto form = CreateForm<TTestFrm>();
    // Every translatable caption without an entry is emptied, the title included; only the tagged
    // label keeps its text.
    EXPECT_EQ(form->windowTitle(), u""_s);
    EXPECT_EQ(form->Label1->text(), u""_s);
    EXPECT_EQ(form->Button1->text(), u""_s);
    EXPECT_EQ(form->Item1->text(), u""_s);
    EXPECT_EQ(form->Group1->title(), u""_s);
    EXPECT_EQ(form->Fixed->text(), u"不翻译"_s);
    // Headers and panels without entries keep theirs.
    EXPECT_EQ(form->PanelTexts(), (QStringList{u"就绪"_s, u"共 0 条"_s}));
}

TEST(BaseForm, BrokenLanguageFilesNeverStopTheWindow)
{
    // The files are empty, a short invalid UTF-16 run, malformed section and key lines, and 5000
    // NUL bytes. Each must still yield a table and a window that shows.
    const QByteArray files[] = {
        QByteArray(),
        QByteArray("\xFF\xFE\x00\xD8\x00", 5),
        QByteArray("[TestFrm\r\n=\r\n==\r\n[]\r\nTestFrm.Label1\r\n", 38),
        QByteArray(5000, '\0'),
    };
    for (const QByteArray &bytes : files) {
        TTempHome home;
        home.Write(u"Big5.ini"_s, bytes);
        auto form = CreateForm<TTestFrm>();
        ASSERT_TRUE(form->FL);
        EXPECT_EQ(form->Fixed->text(), u"不翻译"_s);
        form->show();
        EXPECT_TRUE(form->isVisible());
    }
}

TEST(BaseForm, FormDestroyRunsOnceAndFreesTheTable)
{
    TTempHome home;
    auto form = CreateForm<TTestFrm>();
    ASSERT_TRUE(form->FL);
    // DestroyForm clears FL; the second call and the destructor's call that follow must find
    // nothing left to free.
    form->DestroyForm();
    EXPECT_FALSE(form->FL);
    form->DestroyForm();
    form.reset();
}
