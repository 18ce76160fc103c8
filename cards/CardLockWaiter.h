#pragma once

#include <QString>

class CardCounterLock;
class QWidget;

// Takes the card-counter lock for an Add or Save without freezing the window: it tries at
// once and, while another workstation holds the lock, tries again every 200 milliseconds
// inside a local event loop. After one second of waiting it shows a small modeless box
// (object name "cardLockWaitBox") whose "الغاء" button gives up the wait.
//
// Because events are processed while waiting, the caller keeps its own Add/Save commands
// from being started again until acquire() returns.
class CardLockWaiter final
{
public:
    // True once the lock is taken. False with an empty *error when the user cancelled (nothing
    // has been written and no number used), false with a message when the lock cannot be
    // taken at all (missing folder, unreadable file).
    static bool acquire(CardCounterLock &lock, QWidget *parent, QString *error = nullptr);

    static constexpr int RetryMs = 200;
    static constexpr int BoxDelayMs = 1000;
};
