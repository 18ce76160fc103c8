/*
 * Runs a whole move in one call: it refuses an unsuitable source or target, opens the local
 * databases, then builds, fills and verifies the server's schemas over a connection of its own.
 * The table list drives the copy, and each table is summed twice, once while its rows are read and
 * once from what the server gives back. From BEGIN on, failures inside the transaction go through
 * one rollback helper. The switch of configuration and the renaming of the files come after the
 * commit, in that order, so an earlier failure leaves the local files in use.
 */
#include "ServerMove.h"

#include "LeftToRight.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <cstring>

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "Database.h"
#include "DurableFile.h"
#include "ServerSchema.h"
#include "SqlDialect.h"

namespace {

// Dialect for text sent to the server. The move talks to two engines at once, and run sets the
// current dialect to SQLite, so statements for the target take their quoting, options and error
// texts from this object instead.
const SqlDialect &server()
{
    static const SqlDialect postgres(SqlDialect::Engine::PostgreSQL);
    return postgres;
}

// One table to copy: where it lives, and what the target needs before and after its rows arrive.
struct Table
{
    DbFile file;
    QString name;
    QString key;          // the column the database gives on insert; empty: none
    // When true, the target is emptied before the copy. Left false for a table whose schema steps
    // insert rows, the extra rows would either collide with copied keys or make the final
    // comparison fail.
    bool hasFirstRows;    // the new schema wrote rows (counter rows, MASTER) that the copy replaces
};

// The complete list of what is moved. A table missing here is neither copied nor compared, and
// nothing reports it, so a new table of the archive needs a row here. Where the key comes from
// constFirst(), the key column has to stay first in that set's tableColumns().
QList<Table> tables()
{
    return {
        {DbFile::Classes, QStringLiteral("Class"), CClaSet::tableColumns().constFirst().name, false},
        {DbFile::Arch, QStringLiteral("FILESERVER"), CDFSet::tableColumns().constFirst().name, true},
        {DbFile::Arch, QStringLiteral("FLOW"), CFLOWSET::tableColumns().constFirst().name, true},
        {DbFile::Arch, QStringLiteral("OCRTEXT"), QStringLiteral("id"), false},
        {DbFile::Arch, QStringLiteral("ITEMDIGEST"), QString(), false},
        {DbFile::Users, QStringLiteral("USERS"), CUserSet::tableColumns().constFirst().name, true},
    };
}

// Names the table with its schema, so the copy statements do not depend on the search_path, which
// changes while the schemas are made.
QString qualified(DbFile file, const QString &table)
{
    return server().quoteIdentifier(Database::schemaName(file)) + QLatin1Char('.') + server().quoteIdentifier(table);
}

// An order-independent checksum of rows: the sum of the first eight bytes of each row's
// SHA-256 over its values as texts (NULL marked apart from every text), with the row count.
class TableSum
{
public:
    // Adds one row. The columns list fixes the order in which values are hashed, so both sides
    // must be given the same list; QSqlRecord looks names up without regard to case, so a server
    // that folds names still matches.
    void add(const QSqlRecord &record, const QStringList &columns)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QString &column : columns) {
            const QVariant value = record.value(column);
            if (value.isNull()) {
                // A text's entry begins with a decimal digit, its length, so this marker,
                // beginning with byte 1, cannot be mistaken for one; NULL and the empty text
                // ("0:") hash differently.
                hash.addData(QByteArrayView("\x01N", 2));
            } else {
                const QByteArray text = value.toString().toUtf8();
                // The length keeps neighbouring values apart: "ab", "c" is hashed as 2:ab1:c,
                // while "a", "bc" is hashed as 1:a2:bc. Without it both rows would give the same
                // bytes.
                hash.addData(QByteArray::number(text.size()) + ':');
                hash.addData(text);
            }
        }
        quint64 part = 0;
        std::memcpy(&part, hash.result().constData(), sizeof part);
        // Unsigned addition wraps modulo 2^64 and gives the same sum in any order, so neither side
        // needs an ORDER BY. Unlike XOR, a sum does not let two equal rows cancel out.
        m_sum += part;
        ++m_rows;
    }
    bool operator==(const TableSum &other) const { return m_sum == other.m_sum && m_rows == other.m_rows; }
    qint64 rows() const { return m_rows; }

private:
    quint64 m_sum = 0;
    qint64 m_rows = 0;
};

ServerMove::Result failed(const QString &message)
{
    return {false, message, 0};
}

