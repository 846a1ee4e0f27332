#pragma once

#include "LangUnit.h"

#include <QString>
#include <memory>
#include <utility>

class QWidget;

// The base of every Garner window. It is not a widget itself: a window derives from its
// Qt class (QMainWindow, QDialog) and from TBaseFrm, and passes itself in, so that the
// main window and the dialogs share one base.
//
// Creation: a window's constructor builds its widgets (what a designer would lay out) and
// names them; FormCreate() then runs, once, after the most derived constructor has
// finished, so that every override (AddOthLanguage included) is in force. CreateForm<T>()
// does exactly that. A derived FormCreate calls TBaseFrm::FormCreate() first.
//
// Destruction: FormDestroy() runs once, from the destructor of the most derived class
// that has a destroy handler of its own (it calls DestroyForm()); a derived FormDestroy
// calls TBaseFrm::FormDestroy() last. ~TBaseFrm runs it when no class did.
class TBaseFrm
{
public:
    explicit TBaseFrm(QWidget *self);
    virtual ~TBaseFrm();
    TBaseFrm(const TBaseFrm &) = delete;
    TBaseFrm &operator=(const TBaseFrm &) = delete;

    // The window's own text-constant table: made in FormCreate, freed in FormDestroy.
    std::unique_ptr<TeLanguage> FL;

    virtual void FormCreate();
    virtual void FormDestroy();
    // Where a window registers its own message texts; called once, from FormCreate.
    virtual void AddOthLanguage(TeLanguage *fl);

    // Runs FormDestroy() unless it has run.
    void DestroyForm();

    QWidget *FormWidget() const { return FSelf; }
    // The window's component name: its object name ("MainFrm"), the section of the
    // language file.
    QString FormName() const;
    // Whether "mail.txt" switched the language-test mode on when the window was made.
    bool IsLangeTest() const { return FIsLangeTest; }

private:
    QWidget *FSelf;
    bool FIsLangeTest = false;
    bool FCreated = false;
    bool FDestroyed = false;
};

// Constructs a window and runs its FormCreate().
template <class TForm, class... TArgs>
std::unique_ptr<TForm> CreateForm(TArgs &&...args)
{
    auto form = std::make_unique<TForm>(std::forward<TArgs>(args)...);
    form->FormCreate();
    return form;
}

// Reads the language-test switch from a "mail.txt": name=value lines; on exactly when the
// value of "test" (the name matched ignoring case, the first such line) is "1". A missing
// or unreadable file is off.
bool ReadLangeTestSwitch(const QString &mailFile);
