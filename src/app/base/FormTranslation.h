#pragma once

#include <QList>
#include <QString>

class QLabel;
class QObject;
class QStatusBar;
class QWidget;
class TeLanguage;

// The collect and translate passes over a window's components. With write true every
// translatable text is registered in fl under winName + "." + the component's object name;
// with write false each is replaced by the text found under that key (an empty text
// clears it). Objects without a name are skipped.
//
// Kinds, first match wins:
//   QLabel (property "tag" below 10001)    text; translated labels grow 6 pixels wider
//   QAction, QMenu                          text / title
//   QPushButton, QCheckBox, QToolButton, QRadioButton   text
//   QGroupBox                               title
//   a page of a QTabWidget                  its tab text
//   string grid: a QTableView over a TStringGridModel (its grid data's header list), or a
//                QTableWidget (its horizontal headers); one comma list
//   list view: a QTreeView with its header shown: headers joined by "," (no quoting);
//                                           read back as a comma list, entry i to column i
//   QStatusBar                              its panels (StatusPanels) the same way
// Edit boxes, panels and tab widgets carry nothing. The walk does not enter string grids
// or status bars.
void ContoFt(TeLanguage *fl, QWidget *win, const QString &winName, bool write);

// A label whose tag is 10001 or more is left alone by both passes.
inline constexpr int UntranslatedTag = 10001;
void SetComponentTag(QObject *component, int tag);
int ComponentTag(const QObject *component);

// A status bar's panels: the unnamed labels added with AddStatusPanel, in order.
QLabel *AddStatusPanel(QStatusBar *bar, int width);
QList<QLabel *> StatusPanels(const QStatusBar *bar);
