#pragma once

#include "EngineChoice.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

struct pg_conn;
struct pg_cancel;

// A lock that workstations of a server installation share through the server: a session-level
// advisory lock (pg_try_advisory_lock / pg_advisory_lock with a fixed key pair) held by a
// connection of its own, apart from the connections that read and write the tables, so that
// transactions begin and end inside it without touching it. The server gives the lock up when
// the session ends, however it ends: a workstation that is killed or loses its network
// releases it with its connection, with nothing left to take over.
//
// Waiters are served in turn by the server itself: a blocked pg_advisory_lock is queued, and
// the lock passes to the first in the queue the moment the holder lets go, so one that tries
// again straight away finds it taken.
//
// The session names its workstation and account (application_name), which the administrator
// sees through pg_stat_activity beside the holder's pg_locks row.
//
// One object is used from one thread at a time; it may pass from thread to thread between
// calls (the waiting ticket's thread hands it over). cancel() may be called from any thread.
class ServerAdvisoryLock final
{
public:
    enum class Result { Taken, Busy, Cancelled, Error };

    // Keys of the card-counter lock. The pair form (objsubid 2 in pg_locks) never meets the
    // single-number keys of the write transactions.
    static constexpr int CardCounterClass = 0x4d51; // "MQ"
    static constexpr int CardCounterObject = 1;

    explicit ServerAdvisoryLock(const EngineChoice &choice, int classKey = CardCounterClass,
                                int objectKey = CardCounterObject);
    ~ServerAdvisoryLock(); // ends the session, which releases the lock
    ServerAdvisoryLock(const ServerAdvisoryLock &) = delete;
    ServerAdvisoryLock &operator=(const ServerAdvisoryLock &) = delete;

    // One attempt, never blocking: Taken, Busy (held by another session, or given to a
    // waiter), Error with an Arabic message (server down, refused).
    Result tryTake(QString *error = nullptr);
    // Waits in the server's queue until the lock is taken; queued runs once the request is
    // on its way. Cancelled when cancel() stopped the wait.
    Result take(const std::function<void()> &queued = {}, QString *error = nullptr);
    // Stops a take() that is waiting (from another thread); later take() calls return at once.
    void cancel();
    // Lets go of the lock; the session stays open for the next take. True when not taken.
    bool release(QString *error = nullptr);
    bool isTaken() const { return m_taken; }

    // This program's name for its sessions: "Marqelo <account>@<workstation>".
    static QString applicationName();

    struct Holder
    {
        qint64 pid = 0; // the server process of the holder's session
        QString host;
        QString account;
        QDateTime since;
    };
    // The session that holds the lock of choice's database now, if any; nullopt with
    // *error empty when none holds it, nullopt with *error when the server cannot say.
    static std::optional<Holder> holder(const EngineChoice &choice, QString *error = nullptr,
                                        int classKey = CardCounterClass, int objectKey = CardCounterObject);
    // Whether sessions wait for the lock.
    static bool hasWaiters(const EngineChoice &choice, int classKey = CardCounterClass,
                           int objectKey = CardCounterObject);
    // Ends the session with server process pid (pg_terminate_backend), which frees what it
    // holds; false and *error when the server refuses (the role may not) or cannot be reached.
    static bool terminate(const EngineChoice &choice, qint64 pid, QString *error = nullptr);

    // The administrator's reset: ends the holder's session, if any, which frees the lock at once.
    // True when the lock is free afterwards as far as this call knows.
    static bool endHolder(const EngineChoice &choice, QString *error = nullptr);

private:
    bool connect(QString *error);
    void disconnect();

    const EngineChoice m_choice;
    const int m_classKey;
    const int m_objectKey;
    pg_conn *m_conn = nullptr;
    std::mutex m_cancelMutex;
    pg_cancel *m_cancel = nullptr;
    bool m_cancelled = false;
    bool m_taken = false;
};
