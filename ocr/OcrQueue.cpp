#include "OcrQueue.h"

#include "Database.h"
#include "OcrReader.h"
#include "OcrText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSysInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <cerrno>
#include <csignal>

namespace {

bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

QString sqlMessage(const QSqlQuery &query)
{
    return QStringLiteral("تعذر تحديث قائمة الصور المنتظرة للقراءة: %1").arg(query.lastError().text());
}

// Whether a claim made on this computer belongs to a process that no longer runs.
bool deadLocalClaim(const QString &claimedBy, const QString &hostPrefix)
{
    // A process id means something only on its own computer, so claims of other hosts are left to
    // the lease. With the prefix "pc1:", the claim "pc1:412" gives process 412.
    if (!claimedBy.startsWith(hostPrefix))
        return false;
    bool ok = false;
    const qint64 pid = claimedBy.mid(hostPrefix.size()).toLongLong(&ok);
    // Zero and negative numbers must not reach kill(), which takes them as process groups.
    if (!ok || pid <= 0)
        return false;
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH proves that it is gone;
    // a process of another user fails with EPERM and counts as running. An id that the system has
    // given to a new process also counts as running, and the claim then waits for its lease.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// The stored copy of item `item` of card `card`: server folder / volume / "card&item&name".
QString storedPath(const QString &serverDir, const QString &volume, int card, int item, const QString &name)
{
    // Volume and name must each be a single path component, or the path stays empty. Volume "v1",
    // card 12, item 3 and name "a.jpg" give "v1/12&3&a.jpg" under the server folder.
    const auto single = [](const QString &part) {
        return !part.isEmpty() && part != QLatin1String(".") && part != QLatin1String("..")
               && !part.contains(QLatin1Char('/')) && !part.contains(QLatin1Char('\\'));
    };
    if (!single(volume) || !single(name))
        return {};
    return QDir(serverDir).filePath(volume + QLatin1Char('/') + QString::number(card) + QLatin1Char('&')
                                    + QString::number(item) + QLatin1Char('&') + name);
}

// claimed_by of a row put back until its stored copy appears.
QString laterMark()
{
    // It has no colon, so it cannot equal a name made by workerName().
    return QStringLiteral("*later");
}

// What a queue row becomes when its picture is to be read (again) from scratch.
const QString restartRow = QStringLiteral("state = 0, text = '', reason = '', claimed_by = '', claimed_at = 0, "
                                          "tries = 0, read_size = -1, read_mtime = 0, fault = 0");

// Queues the picture items that pictures (an SQL condition on FILESERVER) selects: a new row
// for an item without one, and a fresh start for a row that belongs to another FILESERVER row
// than the item's now (the item number was given again after a removal). Rows of the same
// picture are left as they are. Binds values in order.
int queuePictures(const QSqlDatabase &db, const QString &pictures, const QVariantList &values, QString *error)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, item_sn) "
                                 "SELECT n1, n2, 0, MAX(sn) FROM FILESERVER WHERE n3 = 2 AND sn <> 1 AND %1 "
                                 "GROUP BY n1, n2 "
                                 "ON CONFLICT (n1, n2) DO UPDATE SET %2, item_sn = excluded.item_sn "
                                 "WHERE OCRTEXT.item_sn <> excluded.item_sn")
                      .arg(pictures, restartRow));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        fail(error, sqlMessage(query));
        return -1;
    }
    return query.numRowsAffected();
}

// The stored copy's size and modification time (ms since the epoch), as the worker records
// them when it reads a picture; nullopt when it is not there as a file.
std::optional<std::pair<qint64, qint64>> copyStamp(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return std::pair{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

} // namespace

namespace {

QMutex g_listenerMutex;
std::function<void()> g_queuedListener;

} // namespace

void OcrQueue::setQueuedListener(std::function<void()> listener)
{
    const QMutexLocker locker(&g_listenerMutex);
    g_queuedListener = std::move(listener);
}

OcrQueue::OcrQueue(QSqlDatabase db, QString serverDir, QString worker)
    : m_db(std::move(db)), m_serverDir(std::move(serverDir)), m_worker(std::move(worker))
{
}

QString OcrQueue::workerName()
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid());
}

