#include "DatabaseBusyScope.h"

#include "NativeHandle.h"

#include "Database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// The server scopes open on this thread, which a lock wait that ran out concerns.
thread_local std::vector<DatabaseBusyScope *> t_serverScopes;

// The pauses between two looks at the lock, as SQLite's own handler makes them: short at
// first, so that a lock held for a moment costs a moment.
constexpr int Pauses[] = {1, 2, 5, 10, 15, 20, 25};

} // namespace

DatabaseBusyScope::DatabaseBusyScope(const QSqlDatabase &db, int maxWaitMs, const std::atomic_bool *stop)
    : m_maxWaitMs(maxWaitMs)
    , m_stop(stop)
{
    sqlite3 *handle = NativeHandle::sqlite(db);
    if (!handle) {
        startServer(db);
        return;
    }
    m_handle = handle;
    sqlite3_busy_handler(handle, &DatabaseBusyScope::onBusy, this);
}

void DatabaseBusyScope::startServer(const QSqlDatabase &db)
{
    PGconn *conn = NativeHandle::server(db);
    if (!conn)
        return;
    // The server's 0 waits for ever; "not at all" is the shortest wait it knows.
    const int timeout = m_maxWaitMs == Forever ? 0 : std::max(m_maxWaitMs, 1);
    if (!QSqlQuery(db).exec(QStringLiteral("SET lock_timeout = %1").arg(timeout)))
        return;
    m_server = conn;
    m_db = db;
    t_serverScopes.push_back(this);
    if (!m_stop)
        return;
    PGcancel *cancel = PQgetCancel(conn);
    if (!cancel)
        return;
    m_watcher = std::thread([this, cancel] {
        // Asked again while the scope lasts: a cancel that reaches the session between two
        // statements is dropped by the server, and the wait may only begin after it.
        while (!m_ending.load()) {
            if (m_stop->load()) {
                m_gaveUp.store(true);
                char ignored[256];
                PQcancel(cancel, ignored, sizeof ignored);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        PQfreeCancel(cancel);
    });
}

void DatabaseBusyScope::endServer()
{
    m_ending.store(true);
    if (m_watcher.joinable())
        m_watcher.join();
    t_serverScopes.erase(std::remove(t_serverScopes.begin(), t_serverScopes.end(), this), t_serverScopes.end());
    // What every connection waits (Database::busyTimeout()); the server's 0 would be for ever.
    QSqlQuery(m_db).exec(QStringLiteral("SET lock_timeout = %1").arg(std::max(Database::busyTimeout(), 1)));
}

void DatabaseBusyScope::noteError(const QSqlError &error)
{
    if (t_serverScopes.empty())
        return;
    const QString state = error.nativeErrorCode();
    // 55P03: lock_timeout ran out. 57014: cancelled, which only a stopped scope asks for.
    const bool lockWait = state == QLatin1String("55P03");
    for (DatabaseBusyScope *scope : t_serverScopes) {
        if (lockWait || (state == QLatin1String("57014") && scope->m_stop && scope->m_stop->load()))
            scope->m_gaveUp.store(true);
    }
}

DatabaseBusyScope::~DatabaseBusyScope()
{
    if (m_server)
        endServer();
    // What the connection was opened with (QSQLITE_BUSY_TIMEOUT is SQLite's own handler).
    if (m_handle)
        sqlite3_busy_timeout(static_cast<sqlite3 *>(m_handle), Database::busyTimeout());
}

int DatabaseBusyScope::onBusy(void *self, int count)
{
    auto *scope = static_cast<DatabaseBusyScope *>(self);
    if (count == 0)
        scope->m_waiting.start();
    const qint64 waited = scope->m_waiting.elapsed();
    const bool stopped = scope->m_stop && scope->m_stop->load();
    const bool overdue = scope->m_maxWaitMs != Forever && waited >= scope->m_maxWaitMs;
    if (stopped || overdue) {
        scope->m_gaveUp.store(true);
        return 0;
    }
    int pause = Pauses[std::min<size_t>(size_t(count), std::size(Pauses) - 1)];
    if (scope->m_maxWaitMs != Forever)
        pause = int(std::min<qint64>(pause, scope->m_maxWaitMs - waited));
    sqlite3_sleep(std::max(pause, 1));
    return 1;
}
