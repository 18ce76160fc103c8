/*
 * Tries to begin a write on the calling thread's own connection and rolls it back at once, so
 * success means that the lock was free. The busy scope bounds the attempt and tells a wait that
 * was given up from other failures.
 */
#include "DatabaseWriteWait.h"

#include "DatabaseBusyScope.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace DatabaseWriteWait {

Result wait(const QString &dataDir, DbFile file, int maxWaitMs, const std::atomic_bool *stop, QString *error)
{
    Result result = Result::Failed;
    {
        QString message;
        QSqlDatabase db = Database::connection(dataDir, file, &message);
        if (!db.isValid()) {
            if (error)
                *error = message;
        } else {
            DatabaseBusyScope waiting(db, maxWaitMs, stop);
            QSqlQuery query(db);
            if (SqlDialect::current().beginWrite(db, query)) {
                query.exec(QStringLiteral("ROLLBACK"));
                result = Result::Free;
            } else if (waiting.gaveUp()) {
                // A stop set just as the time runs out still counts as Stopped, and *error stays
                // untouched.
                result = stop && stop->load() ? Result::Stopped : Result::TimedOut;
                if (error && result == Result::TimedOut)
                    *error = SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
            } else if (error) {
                *error = SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
            }
        }
    }
    // The block above has ended, so the scope has restored the connection's usual wait while it
    // was still open.
    Database::closeThreadConnections();
    return result;
}

} // namespace DatabaseWriteWait