int OcrQueue::enqueueCard(int card, QString *error)
{
    const int queued = queuePictures(m_db, QStringLiteral("n1 = ?"), {card}, error);
    if (queued < 0)
        return -1;

    // A read picture whose stored copy is no longer what was read is read again. Only the
    // card's own copies are looked at: a few files, where the whole archive would be many.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT o.n2, o.item_sn, o.read_size, o.read_mtime, f.s7, f.s5 FROM OCRTEXT o "
                                 "JOIN FILESERVER f ON f.sn = o.item_sn "
                                 "WHERE o.n1 = ? AND o.state <> 0 AND o.read_size >= 0"));
    query.addBindValue(card);
    if (!query.exec()) {
        fail(error, sqlMessage(query));
        return -1;
    }
    struct Read
    {
        int item;
        qint64 row, size, modified;
    };
    QList<Read> changed;
    while (query.next()) {
        const Read read{query.value(0).toInt(), query.value(1).toLongLong(), query.value(2).toLongLong(),
                        query.value(3).toLongLong()};
        const auto now = copyStamp(storedPath(m_serverDir, query.value(4).toString(), card, read.item,
                                              query.value(5).toString()));
        if (now && *now != std::pair{read.size, read.modified})
            changed.append(read);
    }
    int restarted = 0;
    for (const Read &read : std::as_const(changed)) {
        // Only the row as it was looked at: a worker may have read the new copy meanwhile.
        QSqlQuery restart(m_db);
        restart.prepare(QStringLiteral("UPDATE OCRTEXT SET %1 WHERE n1 = ? AND n2 = ? AND item_sn = ? "
                                       "AND state <> 0 AND read_size = ? AND read_mtime = ?")
                            .arg(restartRow));
        restart.addBindValue(card);
        restart.addBindValue(read.item);
        restart.addBindValue(read.row);
        restart.addBindValue(read.size);
        restart.addBindValue(read.modified);
        if (!restart.exec()) {
            fail(error, sqlMessage(restart));
            return -1;
        }
        restarted += restart.numRowsAffected();
    }
    if (queued + restarted > 0) {
        const QMutexLocker locker(&g_listenerMutex);
        if (g_queuedListener)
            g_queuedListener();
    }
    return queued + restarted;
}

int OcrQueue::enqueueMissing(QString *error)
{
    return queuePictures(m_db, QStringLiteral("1 = 1"), {}, error);
}

std::optional<OcrQueue::Job> OcrQueue::claim(QString *error)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString hostPrefix = m_worker.left(m_worker.lastIndexOf(QLatin1Char(':')) + 1);
    QSqlQuery query(m_db);
    // The write lock at once: two workers never pick the same row.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        fail(error, sqlMessage(query));
        return std::nullopt;
    }
    const auto rollback = [&](const QSqlQuery &failed) {
        fail(error, sqlMessage(failed));
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return std::nullopt;
    };
    // Claims of this computer's processes that ended are free again.
    query.prepare(QStringLiteral("SELECT n1, n2, claimed_by FROM OCRTEXT WHERE state = 0 AND substr(claimed_by, 1, ?) = ?"));
    query.addBindValue(int(hostPrefix.size()));
    query.addBindValue(hostPrefix);
    if (!query.exec())
        return rollback(query);
    QList<std::pair<int, int>> freed;
    while (query.next()) {
        if (deadLocalClaim(query.value(2).toString(), hostPrefix))
            freed.append({query.value(0).toInt(), query.value(1).toInt()});
    }
    for (const auto &[card, item] : std::as_const(freed)) {
        QSqlQuery release(m_db);
        release.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = '', claimed_at = 0 WHERE n1 = ? AND n2 = ?"));
        release.addBindValue(card);
        release.addBindValue(item);
        if (!release.exec())
            return rollback(release);
    }

    query.prepare(QStringLiteral("SELECT o.n1, o.n2, f.s7, f.s5, o.item_sn FROM OCRTEXT o "
                                 "LEFT JOIN FILESERVER f ON f.sn = o.item_sn AND f.n1 = o.n1 AND f.n2 = o.n2 "
                                 "AND f.n3 = 2 AND f.sn <> 1 "
                                 "WHERE o.state = 0 AND (o.claimed_by = '' OR o.claimed_at < ? "
                                 "OR (o.claimed_by = ? AND o.claimed_at < ?)) "
                                 "ORDER BY o.n1, o.n2 LIMIT 1"));
    query.addBindValue(now - leaseSeconds);
    query.addBindValue(laterMark());
    query.addBindValue(now - retrySeconds);
    if (!query.exec())
        return rollback(query);
    if (!query.next()) {
        QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        return std::nullopt;
    }
    Job job;
    job.card = query.value(0).toInt();
    job.item = query.value(1).toInt();
    job.path = storedPath(m_serverDir, query.value(2).toString(), job.card, job.item, query.value(3).toString());
    job.itemRow = query.value(4).toLongLong();
    query.finish();

    QSqlQuery take(m_db);
    take.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = ?, claimed_at = ? WHERE n1 = ? AND n2 = ?"));
    take.addBindValue(m_worker);
    take.addBindValue(now);
    take.addBindValue(job.card);
    take.addBindValue(job.item);
    if (!take.exec())
        return rollback(take);
    QSqlQuery commit(m_db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(commit);
    // Looked at before it is read, outside the transaction (the file server may be slow): a
    // copy that changes during the reading then differs from what is recorded, and is read again.
    if (const auto stamp = copyStamp(job.path)) {
        job.size = stamp->first;
        job.modified = stamp->second;
    }
    return job;
}

