/*
 * Wraps a line edit and an ellipsis tool button as one widget; the edit holds the text and the
 * button's click comes out as the ButtonClick signal.
 */
#include "ButtonEdit.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

TButtonEdit::TButtonEdit(QWidget *parent) : QWidget(parent), FEdit(new QLineEdit(this)), FButton(new QToolButton(this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(FEdit);
    layout->addWidget(FButton);
    FButton->setText(u"..."_s);
    // The button takes no focus, so tabbing and focusing the widget always land in the edit
    // through the focus proxy.
    FButton->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(FEdit);
    connect(FButton, &QToolButton::clicked, this, &TButtonEdit::ButtonClick);
}

QString TButtonEdit::text() const
{
    return FEdit->text();
}

void TButtonEdit::setText(const QString &text)
{
    FEdit->setText(text);
}
