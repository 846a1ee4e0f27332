/*
 * Runs field scripts through the shared runner, and tells the owner about each field before its
 * script runs.
 */
#include "ScriptValueProcessor.h"

#include "ScriptHostNames.h"
#include "ScriptRunner.h"
#include "ScriptValueProcessing.h"

QString TScriptValueProcessor::ProcessValue(const TFieldRule &field, const QString &value)
{
    if (field.ProResult.isEmpty())
        return value;
    if (OnField)
        OnField(field);
    // Clearing first keeps an earlier field's result from coming back when this expression assigns
    // nothing.
    FHost.ClearResult();
    FRunner.RunPasCode(WrapValueExpression(field.ProResult, value));
    return FHost.FRunPas_Pro_Result;
}

void TScriptValueProcessor::RunCode(const TFieldRule &field)
{
    if (OnField)
        OnField(field);
    FRunner.RunPasCode(field.Value);
}
