#pragma once

#include "ScriptValue.h"

#include <QList>
#include <QString>

// The callbacks through which a script reaches its window: every read or call of a name the
// interpreter does not know goes to GetValue, every assignment to such a name to SetValue.
// Each returns true when it answered; an unanswered name is reported as unknown.
class TScriptHost
{
public:
    virtual ~TScriptHost() = default;
    virtual bool GetValue(const QString &name, QList<TValue> &args, TValue &result) = 0;
    virtual bool SetValue(const QString &name, const TValue &value) = 0;
};
