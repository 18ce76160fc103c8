/*
 * Moves pictures through their reading states by SQL on OCRTEXT, with no queue held in memory.
 * Rows enter as pending, claim() marks one with this worker's name and the time, and the claim
 * ends in finish(), release() or putBack(). The column claimed_by is empty for a free row, a
 * worker's name for a claimed one, or the later mark for one that waits for its file; claimed_at
 * is the time from which the lease or the wait is counted.
 */
#include "OcrQueue.h"

#include "Database.h"
#include "OcrEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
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

} // namespace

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
    QSqlQuery query(m_db);
    // Rows that a unique key already holds are passed over, so the affected rows are the pictures
    // newly queued.
    query.prepare(QStringLiteral("INSERT OR IGNORE INTO OCRTEXT (n1, n2, state) "
                                 "SELECT n1, n2, 0 FROM FILESERVER WHERE n1 = ? AND n3 = 2 AND sn <> 1"));
    query.addBindValue(card);
    if (!query.exec()) {
        fail(error, sqlMessage(query));
        return -1;
    }
    return query.numRowsAffected();
}

int OcrQueue::enqueueMissing(QString *error)
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("INSERT OR IGNORE INTO OCRTEXT (n1, n2, state) "
                                   "SELECT f.n1, f.n2, 0 FROM FILESERVER f WHERE f.n3 = 2 AND f.sn <> 1 "
                                   "AND NOT EXISTS (SELECT 1 FROM OCRTEXT o WHERE o.n1 = f.n1 AND o.n2 = f.n2)"))) {
        fail(error, sqlMessage(query));
        return -1;
    }
    return query.numRowsAffected();
}

std::optional<OcrQueue::Job> OcrQueue::claim(QString *error)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Keeps the colon: "pc1:412" gives "pc1:", which does not also match the claims of a host
    // "pc10".
    const QString hostPrefix = m_worker.left(m_worker.lastIndexOf(QLatin1Char(':')) + 1);
    QSqlQuery query(m_db);
    // The write lock at once: two workers never pick the same row.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        fail(error, sqlMessage(query));
        return std::nullopt;
    }
    // Every failure after BEGIN has to leave through here, or the connection would stay inside the
    // open transaction and hold the write lock against the other workers.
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
    // The rows are collected first and updated afterwards, so the table does not change under the
    // running select.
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

    // A row can be taken when it is free, when its claim is older than the lease, or when it
    // carries the later mark and the shorter retry time has passed. Marked at second 1000, a
    // worker's claim is open to others from 1901 and a later mark from 1061. The left join keeps a
    // row whose archive item is gone; its job then has an empty path, and the caller must settle
    // it like any other.
    query.prepare(QStringLiteral("SELECT o.n1, o.n2, f.s7, f.s5 FROM OCRTEXT o "
                                 "LEFT JOIN FILESERVER f ON f.n1 = o.n1 AND f.n2 = o.n2 AND f.n3 = 2 AND f.sn <> 1 "
                                 "WHERE o.state = 0 AND (o.claimed_by = '' OR o.claimed_at < ? "
                                 "OR (o.claimed_by = ? AND o.claimed_at < ?)) "
                                 "ORDER BY o.n1, o.n2 LIMIT 1"));
    query.addBindValue(now - leaseSeconds);
    query.addBindValue(laterMark());
    query.addBindValue(now - retrySeconds);
    if (!query.exec())
        return rollback(query);
    if (!query.next()) {
        // Commits although no row was taken, so that claims freed above stay free.
        QSqlQuery(m_db).exec(QStringLiteral("COMMIT"));
        return std::nullopt;
    }
    Job job;
    job.card = query.value(0).toInt();
    job.item = query.value(1).toInt();
    job.path = storedPath(m_serverDir, query.value(2).toString(), job.card, job.item, query.value(3).toString());
    // Ends the select before COMMIT; a statement still open could hold its read lock past it.
    query.finish();

    QSqlQuery take(m_db);
    // The name lets release() recognise its own claim, and the time starts the lease.
    take.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = ?, claimed_at = ? WHERE n1 = ? AND n2 = ?"));
    take.addBindValue(m_worker);
    take.addBindValue(now);
    take.addBindValue(job.card);
    take.addBindValue(job.item);
    if (!take.exec())
        return rollback(take);
    QSqlQuery commit(m_db);
    // The job is handed out only once the claim is stored, as other workers cannot see it before.
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollback(commit);
    return job;
}

