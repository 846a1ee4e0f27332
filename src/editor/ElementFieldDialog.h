#pragma once

#include "ElementFieldProbe.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTimer;
class TBrowserControl;

// The element field dialog of the content grid's "…": the selector relative to the record,
// what to take, and the values the field takes from the rule's test page, the elements it
// takes outlined there. OK refuses settings the reader cannot follow or a selector
// the browser rejects; the logic is TElementFieldProbe's.
class TElementFieldDialog : public QDialog
{
    Q_OBJECT
public:
    TElementFieldDialog(QWidget *parent, const QString &fieldName, const QString &url, const TElementFieldProbe &probe);

    // The field's VALUE as the dialog leaves it.
    QString Value() const { return FProbe.Value(); }

    QLineEdit *edtSelector;
    QComboBox *cbTake;      // "text", "attr", "html"
    QLineEdit *edtAttr;
    QCheckBox *chkAbsolute;
    QListWidget *lstPreview;
    QLabel *lblState;
    TBrowserControl *Browser;

    void accept() override;

signals:
    // After each reading of the page, with its values shown.
    void PreviewShown();

private:
    void FieldEdited();
    void ReadPage();

    QString FFieldName;
    TElementFieldProbe FProbe;
    QTimer *FDelay;
    bool FLoaded = false;
};
