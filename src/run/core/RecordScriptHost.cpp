/*
 * Answers three record-script names once the base host has declined them: the current record's
 * text, one value written into the current field's own column, and CoyOneCol, told whether the
 * writer filters by key.
 */
#include "RecordScriptHost.h"

#include "FieldRules.h"
#include "RecordHostNames.h"
#include "RecordWriter.h"
#include "ScriptAux.h"

bool TRecordScriptHost::GetValue(const QString &name, QList<TValue> &args, TValue &result)
{
    if (TBaseScriptHost::GetValue(name, args, result))
        return true;
    if (SameName(name, u"GetHtmlSource_Cur")) {
        result = TValue(FRecordText.toString());
    } else if (SameName(name, u"SetOneValue")) {
        // Without a current field nothing is written, yet the call still succeeds with an empty
        // value.
        if (FField)
            SetOneValue(FTable, FField->OwnColumn, HostArg(args, 0, name));
        result = TValue();
    } else if (SameName(name, u"CoyOneCol")) {
        result = TValue(CoyOneCol(FTable, FWriter && FWriter->Filtering(), HostArg(args, 0, name)));
    } else {
        return false;
    }
    return true;
}
