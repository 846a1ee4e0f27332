#pragma once

#include "RecordWriter.h"

#include <functional>

class TBaseScriptHost;
class TScriptRunner;

// The value processor of a window or tool that owns a script runner: a value-processing
// expression runs wrapped into a unit with its value quoted in place of "{VALUE}", and its
// assignment to ResultValue is the processed value (empty when it assigns nothing). A code
// field runs its own unit. Compile errors are raised; errors while Main runs go to the
// runner's OnCallFailed.
class TScriptValueProcessor : public TValueProcessor
{
public:
    TScriptValueProcessor(TScriptRunner &runner, TBaseScriptHost &host) : FRunner(runner), FHost(host) {}

    QString ProcessValue(const TFieldRule &field, const QString &value) override;
    void RunCode(const TFieldRule &field) override;

    // Runs before a field's script: the owner makes the field its current content field.
    std::function<void(const TFieldRule &field)> OnField;

private:
    TScriptRunner &FRunner;
    TBaseScriptHost &FHost;
};
