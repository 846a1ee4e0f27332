#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

// Runs action on the first modal window of type TForm once it is up, so that a test can
// drive a dialog that its caller shows with exec(). Polls instead of waiting a fixed time;
// gives up after timeoutMs (the test then sees the dialog still open or its caller's result).
template <class TForm>
void WhenModal(std::function<void(TForm *)> action, int timeoutMs = 20000)
{
    auto deadline = std::make_shared<QDeadlineTimer>(timeoutMs);
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [action, deadline, poll] {
        if (auto *form = qobject_cast<TForm *>(QApplication::activeModalWidget())) {
            if (form->isVisible()) {
                action(form);
                *poll = nullptr; // breaks the cycle of the shared function holding itself
                return;
            }
        }
        if (deadline->hasExpired()) {
            *poll = nullptr;
            return;
        }
        QTimer::singleShot(10, qApp, [poll] {
            if (*poll)
                (*poll)();
        });
    };
    QTimer::singleShot(0, qApp, [poll] {
        if (*poll)
            (*poll)();
    });
}
