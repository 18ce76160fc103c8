#include "WriteTransaction.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "NativeHandle.h"
#include "SqlDialect.h"

namespace {

// Savepoint names need only differ from those still open on the connection.
thread_local quint64 t_savepointSerial = 0;

} // namespace

bool WriteTransaction::isOpen(const QSqlDatabase &db)
{
    // The engine knows best: a transaction begun by any statement on this connection counts.
    if (sqlite3 *handle = NativeHandle::sqlite(db))
        return sqlite3_get_autocommit(handle) == 0;
    // A transaction that failed on the server is still open until it is rolled back.
    if (PGconn *handle = NativeHandle::server(db)) {
        const PGTransactionStatusType status = PQtransactionStatus(handle);
        return status == PQTRANS_INTRANS || status == PQTRANS_INERROR || status == PQTRANS_ACTIVE;
    }
    return false;
}

WriteTransaction::WriteTransaction(const QString &dataDir, DbFile file)
    : m_path(Database::displayName(dataDir, file))
{
    m_db = Database::connection(dataDir, file, &m_error);
    if (!m_db.isValid())
        return;
    if (isOpen(m_db)) {
        m_savepoint = QStringLiteral("marqelo_write_%1").arg(++t_savepointSerial);
        m_active = run(QStringLiteral("SAVEPOINT ") + m_savepoint);
        // A server transaction begun another way (QSqlDatabase::transaction()) has not taken
        // the file's write lock yet; taking it again in one that has is a no-op.
        if (m_active && SqlDialect::current().engine() == SqlDialect::Engine::PostgreSQL)
            m_active = run(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema()))"));
        if (!m_active)
            m_savepoint.clear();
    } else {
        QSqlQuery query(m_db);
        m_active = SqlDialect::current().beginWrite(m_db, query);
        if (!m_active)
            m_error = SqlDialect::current().errorMessage(query.lastError(), m_path);
    }
    if (!m_active)
        m_db = QSqlDatabase();
}

WriteTransaction::~WriteTransaction()
{
    rollback();
}

bool WriteTransaction::run(const QString &statement)
{
    QSqlQuery query(m_db);
    if (query.exec(statement))
        return true;
    m_error = SqlDialect::current().errorMessage(query.lastError(), m_path);
    return false;
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    const bool done = isNested() ? run(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint)
                                 : run(QStringLiteral("COMMIT"));
    if (!done) {
        const QString error = m_error;
        rollback();
        m_error = error;
        return false;
    }
    m_active = false;
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    QSqlQuery query(m_db);
    if (isNested()) {
        // Undone, then closed: the outer transaction goes on without these writes.
        query.exec(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
        query.exec(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    } else if (isOpen(m_db)) {
        // SQLite ends a transaction by itself after some failures (a full disk, say).
        query.exec(QStringLiteral("ROLLBACK"));
    }
}
