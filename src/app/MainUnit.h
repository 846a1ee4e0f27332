#pragma once

#include "BaseUnit.h"

#include <QMainWindow>
#include <functional>

class QAction;
class QFileDialog;
class QTreeWidgetItem;
class TRuleTreeView;
class QFrame;
class QLabel;
class QMenu;
class QSplitter;
class TBrowserControl;

// The main window: the rule library on the left, the start page on the right. It lives
// until the program ends; closing it ends the program.
class TMainFrm : public QMainWindow, public TBaseFrm
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    ~TMainFrm() override;

    void FormCreate() override;
    void AddOthLanguage(TeLanguage *fl) override;

    // The product title, a blank and the version.
    static QString Caption();

    // Creates the start page browser in the right panel and loads the start page.
    void ShowStartPage();

    // Main menu: "文件(&F)" with "清空缓存" and "退出(&E)"; "功能(&E)" gets copies of the
    // popup items when the window is created.
    QMenu *N1;
    QAction *N15;
    QAction *N2;
    QMenu *N16;

    // The tree's popup menu, in order.
    QMenu *PopupMenu1;
    QAction *N6;   // 运行
    QAction *f2;   // 编辑
    QAction *N7;
    QAction *N4;   // 增加采集规则
    QAction *n10;  // 导出采集规则
    QAction *N11;  // 导入采集规则
    QAction *N17;  // 定时采集
    QAction *N8;
    QAction *f1;   // 增加分类
    QAction *N3;   // 增加子分类
    QAction *N9;
    QAction *N5;   // 删除
    QAction *w2;   // 修改名称
    QAction *N12;
    QAction *N14;  // 调整顺序
    QAction *N13;  // 调整上下级

    QSplitter *Splitter1;
    QWidget *Panel1;     // left: the rule tree
    QWidget *Panel2;     // right: the start page browser
    QLabel *StatusPanel0;
    QLabel *StatusPanel1;
    QFrame *pnlBusy;     // "正在清空缓存，请稍候。。。", shown while the cache is cleared
    TBrowserControl *Browser = nullptr;

    // 1: a drop reorders; 2: a drop changes the hierarchy.
    int FDropType = 1;

    // The rule library.
    TRuleTreeView *TV = nullptr;
    // "采集规则(*.cjz)", made when first needed.
    QFileDialog *SaveDialog1 = nullptr;
    QFileDialog *OpenDialog1 = nullptr;
    QFileDialog &RuleFileDialog(bool save);
    // Asks for a rule file to write (true) or read; empty: cancelled. The two dialogs by
    // default; tests answer it themselves.
    std::function<QString(bool save)> FChooseRuleFile;

    void SaveTreeToFile();
    void LoadTreeFromFile();
    void OpenRunWindow(const QString &id, const QString &name);
    void OpenEditorWindow(const QString &id, const QString &name);

    void N6Click();  // 运行
    void f2Click();  // 编辑
    void N4Click();  // 增加采集规则
    void n10Click(); // 导出采集规则
    void N11Click(); // 导入采集规则
    void N17Click(); // 定时采集 (MainUnitSchedule.cpp)
    void f1Click();  // 增加分类
    void N3Click();  // 增加子分类
    void N5Click();  // 删除
    void w2Click();  // 修改名称
    void N14Click(); // 调整顺序
    void N13Click(); // 调整上下级
    void TVDragOver(QTreeWidgetItem *target, bool &accept);
    void TVDragDrop(QTreeWidgetItem *target);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void SetCaptionAndStatus();
    QAction *AddPopupItem(const QString &name, const QString &caption);
    QAction *AddPopupSeparator(const QString &name);
    // Copies every popup item under N16: caption, visibility and click.
    void CopyPopupItemsToFunctionMenu();
    void N2Click();
    void N15Click();
    void FormResize();
    void FitTreePanelToNames();

    void SetUpTree();
    void TVContextPopup(const QPoint &pos);
    void TVEdited(QTreeWidgetItem *node, int column);
    QTreeWidgetItem *SelectedRuleNode();
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, int aType, const QString &name);
    void StartEditing(QTreeWidgetItem *node);
    // After a rule is deleted: asks whether its result folder goes too.
    void OfferToDeleteResults(const QString &id, const QString &name);
    // Runs a command; an error it raises is shown and the window goes on.
    bool RunGuarded(const std::function<void()> &command);

    // The tree file could not be read to its end: the next save keeps a copy of it first.
    bool FLoadIncomplete = false;
    // Set while the program itself changes nodes, so that only the user's renames save.
    bool FUpdatingTree = false;
    bool FTreeLoaded = false;
    bool FPlaced = false;
    bool FSplitterRestored = false;
};