bool OcrQueue::putBack(const Job &job, const QString &reason, QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET tries = tries + 1, claimed_by = ?, claimed_at = ?, "
                                 "state = CASE WHEN tries + 1 >= ? THEN 2 ELSE 0 END, "
                                 "reason = CASE WHEN tries + 1 >= ? THEN ? ELSE '' END, "
                                 "fault = CASE WHEN tries + 1 >= ? THEN 1 ELSE 0 END "
                                 "WHERE n1 = ? AND n2 = ? AND item_sn = ?"));
    query.addBindValue(laterMark());
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    query.addBindValue(maxTries);
    query.addBindValue(maxTries);
    query.addBindValue(reason);
    query.addBindValue(maxTries);
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    query.addBindValue(job.itemRow);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

bool OcrQueue::putBackUnreachable(const Job &job, const QString &reason, QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = ?, claimed_at = ?, reason = ?, fault = ? "
                                 "WHERE n1 = ? AND n2 = ? AND item_sn = ? AND state = 0"));
    query.addBindValue(laterMark());
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    query.addBindValue(reason + QStringLiteral(""));
    query.addBindValue(int(Unreachable));
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    query.addBindValue(job.itemRow);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

int OcrQueue::requeueFound(QString *error)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT o.n1, o.n2, o.item_sn, f.s7, f.s5 FROM OCRTEXT o "
                                 "JOIN FILESERVER f ON f.sn = o.item_sn WHERE o.state = 2 AND o.fault = ?"));
    query.addBindValue(int(CopyMissing));
    if (!query.exec()) {
        fail(error, sqlMessage(query));
        return -1;
    }
    struct Found
    {
        int card, item;
        qint64 row;
    };
    QList<Found> found;
    while (query.next()) {
        const Found row{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toLongLong()};
        if (copyStamp(storedPath(m_serverDir, query.value(3).toString(), row.card, row.item, query.value(4).toString())))
            found.append(row);
    }
    int queued = 0;
    for (const Found &row : std::as_const(found)) {
        // Only the row as it was looked at: it may have been queued again meanwhile.
        QSqlQuery restart(m_db);
        restart.prepare(QStringLiteral("UPDATE OCRTEXT SET %1 WHERE n1 = ? AND n2 = ? AND item_sn = ? AND state = 2 AND fault = ?")
                            .arg(restartRow));
        restart.addBindValue(row.card);
        restart.addBindValue(row.item);
        restart.addBindValue(row.row);
        restart.addBindValue(int(CopyMissing));
        if (!restart.exec()) {
            fail(error, sqlMessage(restart));
            return -1;
        }
        queued += restart.numRowsAffected();
    }
    return queued;
}

