#include "FoldedIndexCatchUp.h"

#include <QSqlError>
#include <QSqlQuery>

#include <limits>

#include "FoldSqlFunction.h"
#include "SchemaMigrations.h"
#include "SqlDialect.h"

namespace {

QString quote(const QString &name)
{
    return SqlDialect::current().quoteIdentifier(name);
}

// One waiting table: its key, the table whose rows it follows, and the folded values it takes
// from a row of that table (aliased "s").
// The indexes it feeds are merged after a catch-up of many rows.
struct Waiting
{
    QString table;
    QString key;
    QString source;
    QString columns;
    QString values;
    QStringList indexes;
};

QList<Waiting> waitingTables()
{
    const QString f = FoldSqlFunction::name();
    // The fields the folded index of items holds: the card's name, notes and editor, and the
    // item's own texts.
    const QStringList itemColumns{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4"), QStringLiteral("s5"),
                                  QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1")};
    QStringList itemValues;
    for (const QString &column : itemColumns)
        itemValues.append(QStringLiteral("%1(s.%2)").arg(f, column));
    return {
        {FoldedIndexCatchUp::itemTable(), QStringLiteral("sn"), QStringLiteral("FILESERVER"),
         itemColumns.join(QLatin1String(", ")), itemValues.join(QLatin1String(", ")),
         {SchemaMigrations::foldedIndexTable()}},
        {FoldedIndexCatchUp::pageTable(), QStringLiteral("id"), QStringLiteral("OCRTEXT"),
         QStringLiteral("text, squeezed"),
         QStringLiteral("%1(s.text), %2(s.text)").arg(f, FoldSqlFunction::squeezedName()),
         {SchemaMigrations::foldedPictureTextIndexTable(), SchemaMigrations::squeezedPictureTextIndexTable()}},
    };
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString messageFor(const QSqlDatabase &db, const QSqlQuery &query)
{
    return SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
}

} // namespace

bool FoldedIndexCatchUp::attach(const QSqlDatabase &db)
{
    if (SqlDialect::current().engine() != SqlDialect::Engine::SQLite)
        return true;
    const QStringList tables = db.tables();
    QSqlQuery query(db);
    for (const Waiting &w : waitingTables()) {
        if (!tables.contains(w.table))
            continue;
        // The row was marked by the file's own trigger in this same statement; its source row
        // is there (the mark follows an insert or an update of it).
        const QString trigger = QStringLiteral(
            "CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER INSERT ON main.%2 WHEN new.pending <> 0 BEGIN "
            "UPDATE %2 SET (%3, pending) = (SELECT %4, 0 FROM main.%5 s WHERE s.%6 = new.%6) "
            "WHERE %6 = new.%6 AND EXISTS (SELECT 1 FROM main.%5 s WHERE s.%6 = new.%6); END")
                                    .arg(quote(QStringLiteral("marqelo_fold_now_") + w.table), quote(w.table), w.columns,
                                         w.values, quote(w.source), w.key);
        if (!query.exec(trigger))
            return false;
    }
    return true;
}

qint64 FoldedIndexCatchUp::pending(const QSqlDatabase &db)
{
    const QStringList tables = db.tables();
    qint64 count = 0;
    QSqlQuery query(db);
    for (const Waiting &w : waitingTables()) {
        if (!tables.contains(w.table))
            continue;
        if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE pending <> 0").arg(quote(w.table))) || !query.next())
            return -1;
        count += query.value(0).toLongLong();
    }
    return count;
}

bool FoldedIndexCatchUp::run(const QSqlDatabase &db, int batchRows, QString *error, qint64 *folded)
{
    if (folded)
        *folded = 0;
    if (SqlDialect::current().engine() != SqlDialect::Engine::SQLite)
        return true;
    const QStringList tables = db.tables();
    QSqlQuery query(db);
    const auto failed = [&] {
        const QString message = messageFor(db, query);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return setError(error, message);
    };
    for (const Waiting &w : waitingTables()) {
        if (!tables.contains(w.table))
            continue;
        const QString table = quote(w.table);
        int batches = 0;
        for (;;) {
            // A read first: nearly every start finds nothing waiting, and must not wait for the
            // write lock another workstation holds.
            if (!query.exec(QStringLiteral("SELECT 1 FROM %1 WHERE pending <> 0 LIMIT 1").arg(table)))
                return setError(error, messageFor(db, query));
            if (!query.next())
                break;
            query.finish();
            ++batches;

            if (!SqlDialect::current().beginWrite(db, query))
                return setError(error, messageFor(db, query));
            // The batch ends at its last pending row, or takes every row left when fewer are.
            query.prepare(QStringLiteral("SELECT %2 FROM %1 WHERE pending <> 0 ORDER BY %2 LIMIT 1 OFFSET ?")
                              .arg(table, w.key));
            query.addBindValue(qMax(batchRows, 1) - 1);
            if (!query.exec())
                return failed();
            const bool more = query.next();
            const qint64 upTo = more ? query.value(0).toLongLong() : std::numeric_limits<qint64>::max();
            query.finish();

            query.prepare(QStringLiteral("UPDATE %1 SET (%2, pending) = (SELECT %3, 0 FROM %4 s WHERE s.%5 = %1.%5) "
                                         "WHERE pending <> 0 AND %5 <= ? AND EXISTS (SELECT 1 FROM %4 s WHERE s.%5 = %1.%5)")
                              .arg(table, w.columns, w.values, quote(w.source), w.key));
            query.addBindValue(upTo);
            if (!query.exec())
                return failed();
            const qint64 done = query.numRowsAffected();
            // A mark whose row is gone (a client that wrote the waiting table itself): the index
            // never held it.
            query.prepare(QStringLiteral("DELETE FROM %1 WHERE pending <> 0 AND %2 <= ?").arg(table, w.key));
            query.addBindValue(upTo);
            if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
                return failed();
            if (folded)
                *folded += done;
        }
        // Many batches leave the index in as many segments, as a fill does: listed for the
        // merge. The few rows of an everyday catch-up are left to FTS5's automerge.
        if (batches > 1 && tables.contains(SchemaMigrations::indexMergeTable())) {
            for (const QString &index : w.indexes) {
                query.prepare(QStringLiteral("INSERT OR IGNORE INTO %1 (name) VALUES (?)")
                                  .arg(quote(SchemaMigrations::indexMergeTable())));
                query.addBindValue(index);
                if (!query.exec())
                    return setError(error, messageFor(db, query));
            }
        }
    }
    return true;
}
