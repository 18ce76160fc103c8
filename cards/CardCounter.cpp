#include "CardCounter.h"

#include "Database.h"
#include "SqlDialect.h"
#include "WriteTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

constexpr int CounterRow = 1; // sn of the counter row

const QString MissingRow = QStringLiteral("صف عداد البطاقات مفقود من قاعدة البيانات %1");

std::optional<int> fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return std::nullopt;
}

} // namespace

std::optional<int> CardCounter::next(const QString &dataDir, QString *error)
{
    const QString path = Database::displayName(dataDir, DbFile::Arch);
    const SqlDialect &dialect = SqlDialect::current();
    // Inside a caller's transaction (the Add that stores the card's rows with its number) the
    // advance is part of it, so a card that is not stored uses no number.
    WriteTransaction transaction(dataDir, DbFile::Arch);
    if (!transaction.isActive())
        return fail(error, transaction.error());
    QSqlQuery query(transaction.database());

    // Any failure below leaves the transaction rolled back: the counter stays as it was.
    // The advance and its result in one statement, so that no other writer's advance can come
    // between them on an engine that lets writers interleave.
    query.prepare(QStringLiteral("UPDATE FILESERVER SET n9 = COALESCE(n9, 0) + 1 WHERE sn = ? RETURNING n9"));
    query.addBindValue(CounterRow);
    if (!query.exec())
        return fail(error, dialect.errorMessage(query.lastError(), path));
    if (!query.next())
        return fail(error, MissingRow.arg(path));
    const int number = query.value(0).toInt();
    query.finish();

    if (!transaction.commit())
        return fail(error, transaction.error());
    return number;
}

std::optional<int> CardCounter::proposed(const QString &dataDir, QString *error)
{
    const QString path = Database::displayName(dataDir, DbFile::Arch);
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return std::nullopt;

    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT n9 FROM FILESERVER WHERE sn = ?"));
    query.addBindValue(CounterRow);
    if (!query.exec())
        return fail(error, SqlDialect::current().errorMessage(query.lastError(), path));
    if (!query.next())
        return fail(error, MissingRow.arg(path));
    return query.value(0).toInt() + 1;
}
