/*
 * Writes file digests to the ITEMDIGEST table and reads them back by volume, by item or by
 * content. record() first resolves each entry to its FILESERVER row and then upserts, all inside
 * one transaction, so a failure midway leaves no part of the call behind. The list readers share
 * one column order and one row-to-Entry loop. The duplicate lookups compare digest and size
 * together and treat a database failure as "nothing found", whereas ofVolume() and ofItem() report
 * it as nullopt. No state is kept between calls except the table itself.
 */
#include "ItemDigests.h"

#include "Database.h"
#include "SqlDialect.h"
#include "WriteTransaction.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool fail(QString *error, const QSqlDatabase &db, const QSqlQuery &query)
{
    if (error)
        *error = SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
    return false;
}

// Reads the columns by position, so every query passed here must select exactly the list in
// Columns, in that order.
QList<ItemDigests::Entry> entriesOf(QSqlQuery &query)
{
    QList<ItemDigests::Entry> entries;
    while (query.next()) {
        entries.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toByteArray(), query.value(5).toLongLong()});
    }
    return entries;
}

const QString Columns = QStringLiteral("n1, n2, path, volume, sha256, size");

} // namespace

std::optional<std::pair<int, int>> ItemDigests::keyOf(const QString &path)
{
    // The pattern is anchored at the start and accepts no leading zero, so "012&3&a" has no key.
    // At most nine digits per number keeps the largest value, 999999999, within an int, so toInt()
    // below cannot overflow.
    static const QRegularExpression key(QStringLiteral("^([1-9][0-9]{0,8})&([1-9][0-9]{0,8})&"));
    const QRegularExpressionMatch match = key.match(path);
    if (!match.hasMatch())
        return std::nullopt;
    return std::pair{match.captured(1).toInt(), match.captured(2).toInt()};
}

bool ItemDigests::record(const QString &dataDir, const QList<Entry> &entries, QString *error, int *recorded)
{
    if (recorded)
        *recorded = 0;
    // An empty list succeeds without opening a write transaction.
    if (entries.isEmpty())
        return true;
    WriteTransaction transaction(dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    const QSqlDatabase db = transaction.database();
    // Undoes the rows already written by this call before the failed statement's error is
    // reported.
    const auto rollback = [&](const QSqlQuery &failed) {
        transaction.rollback();
        return fail(error, db, failed);
    };
    QSqlQuery item(db);
    item.prepare(QStringLiteral("SELECT sn FROM FILESERVER WHERE n1 = ? AND n2 = ? AND sn <> 1 AND n3 <> 55 AND s7 = ?"));
    QSqlQuery insert(db);
    // An upsert both engines know: a file hashed again replaces its row.
    insert.prepare(QStringLiteral("INSERT INTO ITEMDIGEST (n1, n2, path, volume, sha256, size, item_sn, recorded) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (n1, n2, path) DO UPDATE SET "
                                  "volume = excluded.volume, sha256 = excluded.sha256, size = excluded.size, "
                                  "item_sn = excluded.item_sn, recorded = excluded.recorded"));
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    int written = 0;
    // A folder's files are entries of one item: its row is looked up once.
    QHash<QString, qint64> rows;
    // The lookup result is cached under card, item and volume, for example "12&3&Ser3". A miss is
    // cached too, as 0, so a folder of a thousand files without an item row still costs one query.
    for (const Entry &entry : entries) {
        const QString key = QStringLiteral("%1&%2&%3").arg(entry.card).arg(entry.item).arg(entry.volume);
        auto found = rows.constFind(key);
        if (found == rows.cend()) {
            item.addBindValue(entry.card);
            item.addBindValue(entry.item);
            item.addBindValue(entry.volume);
            if (!item.exec())
                return rollback(item);
            found = rows.insert(key, item.next() ? item.value(0).toLongLong() : 0);
            // Closes the lookup's result set so that no read cursor stays open during the insert
            // and the prepared statement can be run again.
            item.finish();
        }
        const qint64 sn = found.value();
        if (sn == 0)
            continue;
        // The order must follow the column list of the INSERT. The digest is bound as text, not as
        // bytes, because cardsHolding() also compares it as text and SQLite never finds a blob
        // equal to a text.
        for (const QVariant &value : {QVariant(entry.card), QVariant(entry.item), QVariant(entry.path),
                                      QVariant(entry.volume), QVariant(QString::fromLatin1(entry.sha256)),
                                      QVariant(entry.size), QVariant(sn), QVariant(now)})
            insert.addBindValue(value);
        if (!insert.exec())
            return rollback(insert);
        ++written;
    }
    if (!transaction.commit()) {
        if (error)
            *error = transaction.error();
        return false;
    }
    // Set only after the commit, so a caller sees 0 after a failure even if some inserts had run.
    // Entries skipped for lack of an item row are not counted.
    if (recorded)
        *recorded = written;
    return true;
}

std::optional<QList<ItemDigests::Entry>> ItemDigests::ofVolume(const QString &dataDir, const QString &volume,
                                                                QString *error)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (volume.isEmpty()) {
        query.prepare(QStringLiteral("SELECT %1 FROM ITEMDIGEST").arg(Columns));
    } else {
        query.prepare(QStringLiteral("SELECT %1 FROM ITEMDIGEST WHERE volume = ?").arg(Columns));
        query.addBindValue(volume);
    }
    if (!query.exec()) {
        fail(error, db, query);
        return std::nullopt;
    }
    return entriesOf(query);
}

