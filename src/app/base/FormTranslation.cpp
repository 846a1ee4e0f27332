/*
 * Walks a window's object tree and, for each named component, either registers its visible text in
 * a TeLanguage table or puts back the text stored for it, as TWalk::Write decides. Walk recurses
 * through the children, and VisitComponent handles one component by the first kind it matches and
 * tells Walk whether to go into its children. Grids, tree views and status bars keep all their
 * column or panel texts together as one comma list under a single key. Component tags and the
 * status-panel flag are dynamic properties on the objects themselves, so any widget can carry
 * them.
 */
#include "FormTranslation.h"

#include "CommaList.h"
#include "LangUnit.h"
#include "StringGridModel.h"
#include "StringGridUnit.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeView>

using namespace Qt::StringLiterals;

namespace {

// Dynamic property names. A property that was never set reads as 0 or false, so an untagged label
// counts as translatable and an ordinary label is not a panel.
constexpr char TagProperty[] = "tag";
constexpr char StatusPanelProperty[] = "statusPanel";

// The state of one pass: the table, the section name and the direction, shared by every visit.
struct TWalk
{
    TeLanguage *FL;
    QString WinName;
    bool Write;

    // Example: WinName "MainFrm" and a button named "btnOk" give the key "MainFrm.btnOk". Collect
    // passes the same two parts to AddOneCon separately.
    QString Key(const QObject *component) const { return WinName + u'.' + component->objectName(); }
    void Collect(const QObject *component, const QString &text) const
    {
        FL->AddOneCon(WinName, component->objectName(), text);
    }
    QString Translated(const QObject *component) const { return FL->GetConst(Key(component), true); }
};

// The grid data behind a view of our string grid, or null.
TStringGridData *GridDataOf(const QObject *object)
{
    const auto *view = qobject_cast<const QTableView *>(object);
    const auto *model = view ? qobject_cast<const TStringGridModel *>(view->model()) : nullptr;
    return model ? model->Grid() : nullptr;
}

bool IsStringGrid(const QObject *object)
{
    return GridDataOf(object) || qobject_cast<const QTableWidget *>(object);
}

// The tab widget a page belongs to, when the object is one of its pages.
QTabWidget *TabOfPage(const QObject *object)
{
    const auto *page = qobject_cast<const QWidget *>(object);
    // A tab page's parent is the tab widget's inner QStackedWidget, and that widget's parent is
    // the QTabWidget. The indexOf check confirms that the object really is one of its tabs and not
    // the child of some other stacked widget.
    if (!page || !qobject_cast<QStackedWidget *>(page->parent()))
        return nullptr;
    auto *tabs = qobject_cast<QTabWidget *>(page->parent()->parent());
    return tabs && tabs->indexOf(const_cast<QWidget *>(page)) >= 0 ? tabs : nullptr;
}

// Column captions joined by ","; an empty text so far makes the next caption start anew.
QString JoinCaptions(const QStringList &captions)
{
    QString joined;
    // Example: {"A", "", "C"} gives "A,,C", but {"", "B"} gives "B". While the joined text is
    // still empty, the next caption replaces it instead of being added after a comma.
    for (const QString &caption : captions)
        joined = joined.isEmpty() ? caption : joined + u',' + caption;
    return joined;
}

QStringList HeaderCaptions(const QAbstractItemView *view)
{
    QStringList captions;
    const QAbstractItemModel *model = view->model();
    if (!model)
        return captions;
    // Reads the horizontal display-role header of every model column. Without a model the list
    // stays empty.
    for (int column = 0; column < model->columnCount(); ++column)
        captions.append(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    return captions;
}

// Column i takes entry i; columns past the entries keep their captions.
void SetHeaderCaptions(QAbstractItemView *view, const QStringList &entries)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // Only the shorter of the two lists is used, so entries beyond the model's columns are
    // ignored.
    const int count = int(qMin<qsizetype>(entries.size(), model->columnCount()));
    for (int column = 0; column < count; ++column)
        model->setHeaderData(column, Qt::Horizontal, entries[column], Qt::DisplayRole);
}

void TextComponent(const TWalk &walk, QObject *component, QString (*get)(QObject *),
                   void (*set)(QObject *, const QString &))
{
    // The getter and setter are plain function pointers. The lambdas passed to them capture
    // nothing, so they convert to plain function pointers.
    if (walk.Write)
        walk.Collect(component, get(component));
    else
        set(component, walk.Translated(component));
}

template <class T>
bool Is(const QObject *object)
{
    return qobject_cast<const T *>(object) != nullptr;
}

// One component; returns false when the walk must not enter its children.
bool VisitComponent(const TWalk &walk, QObject *component)
{
    if (auto *label = qobject_cast<QLabel *>(component)) {
        // Tagged labels and status panels are left alone, but the walk still enters their children
        // (true).
        if (ComponentTag(label) >= UntranslatedTag || label->property(StatusPanelProperty).toBool())
            return true;
        if (walk.Write) {
            walk.Collect(label, label->text());
        } else {
            label->setText(walk.Translated(label));
            // The widening starts from the label's current width, so every read pass adds another
            // 6 pixels.
            label->resize(label->width() + 6, label->height());
        }
        return true;
    }
    if (auto *action = qobject_cast<QAction *>(component)) {
        TextComponent(walk, action, [](QObject *o) { return static_cast<QAction *>(o)->text(); },
                      [](QObject *o, const QString &t) { static_cast<QAction *>(o)->setText(t); });
        return true;
    }
    if (auto *menu = qobject_cast<QMenu *>(component)) {
        TextComponent(walk, menu, [](QObject *o) { return static_cast<QMenu *>(o)->title(); },
                      [](QObject *o, const QString &t) { static_cast<QMenu *>(o)->setTitle(t); });
        return true;
    }
    // All four kinds are read and written through QAbstractButton::text. Any other button class
    // falls through to the later checks.
    if (Is<QPushButton>(component) || Is<QCheckBox>(component) || Is<QToolButton>(component)
        || Is<QRadioButton>(component)) {
        TextComponent(walk, component, [](QObject *o) { return static_cast<QAbstractButton *>(o)->text(); },
                      [](QObject *o, const QString &t) { static_cast<QAbstractButton *>(o)->setText(t); });
        return true;
    }
    if (auto *group = qobject_cast<QGroupBox *>(component)) {
        TextComponent(walk, group, [](QObject *o) { return static_cast<QGroupBox *>(o)->title(); },
                      [](QObject *o, const QString &t) { static_cast<QGroupBox *>(o)->setTitle(t); });
        return true;
    }
    // This check is reached only when none of the kinds above matched. A page that is itself a
    // QGroupBox, for example, is translated as a group box, and its tab text is left as it is.
    if (QTabWidget *tabs = TabOfPage(component)) {
        auto *page = static_cast<QWidget *>(component);
        const int index = tabs->indexOf(page);
        if (walk.Write)
            walk.Collect(page, tabs->tabText(index));
        else
            tabs->setTabText(index, walk.Translated(page));
        return true;
    }
    // Our string grid keeps its captions in its grid data, not in the view's header. The captions
    // are written with WriteCommaList, and the grid's contents are not walked (false).
    if (TStringGridData *data = GridDataOf(component)) {
        if (walk.Write)
            walk.Collect(component, WriteCommaList(data->HeaderList()));
        else
            data->SetHeaderList(ReadCommaList(walk.Translated(component)));
        return false;
    }
    // Written with WriteCommaList, whereas the tree view and the status bar below join their texts
    // plainly with JoinCaptions. All of them are read back with ReadCommaList.
    if (auto *table = qobject_cast<QTableWidget *>(component)) {
        if (walk.Write)
            walk.Collect(table, WriteCommaList(HeaderCaptions(table)));
        else
            SetHeaderCaptions(table, ReadCommaList(walk.Translated(table)));
        return false;
    }
    // A tree view whose header is hidden does not match here. It falls through to true, so the
    // walk enters its children.
    if (auto *view = qobject_cast<QTreeView *>(component); view && !view->isHeaderHidden()) {
        if (walk.Write)
            walk.Collect(view, JoinCaptions(HeaderCaptions(view)));
        else
            SetHeaderCaptions(view, ReadCommaList(walk.Translated(view)));
        return false;
    }
    if (auto *bar = qobject_cast<QStatusBar *>(component)) {
        const QList<QLabel *> panels = StatusPanels(bar);
        if (walk.Write) {
            QStringList texts;
            for (const QLabel *panel : panels)
                texts.append(panel->text());
            walk.Collect(bar, JoinCaptions(texts));
        } else {
            const QStringList entries = ReadCommaList(walk.Translated(bar));
            // Entries beyond the last panel, and panels beyond the last entry, are left alone.
            for (qsizetype i = 0; i < entries.size() && i < panels.size(); ++i)
                panels[i]->setText(entries[i]);
        }
        return false;
    }
    return true;
}

void Walk(const TWalk &walk, QObject *parent)
{
    // Children are visited in creation order, each before its own children.
    const QObjectList children = parent->children();
    for (QObject *child : children) {
        // An unnamed object is not visited, but its children are. The exception is an unnamed grid
        // or status bar, whose inner children are not entered either.
        bool enter = true;
        if (!child->objectName().isEmpty())
            enter = VisitComponent(walk, child);
        else if (IsStringGrid(child) || qobject_cast<QStatusBar *>(child))
            enter = false;
        if (enter)
            Walk(walk, child);
    }
}

} // namespace

void ContoFt(TeLanguage *fl, QWidget *win, const QString &winName, bool write)
{
    // With a null table or a null window, both passes do nothing.
    if (!fl || !win)
        return;
    Walk(TWalk{fl, winName, write}, win);
}

void SetComponentTag(QObject *component, int tag)
{
    // The tag is stored as a dynamic property, so any QObject can carry one without subclassing.
    component->setProperty(TagProperty, tag);
}

int ComponentTag(const QObject *component)
{
    return component->property(TagProperty).toInt();
}

QLabel *AddStatusPanel(QStatusBar *bar, int width)
{
    // Left unnamed, so Walk never visits the panel on its own. Only the status bar's visit reaches
    // it.
    auto *panel = new QLabel(bar);
    panel->setProperty(StatusPanelProperty, true);
    panel->setFixedWidth(width);
    bar->addWidget(panel);
    return panel;
}

QList<QLabel *> StatusPanels(const QStatusBar *bar)
{
    QList<QLabel *> panels;
    // Searches the whole bar recursively and keeps only the labels flagged by AddStatusPanel.
    // Other labels inside the bar are not panels.
    const QList<QLabel *> labels = bar->findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->property(StatusPanelProperty).toBool())
            panels.append(label);
    }
    return panels;
}
