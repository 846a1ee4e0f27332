#include "ScriptedMessages.h"

TScriptedMessages::TScriptedMessages()
    : FPrevious(CurrentMessageSeam())
{
    InstallMessageSeam(this);
}

TScriptedMessages::~TScriptedMessages()
{
    InstallMessageSeam(FPrevious);
}

TMsgAnswer TScriptedMessages::Show(TMsgKind kind, const QString &caption, const QString &text)
{
    FShown.append({kind, caption, text});
    if (!FAnswers.isEmpty())
        return FAnswers.takeFirst();
    switch (kind) {
    case TMsgKind::YesNo: return TMsgAnswer::No;
    case TMsgKind::YesNoCancel: return TMsgAnswer::Cancel;
    default: return TMsgAnswer::Ok;
    }
}

QStringList TScriptedMessages::Texts() const
{
    QStringList texts;
    for (const TShown &shown : FShown)
        texts.append(shown.Text);
    return texts;
}
