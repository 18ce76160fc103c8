#pragma once

#include <QFutureWatcher>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <optional>

#include "ArchivedSources.h"

// Which files of a basket page are archived already, and on which cards (ArchivedSources:
// the same path, size and time as a file an item was archived from). No widgets.
//
// look() asks on a worker thread with a connection of its own, so that a database busy with
// another workstation's card never stops the window; one look runs at a time, and paths asked
// for meanwhile are looked up right after it. lookNow() answers on the calling thread for a
// command that must decide now, waiting for the database only a moment.
//
// Threads: everything here belongs to the owner's thread; found is emitted there.
class BasketArchivedMarks final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketArchivedMarks)

public:
    using Found = QHash<QString, QList<ArchivedSources::Item>>; // path -> items holding it

    // dataDir: the database folder; empty leaves every look unanswered.
    explicit BasketArchivedMarks(const QString &dataDir, QObject *parent = nullptr);
    ~BasketArchivedMarks() override; // waits for a look that runs

    void look(const QStringList &paths);
    // Nothing when the database cannot answer at once (busy, missing): the caller goes on
    // with what the last look found.
    std::optional<Found> lookNow(const QStringList &paths) const;
    // Drops a look still waiting and waits for the running one.
    void stop();
    bool isLooking() const { return m_watcher.isRunning(); }

    // How long lookNow() waits for another workstation's lock on the database.
    static constexpr int LookNowWaitMs = 200;

Q_SIGNALS:
    // The answer to a look: of the paths asked, those archived (a path asked for and missing
    // here is archived nowhere). Not emitted when the database could not answer.
    void found(const QStringList &asked, const BasketArchivedMarks::Found &archived);

private:
    struct Answer
    {
        QStringList asked;
        Found archived;
        bool ok = false;
    };
    // The files of paths archived already, as they are now; *ok false when the database did not answer.
    static Found archivedOf(const QString &dataDir, const QStringList &paths, bool *ok);
    static Answer lookUp(const QString &dataDir, const QStringList &paths);
    void start(const QStringList &paths);
    void onFinished();

    QString m_dataDir;
    QFutureWatcher<Answer> m_watcher;
    std::optional<QStringList> m_next; // asked for while a look ran
    bool m_stopped = false;
};
