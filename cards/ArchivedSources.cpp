/*
 * Recognises files the archive already holds by comparing path, size and modification time with
 * what was stored beside each archived item. versionOf() reads the present version from disk,
 * versionText() and parse() turn it into the stored text and back, and find() matches a list of
 * versions against the item table. The query selects by path alone and size and time are compared
 * in memory, so a file rewritten at an old path is dropped after the query. cardsText() words the
 * cards found for the user.
 */
#include "ArchivedSources.h"

#include "Database.h"
#include "SqlDialect.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <sys/stat.h>

namespace ArchivedSources {

namespace {

// Bound values per query, well below SQLite's limit.
constexpr qsizetype Batch = 400;

} // namespace

Version versionOf(const QString &path)
{
    Version version;
    if (path.isEmpty())
        return version;
    // Empty when nothing exists at the path. The size stays -1 on each early return, so the result
    // is not valid even where the path was resolved.
    version.path = QFileInfo(path).canonicalFilePath();
    struct stat info{};
    if (version.path.isEmpty() || ::stat(QFile::encodeName(version.path).constData(), &info) != 0
        || !S_ISREG(info.st_mode))
        return version;
    version.size = qint64(info.st_size);
    // Nanoseconds: a capture program can write a file twice within one millisecond.
    version.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return version;
}

QString versionText(const Version &version)
{
    if (!version.isValid())
        return QString();
    return QString::number(version.size) + QLatin1Char(' ') + QString::number(version.modifiedNs);
}

Version parse(const QString &path, const QString &text)
{
    Version version;
    // "1024 1700000000000000005" gives two parts; an empty text gives one and a doubled space
    // gives three, and both are refused. A negative time is accepted, as a file can be dated
    // before 1970.
    const QStringList parts = text.split(QLatin1Char(' '));
    if (path.isEmpty() || parts.size() != 2)
        return version;
    bool sizeOk = false;
    bool timeOk = false;
    const qint64 size = parts.at(0).toLongLong(&sizeOk);
    const qint64 modified = parts.at(1).toLongLong(&timeOk);
    if (!sizeOk || !timeOk || size < 0)
        return version;
    version.path = path;
    version.size = size;
    version.modifiedNs = modified;
    return version;
}

bool find(const QString &dataDir, const QList<Version> &versions, QHash<Version, QList<Item>> *found,
          QString *error)
{
    found->clear();
    // Grouped by path, so each path is bound once and falls in a single batch. That keeps the
    // items of a version in card order, since ORDER BY sorts only within one query.
    QHash<QString, QList<Version>> byPath;
    for (const Version &version : versions) {
        if (version.isValid())
            byPath[version.path].append(version);
    }
    if (byPath.isEmpty())
        return true;
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    const QStringList paths = byPath.keys();
    for (qsizetype first = 0; first < paths.size(); first += Batch) {
        // 900 paths go as 400, 400 and 100; mid() stops at the end of the list.
        const QStringList batch = paths.mid(first, Batch);
        QStringList marks;
        marks.fill(QStringLiteral("?"), batch.size());
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // Items of files only: texts (55), folders (3) and the counter row carry no version.
        query.prepare(QStringLiteral("SELECT n1, n2, s9, s12 FROM FILESERVER WHERE s9 IN (%1) "
                                     "AND n1 > 0 AND n3 IN (1, 2) ORDER BY n1, n2")
                          .arg(marks.join(QLatin1Char(','))));
        for (const QString &path : batch)
            query.addBindValue(path);
        if (!query.exec()) {
            if (error)
                *error = SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
            // Matches from earlier batches go too, so a failure leaves no partial answer.
            found->clear();
            return false;
        }
        while (query.next()) {
            const Version stored = parse(query.value(2).toString(), query.value(3).toString());
            if (!stored.isValid() || !byPath.value(stored.path).contains(stored))
                continue;
            QList<Item> &items = (*found)[stored];
            const Item item{query.value(0).toInt(), query.value(1).toInt()};
            if (!items.contains(item))
                items.append(item);
        }
    }
    // Here the versions still missing from *found would be checked by content, against the
    // digests of the stored copies where the archive keeps them (see the header).
    return true;
}

QString cardsText(const QList<Item> &items)
{
    QList<int> cards;
    // Items of one card count once: cards 15, 12 and 12 are written as 12 and 15.
    for (const Item &item : items) {
        if (!cards.contains(item.card))
            cards.append(item.card);
    }
    std::sort(cards.begin(), cards.end());
    QStringList numbers;
    for (const int card : std::as_const(cards))
        numbers.append(QString::number(card));
    if (numbers.size() == 1)
        return QStringLiteral("البطاقة %1").arg(numbers.constFirst());
    return QStringLiteral("البطاقات %1").arg(numbers.join(QStringLiteral("، ")));
}

} // namespace ArchivedSources
