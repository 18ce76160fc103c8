/*
 * Finds the archived files among a set of paths, on a pool thread or at once on the caller's.
 * look() starts a run or parks its paths in m_next; when the watcher reports the end, onFinished()
 * emits the answer and starts the parked paths. lookNow() shares archivedOf() with the worker but
 * uses the calling thread's connection. Once stop() has set m_stopped, no look starts and no
 * answer is emitted.
 */
#include "BasketArchivedMarks.h"

#include "Database.h"
#include "DatabaseBusyScope.h"

#include <QtConcurrent/QtConcurrentRun>

BasketArchivedMarks::BasketArchivedMarks(const QString &dataDir, QObject *parent)
    : QObject(parent)
    , m_dataDir(dataDir)
{
    connect(&m_watcher, &QFutureWatcher<Answer>::finished, this, &BasketArchivedMarks::onFinished);
}

BasketArchivedMarks::~BasketArchivedMarks()
{
    stop();
}

void BasketArchivedMarks::look(const QStringList &paths)
{
    if (m_dataDir.isEmpty() || m_stopped)
        return;
    if (m_watcher.isRunning()) {
        // A later request replaces the parked one: if B and then C are asked for while A runs,
        // only C follows.
        m_next = paths;
        return;
    }
    start(paths);
}

void BasketArchivedMarks::start(const QStringList &paths)
{
    // lookUp() is static and gets its own copies, so the worker touches no member.
    m_watcher.setFuture(QtConcurrent::run(&BasketArchivedMarks::lookUp, m_dataDir, paths));
}

BasketArchivedMarks::Found BasketArchivedMarks::archivedOf(const QString &dataDir, const QStringList &paths, bool *ok)
{
    QList<ArchivedSources::Version> versions;
    for (const QString &path : paths)
        versions.append(ArchivedSources::versionOf(path));
    QHash<ArchivedSources::Version, QList<ArchivedSources::Item>> found;
    *ok = ArchivedSources::find(dataDir, versions, &found);
    Found byPath;
    // versions has one entry per path in the same order, so index i links the two lists.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (found.contains(versions.at(i)))
            byPath.insert(paths.at(i), found.value(versions.at(i)));
    }
    return byPath;
}

BasketArchivedMarks::Answer BasketArchivedMarks::lookUp(const QString &dataDir, const QStringList &paths)
{
    Answer answer;
    answer.asked = paths;
    answer.archived = archivedOf(dataDir, paths, &answer.ok);
    // A pool thread: its connection goes with the look.
    Database::closeThreadConnections();
    return answer;
}

void BasketArchivedMarks::onFinished()
{
    const Answer answer = m_watcher.result();
    if (answer.ok && !m_stopped)
        emit found(answer.asked, answer.archived);
    if (m_next && !m_stopped)
        start(*std::exchange(m_next, std::nullopt));
}

std::optional<BasketArchivedMarks::Found> BasketArchivedMarks::lookNow(const QStringList &paths) const
{
    if (m_dataDir.isEmpty())
        return std::nullopt;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch);
    if (!db.isValid())
        return std::nullopt;
    const DatabaseBusyScope brief(db, LookNowWaitMs);
    bool ok = false;
    const Found archived = archivedOf(m_dataDir, paths, &ok);
    if (!ok)
        return std::nullopt;
    return archived;
}

void BasketArchivedMarks::stop()
{
    // Set before the wait, so a finished signal delivered later does nothing.
    m_stopped = true;
    m_next.reset();
    m_watcher.waitForFinished();
}
