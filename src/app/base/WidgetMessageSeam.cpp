/*
 * Turns a message kind into a QMessageBox icon and set of buttons, runs the box modally, and turns
 * the pressed button back into a TMsgAnswer.
 */
#include "WidgetMessageSeam.h"

#include <QApplication>
#include <QMessageBox>

TMsgAnswer TWidgetMessageSeam::Show(TMsgKind kind, const QString &caption, const QString &text)
{
    // The box's parent is the active window, or no parent when no window is active.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (kind) {
    case TMsgKind::Info:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgKind::Warning:
        box.setIcon(QMessageBox::Warning);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgKind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case TMsgKind::YesNo:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        // Escape, and closing the box, answer No here and Cancel in the three-button case below.
        box.setEscapeButton(QMessageBox::No);
        break;
    case TMsgKind::YesNoCancel:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Any other result, including Ok or closing a box that has only Ok, becomes Ok.
    switch (box.exec()) {
    case QMessageBox::Yes: return TMsgAnswer::Yes;
    case QMessageBox::No: return TMsgAnswer::No;
    case QMessageBox::Cancel: return TMsgAnswer::Cancel;
    default: return TMsgAnswer::Ok;
    }
}