bool OcrQueue::finish(const Job &job, const OcrResult &result, QString *error)
{
    if (result.stopped)
        return release(job, error);
    QSqlQuery query(m_db);
    // Only the row of the picture claimed: the item may have been given to another picture
    // while this one was being read.
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET state = ?, text = ?, reason = ?, claimed_by = '', "
                                 "claimed_at = 0, read_size = ?, read_mtime = ?, fault = 0 WHERE n1 = ? AND n2 = ? AND item_sn = ?"));
    query.addBindValue(result.readable ? int(Done) : int(Unreadable));
    // A null text would be bound as NULL.
    query.addBindValue(result.readable ? result.text + QStringLiteral("") : QStringLiteral(""));
    query.addBindValue(result.readable ? QStringLiteral("") : result.reason + QStringLiteral(""));
    query.addBindValue(job.size);
    query.addBindValue(job.modified);
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    query.addBindValue(job.itemRow);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

bool OcrQueue::release(const Job &job, QString *error)
{
    // One statement, so the check of the owner and the clearing are one short transaction.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = '', claimed_at = 0 "
                                 "WHERE n1 = ? AND n2 = ? AND item_sn = ? AND state = 0 AND claimed_by = ?"));
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    query.addBindValue(job.itemRow);
    query.addBindValue(m_worker);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

OcrQueue::Counts OcrQueue::counts(QString *error) const
{
    Counts counts;
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT COUNT(*), IFNULL(SUM(state <> 0), 0), "
                                 "IFNULL(SUM(state = 0 AND claimed_by NOT IN ('', ?, ?) AND claimed_at >= ?), 0) FROM OCRTEXT"));
    query.addBindValue(laterMark());
    query.addBindValue(m_worker);
    query.addBindValue(QDateTime::currentSecsSinceEpoch() - leaseSeconds);
    if (!query.exec() || !query.next()) {
        fail(error, sqlMessage(query));
        return counts;
    }
    counts.total = query.value(0).toInt();
    counts.done = query.value(1).toInt();
    counts.elsewhere = query.value(2).toInt();
    return counts;
}

QString OcrQueue::pageTextNote(const QString &dataDir, int card, int item)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (!db.isValid())
        return {};
    const std::optional<Entry> found = OcrQueue(db, {}, {}).entry(card, item);
    if (!found)
        return {};
    switch (found->state) {
    case Done: {
        if (found->text.trimmed().isEmpty())
            return QStringLiteral("نص الصورة: لا يوجد نص مقروء");
        const QStringList pages = OcrText::pages(found->text);
        if (pages.size() == 1)
            return QStringLiteral("نص الصورة:\n") + found->text;
        // A fax or a multi-page TIFF: each page under its number.
        QStringList parts{QStringLiteral("نص الصورة (%1 صفحات):").arg(pages.size())};
        for (qsizetype i = 0; i < pages.size(); ++i) {
            const QString page = pages.at(i).trimmed();
            parts.append(QStringLiteral("الصفحة %1:\n%2").arg(i + 1).arg(page.isEmpty() ? QStringLiteral("لا يوجد نص مقروء") : page));
        }
        return parts.join(QStringLiteral("\n\n"));
    }
    case Unreadable:
        return QStringLiteral("نص الصورة: تعذرت القراءة (%1)").arg(found->reason);
    case Pending:
        break;
    }
    if (found->fault == Unreachable && !found->reason.isEmpty())
        return QStringLiteral("نص الصورة: لم تُقرأ بعد (%1)").arg(found->reason);
    return QStringLiteral("نص الصورة: لم تُقرأ بعد");
}

std::optional<OcrQueue::Entry> OcrQueue::entry(int card, int item) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT state, text, reason, fault FROM OCRTEXT WHERE n1 = ? AND n2 = ?"));
    query.addBindValue(card);
    query.addBindValue(item);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Entry{State(query.value(0).toInt()), query.value(1).toString(), query.value(2).toString(),
                 Fault(query.value(3).toInt())};
}
