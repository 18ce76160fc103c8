#pragma once

#include <QString>

#include "EngineChoice.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A place in the queue for the card-counter lock (see CardCounterLock): a thread of its own
// opens the lock file, announces that it waits (a shared record lock on byte 1, seen by every
// workstation) and blocks until the record lock on byte 0 is free (F_OFD_SETLKW), so that it
// is served the moment the holder lets go, not at its next look. A workstation that comes
// later, or the holder that wants the lock back straight away, finds the announcement and
// queues too (CardCounterLock::tryTake), so the lock goes round the waiters instead of back
// to whoever was quickest.
//
// The blocked call cannot be interrupted, so a cancelled ticket is left to its thread: when
// the lock comes to it, it lets it go at once. The thread owns what it needs (the ticket is
// shared), so nothing waits for it, and a program that ends takes it along.
//
// On a server installation the place is the server's own queue for the advisory lock
// (ServerAdvisoryLock): the thread's session waits in pg_advisory_lock, and a cancelled
// ticket stops that wait at once (the server is asked to cancel the statement).
//
// Threads: start(), state(), wait(), cancel() and takeDescriptor() may be called from any
// thread; notify runs on the ticket's thread.
class ServerAdvisoryLock;

class CardLockTicket final : public std::enable_shared_from_this<CardLockTicket>
{
public:
    enum class State { Waiting, Granted, Failed };

    // Starts waiting at once for the lock file at lockFilePath. notify, when given, is called
    // from the ticket's thread once the state leaves Waiting, unless cancel() came first.
    static std::shared_ptr<CardLockTicket> start(const QString &lockFilePath, std::function<void()> notify = {});
    // The same for the lock of the server installation of choice.
    static std::shared_ptr<CardLockTicket> start(const EngineChoice &choice, std::function<void()> notify = {});

    State state() const;
    // Blocks until the state leaves Waiting or timeoutMs passes (-1: as long as it takes);
    // true when it left Waiting.
    bool wait(int timeoutMs = -1) const;
    // The waiter is announced to the other workstations (it may be served any moment).
    bool isAnnounced() const;
    // Gives up the place: nothing is notified any more, and the lock, if it was granted and
    // not taken over, or when it comes later, is let go at once.
    void cancel();
    // Granted: the descriptor that holds the record lock on byte 0, for CardCounterLock to
    // take over (once); -1 otherwise.
    int takeDescriptor();
    // Granted on a server: the session that holds the advisory lock (once); null otherwise.
    std::unique_ptr<ServerAdvisoryLock> takeServerLock();
    // Failed: why, for the user.
    QString error() const;

    CardLockTicket(const CardLockTicket &) = delete;
    CardLockTicket &operator=(const CardLockTicket &) = delete;
    ~CardLockTicket();

private:
    explicit CardLockTicket(const QString &lockFilePath, std::function<void()> notify);
    void run();
    void runOnServer();

    const QString m_path;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::function<void()> m_notify;
    State m_state = State::Waiting;
    bool m_announced = false;
    bool m_cancelled = false;
    int m_fd = -1; // granted and not taken over yet
    std::unique_ptr<ServerAdvisoryLock> m_server; // on a server: waits, then holds until taken over
    QString m_error;
};
