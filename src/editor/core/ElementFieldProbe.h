#pragma once

#include "ElementRules.h"

#include <QString>
#include <QStringList>

// The logic of the element field dialog: the rule as the editor holds it, with the edited
// row's element settings as the dialog has it. The page is read with the whole rule's
// query, so the field's values are those a run collects, record for record.
class TElementFieldProbe
{
public:
    // memo is the content-field list, row its 0-based row of the field.
    TElementFieldProbe(const QString &memo, const TRecordElements &records, int row);

    void SetField(const TElementField &field);
    QString Value() const { return FValue; }
    QString Memo() const;
    const TRecordElements &Records() const { return FRecords; }
    // The reader's query, with the field's elements marked for outlining.
    QString PreviewQuery() const;

    struct TPreview
    {
        QString Error;       // a selector rejected, or the settings wrong; names the field
        QStringList Values;  // the field's value in each record
        bool Read = false;
    };
    TPreview ReadPreview(const QString &answer) const;

private:
    QString FMemo;
    TRecordElements FRecords;
    int FRow;
    QString FValue;
};
