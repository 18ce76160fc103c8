#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>

#include <atomic>
#include <thread>

class QSqlError;

// How long the statements of one connection wait for another connection's lock, for as long as
// this object lives on the connection's thread; afterwards the connection waits as every
// connection does (Database::busyTimeout()).
//
// Inside the scope a statement that meets a lock waits at most maxWaitMs in all (0: not at
// all) and, when a stop flag is given, no longer than until it is set; then it fails with the
// engine's "database is locked", and gaveUp() says that this is why. So a caller that must
// not wait while holding something others need (the card-counter lock) fails at once and
// waits elsewhere, and a wait that runs on a worker thread can be cancelled.
//
// On SQLite the scope is the engine's busy handler. On a PostgreSQL server it is the session's
// lock_timeout, set for the scope's life, and a lock wait that ran out (SQLSTATE 55P03) is
// what gaveUp() reports, as SQLite's "database is locked" is: the db layer hands each failed
// statement's error to noteError(). A stop flag is watched by a thread of the scope's, which
// asks the server to cancel the waiting statement once it is set.
// Scopes do not nest on one connection.
class DatabaseBusyScope final
{
public:
    static constexpr int Forever = -1;

    DatabaseBusyScope(const QSqlDatabase &db, int maxWaitMs, const std::atomic_bool *stop = nullptr);
    ~DatabaseBusyScope();
    DatabaseBusyScope(const DatabaseBusyScope &) = delete;
    DatabaseBusyScope &operator=(const DatabaseBusyScope &) = delete;

    // Whether the scope is on a connection (an SQLite or server connection that is open).
    bool isActive() const { return m_handle != nullptr || m_server != nullptr; }
    // A statement failed inside the scope because another connection held the database
    // longer than the scope lets it wait (or the stop flag was set meanwhile).
    bool gaveUp() const { return m_gaveUp.load(); }
    // Clears gaveUp() (between the attempts of a caller that tries again).
    void reset() { m_gaveUp.store(false); }

    // A statement on this thread failed with error: on a server, a lock wait that ran out (or
    // was cancelled for a stop) makes every server scope open on this thread give up.
    static void noteError(const QSqlError &error);

private:
    static int onBusy(void *self, int count);
    void startServer(const QSqlDatabase &db);
    void endServer();

    void *m_handle = nullptr; // sqlite3*
    int m_maxWaitMs = 0;
    const std::atomic_bool *m_stop = nullptr;
    QElapsedTimer m_waiting; // since the current statement first met the lock
    std::atomic_bool m_gaveUp{false};
    void *m_server = nullptr; // PGconn*
    QSqlDatabase m_db;
    std::thread m_watcher; // cancels a waiting statement once *m_stop is set
    std::atomic_bool m_ending{false};
};
