#pragma once

#include "MessageSeam.h"

#include <QList>
#include <QStringList>

// Answers message boxes from a queue instead of a person, and remembers what was shown.
// Installed for its lifetime; a question with no queued answer is answered "Cancel"/"No"
// and recorded, so a test sees it instead of hanging.
class TScriptedMessages final : public TMessageSeam
{
public:
    TScriptedMessages();
    ~TScriptedMessages() override;

    void Answer(TMsgAnswer answer) { FAnswers.append(answer); }
    TMsgAnswer Show(TMsgKind kind, const QString &caption, const QString &text) override;

    struct TShown
    {
        TMsgKind Kind;
        QString Caption;
        QString Text;
    };
    const QList<TShown> &Shown() const { return FShown; }
    QStringList Texts() const;
    void Clear() { FShown.clear(); }

private:
    TMessageSeam *FPrevious;
    QList<TMsgAnswer> FAnswers;
    QList<TShown> FShown;
};
