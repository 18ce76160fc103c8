#include "SchemaMigrations.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "SqlDialect.h"

namespace {

const QString versionTable = QStringLiteral("marqelo_schema");

QString quote(const QString &name)
{
    return SqlDialect::current().quoteIdentifier(name);
}

// CREATE TABLE for columns (key first). specialTypes may give a column its own type and
// constraints; every other column gets its kind's type and the empty value as default (no
// default for dates: NULL is "no date").
QString createTable(const QString &table, const TableColumns &columns,
                    const QHash<QString, QString> &specialTypes = {})
{
    const SqlDialect &dialect = SqlDialect::current();
    QStringList definitions{dialect.autoIncrementKey(quote(columns.constFirst().name))};
    for (qsizetype i = 1; i < columns.size(); ++i) {
        const TableColumn &column = columns.at(i);
        QString type = specialTypes.value(column.name, dialect.columnType(column.kind));
        switch (column.kind) {
        case ColumnKind::Text:
            type += QLatin1String(" DEFAULT ''");
            break;
        case ColumnKind::Date:
            break;
        default:
            type += QLatin1String(" DEFAULT 0");
            break;
        }
        definitions.append(quote(column.name) + QLatin1Char(' ') + type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quote(table), definitions.join(QLatin1String(", ")));
}

// Version 1: the tables as the first release made them. The record sets' descriptions may
// grow in later releases, so step 1 takes only the columns it had.
SchemaMigrations::Step classesVersion1()
{
    const QString uniqueText = SqlDialect::current().columnType(ColumnKind::Text) + QLatin1String(" UNIQUE");
    return {createTable(QStringLiteral("Class"), CClaSet::tableColumns().first(36),
                        {{QStringLiteral("s1"), uniqueText}})};
}

SchemaMigrations::Step archVersion1()
{
    return {
        createTable(QStringLiteral("FILESERVER"), CDFSet::tableColumns().first(36)),
        createTable(QStringLiteral("FLOW"), CFLOWSET::tableColumns().first(64)),
        // The counter rows: the last card number and the last job number handed out.
        QStringLiteral("INSERT INTO \"FILESERVER\" (\"sn\", \"n1\", \"n9\") VALUES (1, 0, 0)"),
        QStringLiteral("INSERT INTO \"FLOW\" (\"sn\", \"n9\") VALUES (1, 0)"),
    };
}

SchemaMigrations::Step usersVersion1()
{
    const TableColumns columns = CUserSet::tableColumns().first(30);
    const QString nameType =
        SqlDialect::current().caseInsensitiveTextType() + QLatin1String(" UNIQUE");

    // MASTER holds every permission: all Long columns but the key and "sn" (the twelve
    // permissions and ex1-ex8). Its password is empty until the setup program sets one.
    QStringList names{quote(QStringLiteral("user")), quote(QStringLiteral("password")),
                      quote(QStringLiteral("s3"))};
    QStringList values{QStringLiteral("'MASTER'"), QStringLiteral("''"), QStringLiteral("'@'")};
    for (qsizetype i = 2; i < columns.size(); ++i) {
        if (columns.at(i).kind == ColumnKind::Long) {
            names.append(quote(columns.at(i).name));
            values.append(QStringLiteral("7"));
        }
    }
    return {
        createTable(QStringLiteral("USERS"), columns, {{QStringLiteral("user"), nameType}}),
        QStringLiteral("INSERT INTO \"USERS\" (%1) VALUES (%2)")
            .arg(names.join(QLatin1String(", ")), values.join(QLatin1String(", "))),
    };
}

QString messageFor(const QSqlDatabase &db, const QSqlError &error)
{
    return SqlDialect::current().errorMessage(error, db.databaseName());
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

SchemaMigrations::Steps SchemaMigrations::steps(DbFile file)
{
    switch (file) {
    case DbFile::Classes:
        return {classesVersion1()};
    case DbFile::Arch:
        return {archVersion1()};
    case DbFile::Users:
        return {usersVersion1()};
    }
    return {};
}

int SchemaMigrations::version(const QSqlDatabase &db, QString *error)
{
    if (!db.tables().contains(versionTable))
        return 0;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT MAX(version) FROM ") + quote(versionTable))) {
        setError(error, messageFor(db, query.lastError()));
        return -1;
    }
    return query.next() ? query.value(0).toInt() : 0;
}

bool SchemaMigrations::migrate(const QSqlDatabase &db, const Steps &steps, QString *error)
{
    const int latest = int(steps.size());
    const auto newer = [&](int found) {
        return setError(error, QStringLiteral("The database %1 was made by a newer version of Marqelo "
                                              "(schema version %2; this program knows up to %3).")
                                   .arg(QDir::toNativeSeparators(db.databaseName()))
                                   .arg(found)
                                   .arg(latest));
    };

    // Most opens find the file current: a read, no write lock.
    int current = version(db, error);
    if (current < 0)
        return false;
    if (current == latest)
        return true;
    if (current > latest)
        return newer(current);

    QSqlQuery query(db);
    if (!query.exec(SqlDialect::current().beginImmediate()))
        return setError(error, messageFor(db, query.lastError()));
    const auto rollback = [&](const QString &message) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return setError(error, message);
    };

    // Another process may have migrated between the read above and the lock.
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (version INTEGER NOT NULL)")
                        .arg(quote(versionTable))))
        return rollback(messageFor(db, query.lastError()));
    QString versionError;
    current = version(db, &versionError);
    if (current < 0)
        return rollback(versionError);
    if (current > latest) {
        newer(current);
        return rollback(error ? *error : QString());
    }

    for (int v = current; v < latest; ++v) {
        for (const QString &statement : steps.at(v)) {
            if (!query.exec(statement)) {
                return rollback(QStringLiteral("Updating the database %1 to schema version %2 failed: %3")
                                    .arg(QDir::toNativeSeparators(db.databaseName()))
                                    .arg(v + 1)
                                    .arg(messageFor(db, query.lastError())));
            }
        }
    }
    if (!query.exec(QStringLiteral("DELETE FROM ") + quote(versionTable)))
        return rollback(messageFor(db, query.lastError()));
    query.prepare(QStringLiteral("INSERT INTO %1 (version) VALUES (?)").arg(quote(versionTable)));
    query.addBindValue(latest);
    if (!query.exec() || !query.exec(QStringLiteral("COMMIT")))
        return rollback(messageFor(db, query.lastError()));
    return true;
}
