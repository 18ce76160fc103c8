#include "DatabaseBusyScope.h"

#include "Database.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>

namespace {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The pauses between two looks at the lock, as SQLite's own handler makes them: short at
// first, so that a lock held for a moment costs a moment.
constexpr int Pauses[] = {1, 2, 5, 10, 15, 20, 25};

} // namespace

DatabaseBusyScope::DatabaseBusyScope(const QSqlDatabase &db, int maxWaitMs, const std::atomic_bool *stop)
    : m_maxWaitMs(maxWaitMs)
    , m_stop(stop)
{
    sqlite3 *handle = sqliteHandle(db);
    if (!handle)
        return;
    m_handle = handle;
    sqlite3_busy_handler(handle, &DatabaseBusyScope::onBusy, this);
}

DatabaseBusyScope::~DatabaseBusyScope()
{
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
