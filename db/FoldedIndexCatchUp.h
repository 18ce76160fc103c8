#pragma once

#include <QSqlDatabase>
#include <QString>

// The indexes of folded texts (FILESERVER_fold, OCRTEXT_fold, OCRTEXT_squeezed) need the
// program's folding (ArabicFolding), which no other SQLite client has. So that any client can
// write the tables, Arch.db's own triggers call no function of this program: a written row only
// gets a row in a waiting table (FILESERVER_folded by sn, OCRTEXT_folded by id) marked pending,
// and the waiting table holds the folded values of every row that is indexed, so that the
// contentless indexes are kept by its triggers with plain SQL (a row is removed from such an
// index by handing it the values it was given).
//
// The program folds a pending row at once: attach() gives a connection of its own temporary
// triggers that fold each row as it is marked. Rows written by other clients (the sqlite3
// shell, a restored dump) wait until run() folds them: at start-up (Database opening Arch.db)
// and in marqelo-admin. Until then the flexible search does not find them; the exact search
// does.
class FoldedIndexCatchUp final
{
public:
    static QString itemTable() { return QStringLiteral("FILESERVER_folded"); }
    static QString pageTable() { return QStringLiteral("OCRTEXT_folded"); }

    // Makes the connection's temporary triggers that fold rows as they are marked; the folding
    // functions (FoldSqlFunction) must be installed on it first. Does nothing on a file without
    // the waiting tables (before its upgrade). False when a trigger could not be made.
    static bool attach(const QSqlDatabase &db);

    // Folds the pending rows, batchRows per short write transaction, until none is left; a
    // read alone when none is, so that opening an archive never waits for another writer.
    // *folded gets the number of rows folded. An index that took more than one batch is listed
    // for the merge (SchemaMigrations::indexMergeTable()), as after a fill. False and *error
    // when a batch fails (that batch is undone; the ones before stay).
    static bool run(const QSqlDatabase &db, int batchRows = 1000, QString *error = nullptr, qint64 *folded = nullptr);

    // The rows waiting to be folded; -1 on failure.
    static qint64 pending(const QSqlDatabase &db);
};
