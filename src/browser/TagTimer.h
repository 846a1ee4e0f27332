#pragma once

#include <QTimer>

// A timer with the Tag the window steps keep their small state in (which step armed it, how
// many attempts were made). "Enabled" is isActive(); every tick stops its own timer first,
// so each arming gives exactly one tick.
class TTagTimer : public QTimer
{
    Q_OBJECT
public:
    explicit TTagTimer(QObject *parent = nullptr) : QTimer(parent) {}

    int Tag = 0;

    // Off, then on with the interval: the full interval counts again from now.
    void Restart(int intervalMs)
    {
        stop();
        setInterval(intervalMs);
        start();
    }
};
