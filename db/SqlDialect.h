#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include "TableColumn.h"

class QDateTime;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;

// Everything that differs between the database engines, kept in one place so that the rest
// of db/ composes the same SQL for all of them. SQLite unless the installation's engine.ini
// names a PostgreSQL server (EngineChoice); Database switches the process to that engine when
// it opens such an installation, so a process works on one installation's engine at a time.
class SqlDialect final
{
public:
    enum class Engine { SQLite, PostgreSQL };

    // The dialect of the engine in use.
    static const SqlDialect &current();
    // Makes engine the one in use for this process (Database does, after engine.ini).
    static void setCurrent(Engine engine);

    explicit SqlDialect(Engine engine);

    Engine engine() const { return m_engine; }

    QString driverName() const;
    // Options for QSqlDatabase::setConnectOptions; busyTimeoutMs is how long a statement waits
    // for a lock held by another process before it fails.
    QString connectOptions(int busyTimeoutMs) const;
    // Statements run once on every new connection (journal mode etc.).
    QStringList sessionStatements() const;
    // The same and, on a server, how long a statement waits for a lock (lock_timeout).
    QStringList sessionStatements(int busyTimeoutMs) const;

    // PostgreSQL folds unquoted names to lower case, so there every name is made and quoted
    // in lower case: a query that writes FILESERVER unquoted finds the table "fileserver".
    QString quoteIdentifier(const QString &name) const;
    QString columnType(ColumnKind kind) const;
    // A text column whose comparisons (and UNIQUE constraint) ignore letter case.
    QString caseInsensitiveTextType() const;
    // Column definition of a key the database gives on insert; quotedName is already quoted.
    QString autoIncrementKey(const QString &quotedName) const;

    // Condition that a column still holds the value of a bound parameter: NULL matches NULL,
    // and texts compare byte for byte even in a column that ignores letter case.
    // quotedColumn is already quoted; the condition holds one "?".
    QString unchangedCondition(const QString &quotedColumn) const;

    // Starts a write transaction on db that takes the write lock at once, so that two
    // processes cannot both read and then both write: BEGIN IMMEDIATE on SQLite; on
    // PostgreSQL a transaction and then the file's write lock, an advisory lock per schema
    // (readers go on, as with SQLite's rollback journal), which waits up to lock_timeout.
    // False with the reason in query.lastError(), and no transaction left open.
    bool beginWrite(const QSqlDatabase &db, QSqlQuery &query) const;

    // " RETURNING <key>" for an INSERT whose new key is read from the result (PostgreSQL),
    // empty where QSqlQuery::lastInsertId() gives it (SQLite).
    QString returningKey(const QString &quotedKey) const;

    // The escape character used in LIKE patterns and the clause that declares it, to be put
    // right after the pattern: "s1 LIKE ? " + likeEscapeClause().
    QChar likeEscapeChar() const;
    // "column LIKE ? ESCAPE '\'" with SQLite's rule on both engines: ASCII letters match in
    // either case, every other character only itself. PostgreSQL's LIKE tells all letter case
    // and its ILIKE folds every script's, so there both sides have their ASCII capitals
    // lowered (translate), as the server's trigram indexes of the searched columns are.
    QString likeCondition(const QString &column) const;
    // That lowering of a column on a server ("translate(column, 'AB…Z', 'ab…z')"); the column
    // itself on SQLite.
    QString asciiLowered(const QString &column) const;
    QString likeEscapeClause() const;

    // "column holds the bound text": an exact, case-sensitive substring test with no wildcard
    // characters, so the value is bound as it is ("instr(s1, ?) > 0"). LIKE folds ASCII
    // letter case, which a test of class marks must not do.
    QString containsText(const QString &column) const;

    // QDateTime format of stored dates ("yyyy-MM-ddTHH:mm:ss", local time).
    QString dateFormat() const;
    // A date as stored and as bound in a query ("d1 >= ?"): the text in dateFormat(), or NULL
    // for an invalid date.
    QVariant dateValue(const QDateTime &dateTime) const;

    // A sentence for the user about a failed operation on the database file at path:
    // locked, read-only, not a database, disk full; a refused write (constraint) keeps the
    // engine's own text.
    QString errorMessage(const QSqlError &error, const QString &path) const;

private:
    Engine m_engine;
};