bool OcrQueue::putBack(const Job &job, const QString &reason, QString *error)
{
    QSqlQuery query(m_db);
    // The right-hand sides all see the old row, so "tries + 1" is the new count in each of them.
    // With maxTries 30, a row at 28 tries goes to 29 and stays pending; at 29 it goes to 30 and
    // becomes unreadable with the reason.
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET tries = tries + 1, claimed_by = ?, claimed_at = ?, "
                                 "state = CASE WHEN tries + 1 >= ? THEN 2 ELSE 0 END, "
                                 "reason = CASE WHEN tries + 1 >= ? THEN ? ELSE '' END "
                                 "WHERE n1 = ? AND n2 = ?"));
    query.addBindValue(laterMark());
    query.addBindValue(QDateTime::currentSecsSinceEpoch());
    query.addBindValue(maxTries);
    query.addBindValue(maxTries);
    query.addBindValue(reason);
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

bool OcrQueue::finish(const Job &job, const OcrResult &result, QString *error)
{
    // Must come first: a stopped result has readable false and would be stored as unreadable
    // below.
    if (result.stopped)
        return release(job, error);
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET state = ?, text = ?, reason = ?, claimed_by = '', "
                                 "claimed_at = 0 WHERE n1 = ? AND n2 = ?"));
    query.addBindValue(result.readable ? int(Done) : int(Unreadable));
    // A null text would be bound as NULL.
    query.addBindValue(result.readable ? result.text + QStringLiteral("") : QStringLiteral(""));
    query.addBindValue(result.readable ? QStringLiteral("") : result.reason + QStringLiteral(""));
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

bool OcrQueue::release(const Job &job, QString *error)
{
    // One statement, so the check of the owner and the clearing are one short transaction.
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = '', claimed_at = 0 "
                                 "WHERE n1 = ? AND n2 = ? AND state = 0 AND claimed_by = ?"));
    query.addBindValue(job.card);
    query.addBindValue(job.item);
    query.addBindValue(m_worker);
    // A claim that has passed to another worker matches no row, and that still counts as success.
    if (!query.exec())
        return fail(error, sqlMessage(query));
    return true;
}

OcrQueue::Counts OcrQueue::counts(QString *error) const
{
    Counts counts;
    QSqlQuery query(m_db);
    // Each comparison gives 1 or 0, so states 0, 1, 2, 0 count as 2 done of 4. SUM over an empty
    // table is NULL, hence the IFNULL. On failure both counts stay 0, as for an empty table, and
    // only *error tells the difference.
    if (!query.exec(QStringLiteral("SELECT COUNT(*), IFNULL(SUM(state <> 0), 0) FROM OCRTEXT")) || !query.next()) {
        fail(error, sqlMessage(query));
        return counts;
    }
    counts.total = query.value(0).toInt();
    counts.done = query.value(1).toInt();
    return counts;
}

QString OcrQueue::pageTextNote(const QString &dataDir, int card, int item)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (!db.isValid())
        return {};
    // Server folder and worker name may be empty here, since entry() uses only the connection.
    const std::optional<Entry> found = OcrQueue(db, {}, {}).entry(card, item);
    if (!found)
        return {};
    switch (found->state) {
    case Done:
        // A picture that was read but holds no text gets a note of its own, apart from one that
        // could not be read.
        return found->text.isEmpty() ? QStringLiteral("نص الصورة: لا يوجد نص مقروء")
                                     : QStringLiteral("نص الصورة:\n") + found->text;
    case Unreadable:
        return QStringLiteral("نص الصورة: تعذرت القراءة (%1)").arg(found->reason);
    case Pending:
        break;
    }
    return QStringLiteral("نص الصورة: لم تُقرأ بعد");
}

std::optional<OcrQueue::Entry> OcrQueue::entry(int card, int item) const
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT state, text, reason FROM OCRTEXT WHERE n1 = ? AND n2 = ?"));
    query.addBindValue(card);
    query.addBindValue(item);
    // A failed query and a missing row give the same answer; the error is not reported.
    if (!query.exec() || !query.next())
        return std::nullopt;
    return Entry{State(query.value(0).toInt()), query.value(1).toString(), query.value(2).toString()};
}