std::optional<QList<ItemDigests::Entry>> ItemDigests::ofItem(const QString &dataDir, int card, int item, QString *error)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return std::nullopt;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT %1 FROM ITEMDIGEST WHERE n1 = ? AND n2 = ? ORDER BY path").arg(Columns));
    query.addBindValue(card);
    query.addBindValue(item);
    if (!query.exec()) {
        fail(error, db, query);
        return std::nullopt;
    }
    return entriesOf(query);
}

// An empty result means either that no other card has the file or that the database could not be
// read; the caller gets no sign of which.
QList<int> ItemDigests::cardsHolding(const QString &dataDir, const QByteArray &sha256, qint64 size, int except)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (!db.isValid())
        return {};
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // DISTINCT lists a card once even when several of its files have these bytes.
    query.prepare(QStringLiteral("SELECT DISTINCT n1 FROM ITEMDIGEST WHERE sha256 = ? AND size = ? AND n1 <> ? ORDER BY n1"));
    query.addBindValue(QString::fromLatin1(sha256));
    query.addBindValue(size);
    query.addBindValue(except);
    QList<int> cards;
    if (query.exec()) {
        while (query.next())
            cards.append(query.value(0).toInt());
    }
    return cards;
}

QString ItemDigests::duplicatesNote(const QString &dataDir, int card, const QList<int> &items)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (!db.isValid())
        return QString();
    // One query for the whole card: this runs on the interface thread when a copy ends.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // Joins the card's rows to the rows of other cards with equal content. If "12&3&scan.jpg" is
    // also in cards 5 and 9, the result is (3, path, 5) and (3, path, 9); the grouping folds
    // several equal files within card 5 into one row.
    query.prepare(QStringLiteral("SELECT d.n2, d.path, o.n1 FROM ITEMDIGEST d JOIN ITEMDIGEST o "
                                 "ON o.sha256 = d.sha256 AND o.size = d.size AND o.n1 <> d.n1 "
                                 "WHERE d.n1 = ? GROUP BY d.n2, d.path, o.n1 ORDER BY d.path, o.n1"));
    query.addBindValue(card);
    if (!query.exec())
        return QString();
    // The query covers the whole card, so the requested items are picked out here.
    const QSet<int> wanted(items.cbegin(), items.cend());
    QMap<QString, QStringList> cards; // stored name -> the other cards that hold its bytes
    while (query.next()) {
        if (wanted.contains(query.value(0).toInt()))
            cards[query.value(1).toString()].append(query.value(2).toString());
    }
    QStringList lines;
    for (auto it = cards.cbegin(); it != cards.cend(); ++it) {
        // For "12&3&scan.jpg" the inner search finds the first separator at 2, the outer one
        // starts at 3 and finds the second at 4, and the text from 5 on is "scan.jpg".
        const QString &path = it.key();
        // The stored name without its key, isolated as left-to-right text.
        const QString name = path.mid(path.indexOf(QLatin1Char('&'), path.indexOf(QLatin1Char('&')) + 1) + 1);
        lines.append(QChar(0x2066) + name + QChar(0x2069) + QStringLiteral(": ")
                     + QStringLiteral("هذا الملف مؤرشف في البطاقة رقم %1").arg(it.value().join(QStringLiteral("، "))));
    }
    return lines.join(QLatin1Char('\n'));
}
