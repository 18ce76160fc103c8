#pragma once

#include <QString>

class CardCounterLock;
class QWidget;

// The waits of an Add or Save, without freezing the window: each runs on a thread of its own
// while a local event loop keeps the windows alive, and after BoxDelayMs a small modeless box
// says what is awaited, with a "الغاء" button that gives the wait up.
//
// - acquire(): the card-counter lock, waiting in turn (a CardLockTicket): served the moment
//   the workstation before lets it go (box "cardLockWaitBox").
// - waitForDatabase(): the archive database, which another workstation or program holds for
//   writing; waited for outside the card-counter lock, which Add and Save let go first so
//   that no other workstation waits behind a busy database (box "databaseWaitBox").
//
// Because events are processed while waiting, the caller keeps its own Add/Save commands
// from being started again until the wait returns.
class CardLockWaiter final
{
public:
    // True once the lock is taken. False with an empty *error when the user cancelled (nothing
    // has been written and no number used), false with a message when the lock cannot be
    // taken at all (missing folder, unreadable file).
    static bool acquire(CardCounterLock &lock, QWidget *parent, QString *error = nullptr);

    // Waits until the archive database of dataDir lets a writer in, and at least PauseMs (the
    // store that found it busy is tried again only then). attempt counts the stores that found
    // it busy; from the second on the box shows at once. True when it may be tried again;
    // false with an empty *error when the user cancelled, with a message when the database
    // cannot be reached.
    static bool waitForDatabase(const QString &dataDir, int attempt, QWidget *parent, QString *error = nullptr);

    static constexpr int BoxDelayMs = 1000;
    static constexpr int PauseMs = 100;
};