// Whether the server database already holds one of the installation's schemas.
bool targetHolds(const QSqlDatabase &db, QString *found)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT nspname FROM pg_namespace WHERE nspname IN (?, ?, ?)"));
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
        query.addBindValue(Database::schemaName(file));
    // A failed query counts as an occupied target, so the move stops before creating anything.
    // found stays empty then, and the caller shows the database's name in its place.
    if (!query.exec())
        return true;
    if (query.next()) {
        *found = query.value(0).toString();
        return true;
    }
    return false;
}

} // namespace

ServerMove::Result ServerMove::run(const QString &dataDir, const EngineChoice &target, const Progress &progress)
{
    QString error;
    const std::optional<EngineChoice> current = EngineChoice::read(dataDir, &error);
    if (!current)
        return failed(error);
    if (current->isServer())
        return failed(QStringLiteral("التثبيت يستعمل خادم PostgreSQL من قبل (%1): لا شيء لنقله.")
                          .arg(leftToRight(current->serverName())));
    if (!target.isServer())
        return failed(QStringLiteral("لم يُذكر خادم PostgreSQL للنقل إليه."));

    // The SQLite files, at the current schema (opening them brings them there).
    SqlDialect::setCurrent(SqlDialect::Engine::SQLite);
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        // All three are opened before the server is contacted, so an unreadable file ends the move
        // with nothing begun there.
        if (!Database::connection(dataDir, file, &error).isValid())
            return failed(error);
    }

    // Qt connection names are shared by the whole process, so the thread's id in hexadecimal keeps
    // moves on different threads apart.
    const QString name = QStringLiteral("marqelo|move|") + QString::number(quintptr(QThread::currentThreadId()), 16);
    Result result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(server().driverName(), name);
        db.setHostName(target.host());
        db.setPort(target.port());
        db.setDatabaseName(target.database());
        if (!target.user().isEmpty())
            db.setUserName(target.user());
        db.setConnectOptions(server().connectOptions(Database::busyTimeout()));
        const QString shown = leftToRight(target.serverName());
        const auto serverError = [&](const QSqlError &e) { return server().errorMessage(e, target.serverName()); };
        // Called on the spot, so that each return inside it leaves only the lambda: the queries
        // and db are then destroyed, and removeDatabase below runs on success and failure alike.
        result = [&]() -> Result {
            if (!db.open())
                return failed(serverError(db.lastError()));
            QSqlQuery query(db);
            for (const QString &statement : server().sessionStatements(Database::busyTimeout()))
                query.exec(statement);
            QString found;
            if (targetHolds(db, &found))
                return failed(QStringLiteral("قاعدة البيانات %1 على الخادم ليست فارغة (فيها %2): لا تُنقل الأرشيفات "
                                             "إلا إلى قاعدة بيانات جديدة، فلم يُنقل شيء.")
                                  .arg(shown, leftToRight(found.isEmpty() ? target.database() : found)));
            // PostgreSQL rolls back CREATE SCHEMA and CREATE TABLE like row changes, so this one
            // transaction covers the structure as well as the data. Failures before it return
            // through failed, those after it through undo.
            if (!query.exec(QStringLiteral("BEGIN")))
                return failed(serverError(query.lastError()));
            // Callers build the message, with the server's error in it, before this body runs, so
            // the ROLLBACK cannot replace the error being reported.
            const auto undo = [&](const QString &message) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                return failed(message + QStringLiteral(" لم يُنقل شيء، والتثبيت يعمل على ملفات SQLite كما كان."));
            };

            // The schemas at the current version, as Database::createOnServer makes them.
            for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
                const QString schema = server().quoteIdentifier(Database::schemaName(file));
                // The schema steps name their tables without a schema, and the search_path set
                // here directs them into the one just created. SET LOCAL lasts until the
                // transaction ends or the next file's turn replaces it.
                QStringList statements{QStringLiteral("CREATE SCHEMA ") + schema,
                                       QStringLiteral("SET LOCAL search_path TO %1, public").arg(schema)};
                const QList<QStringList> steps = ServerSchema::steps(file);
                for (const QStringList &step : steps)
                    statements += step;
                // The version is the number of steps run: 5 steps store 5.
                statements += {QStringLiteral("CREATE TABLE marqelo_schema (version INTEGER NOT NULL)"),
                               QStringLiteral("INSERT INTO marqelo_schema (version) VALUES (%1)").arg(steps.size())};
                for (const QString &statement : std::as_const(statements)) {
                    if (!query.exec(statement)) {
                        // Creating an extension may need rights the role lacks, so this failure
                        // gets advice of its own. The extension's name is the statement's last
                        // word: "CREATE EXTENSION IF NOT EXISTS x" gives x.
                        const QString why = statement.startsWith(QLatin1String("CREATE EXTENSION"))
                            ? QStringLiteral("يحتاج الأرشيف على الخادم الامتداد %1 (الحزمة postgresql-contrib)، ولم يستطع مستخدم "
                                             "الخادم إنشاءه: على مدير الخادم أن ينفذ CREATE EXTENSION %1; في قاعدة البيانات. ")
                                      .arg(statement.section(QLatin1Char(' '), -1))
                            : QString();
                        return undo(why + serverError(query.lastError()));
                    }
                }
            }
            query.exec(QStringLiteral("SET LOCAL search_path TO public"));

            qint64 copied = 0;
            for (const Table &table : tables()) {
                QSqlDatabase source = Database::connection(dataDir, table.file, &error);
                if (!source.isValid())
                    return undo(error);
                const QString sourcePath = Database::filePath(dataDir, table.file);
                QSqlQuery read(source);
                // Keeps Qt from caching rows already read, which matters for a large table.
                read.setForwardOnly(true);
                QSqlQuery count(source);
                if (!count.exec(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table.name)) || !count.next())
                    return undo(SqlDialect(SqlDialect::Engine::SQLite).errorMessage(count.lastError(), sourcePath));
                // Serves progress and, at the end, the check that the read saw as many rows as
                // were counted; a row added or removed in between fails the move.
                const qint64 total = count.value(0).toLongLong();
                if (!read.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table.name)))
                    return undo(SqlDialect(SqlDialect::Engine::SQLite).errorMessage(read.lastError(), sourcePath));
                // Column names come from the source's own result, and the INSERT and the reading
                // back both list them, so the two sides may order their columns differently.
                const QSqlRecord shape = read.record();
                QStringList columns;
                QStringList quoted;
                for (int i = 0; i < shape.count(); ++i) {
                    columns.append(shape.fieldName(i));
                    quoted.append(server().quoteIdentifier(shape.fieldName(i)));
                }
                const QString destination = qualified(table.file, table.name);
                if (table.hasFirstRows && !query.exec(QStringLiteral("DELETE FROM ") + destination))
                    return undo(serverError(query.lastError()));

                // Rows in batches of one statement each, every value a bound parameter.
                const int batchRows = qMax(1, 4000 / int(columns.size()));
                QStringList rowMarks(columns.size(), QStringLiteral("?"));
                const QString oneRow = QLatin1Char('(') + rowMarks.join(QLatin1String(", ")) + QLatin1Char(')');
                TableSum sourceSum;
                QList<QSqlRecord> pending;
                // Sends the pending rows as one INSERT and empties the list. On failure it leaves
                // the error in query, where both callers look for it.
                const auto flush = [&]() -> bool {
                    if (pending.isEmpty())
                        return true;
                    QSqlQuery insert(db);
                    QStringList rows(pending.size(), oneRow);
                    // Two rows of three columns give VALUES (?, ?, ?), (?, ?, ?), filled below row
                    // by row. The text is prepared anew each time because the last batch is
                    // usually shorter. OVERRIDING SYSTEM VALUE makes identity columns accept the
                    // source's numbers, so references between rows stay valid.
                    insert.prepare(QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES %3")
                                       .arg(destination, quoted.join(QLatin1String(", ")), rows.join(QLatin1String(", "))));
                    for (const QSqlRecord &row : std::as_const(pending)) {
                        for (int i = 0; i < row.count(); ++i)
                            insert.addBindValue(row.value(i));
                    }
                    if (!insert.exec()) {
                        query = insert;
                        return false;
                    }
                    copied += pending.size();
                    pending.clear();
                    return true;
                };
                qint64 done = 0;
                while (read.next()) {
                    const QSqlRecord row = read.record();
                    sourceSum.add(row, columns);
                    pending.append(row);
                    ++done;
                    // A batch holds 4000 divided by the column count: 12 columns give 333 rows, or
                    // 3996 parameters, well under the 65535 that PostgreSQL accepts in one
                    // statement.
                    if (pending.size() >= batchRows) {
                        if (!flush())
                            return undo(QStringLiteral("تعذر نسخ الجدول %1: %2").arg(table.name, serverError(query.lastError())));
                        if (progress)
                            progress(table.name, done, total);
                    }
                }
                // next() returns false both at the end and on an error; without this test a broken
                // read would pass for a short table until the comparison.
                if (read.lastError().isValid())
                    return undo(SqlDialect(SqlDialect::Engine::SQLite).errorMessage(read.lastError(), sourcePath));
                // Sends the remainder below a full batch; with an empty table there is nothing
                // pending and it succeeds at once.
                if (!flush())
                    return undo(QStringLiteral("تعذر نسخ الجدول %1: %2").arg(table.name, serverError(query.lastError())));
                // Reports the final figure even for an empty table, as 0 of 0.
                if (progress)
                    progress(table.name, done, total);

                if (!table.key.isEmpty()) {
                    const QString sequence = QStringLiteral("%1.%2").arg(Database::schemaName(table.file), table.name.toLower());
                    // Explicit keys do not advance the sequence, so the next insert would reuse a
                    // copied number. After a MAX of 57 the next key is 58. In an empty table MAX
                    // is NULL, which GREATEST ignores, so the sequence is set to 1 and the first
                    // key is 2.
                    query.prepare(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), GREATEST((SELECT MAX(%1) FROM %2), 1))")
                                      .arg(server().quoteIdentifier(table.key), destination));
                    query.addBindValue(sequence);
                    // pg_get_serial_sequence takes the column name literally, without folding its
                    // case, so it is passed in lower case.
                    query.addBindValue(table.key.toLower());
                    if (!query.exec())
                        return undo(serverError(query.lastError()));
                }

                // The same rows and values on the server, read back inside the transaction.
                TableSum targetSum;
                // Uses the connection that wrote the rows, as another session could not see them
                // before the commit.
                QSqlQuery check(db);
                check.setForwardOnly(true);
                if (!check.exec(QStringLiteral("SELECT %1 FROM %2").arg(quoted.join(QLatin1String(", ")), destination)))
                    return undo(serverError(check.lastError()));
                while (check.next())
                    targetSum.add(check.record(), columns);
                // Equality covers checksum and row count on both sides; the second test ties the
                // source's rows to the earlier COUNT(*).
                if (!(targetSum == sourceSum) || sourceSum.rows() != total)
                    return undo(QStringLiteral("لم يطابق الجدول %1 على الخادم أصله (%2 صفًا في الأصل، %3 على الخادم، أو اختلفت القيم).")
                                    .arg(table.name)
                                    .arg(total)
                                    .arg(targetSum.rows()));
            }
            if (!query.exec(QStringLiteral("COMMIT")))
                return undo(serverError(query.lastError()));
            return {true, QString(), copied};
        }();
    }
    // Must stay outside the block above: Qt requires that no QSqlDatabase or query still uses a
    // connection when it is removed.
    QSqlDatabase::removeDatabase(name);
    if (!result.ok)
        return result;

    // The server holds the archive: engine.ini names it from now on, and the files go aside.
    Database::closeThreadConnections();
    // Written before the files are renamed, so a failure here leaves them under the names the
    // installation still uses. The server keeps its committed copy, and another run against that
    // database is refused by targetHolds.
    if (!target.write(dataDir, &error))
        return failed(QStringLiteral("نُقل الأرشيف إلى الخادم، لكن تعذرت كتابة %1: %2. ما زال التثبيت يعمل على ملفات SQLite.")
                          .arg(shownPath(EngineChoice::filePath(dataDir)), error));
    QStringList aside;
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        const QString path = Database::filePath(dataDir, file);
        const QString moved = QFileInfo(path).dir().filePath(movedAsideName(Database::fileName(file)));
        // A file that cannot be renamed does not undo the move, since the configuration already
        // names the server; it is just left out of the names listed in the message.
        if (DurableFile::rename(path, moved, false))
            aside.append(shownPath(moved));
    }
    DurableFile::flushFolder(dataDir);
    result.message = QStringLiteral("نُقل الأرشيف (%1 صفًا) إلى خادم PostgreSQL %2، وتطابقت الجداول كلها. "
                                    "ملفات SQLite القديمة باقية كما هي بأسماء جديدة: %3.")
                         .arg(result.rows)
                         .arg(leftToRight(target.serverName()), aside.join(QStringLiteral("، ")));
    return result;
}
