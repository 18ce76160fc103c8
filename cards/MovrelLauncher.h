#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "FileCopyRecord.h"

class QProcess;
class QTimer;
class WorkProgress;

// Starts the copy program of an installation (COM/movrel for the archiving list, COM/movrel2
// for the copy-out list) without arguments, with the COM folder as its current folder, and
// watches it: when it ends, finished() tells which items were not stored and why.
//
// Hand-off (see FileCopyRecord): the writer of a list first calls waitUntilListTaken(), which
// waits while an earlier list has not yet been read by its copy program; the program removes
// the count file once it holds its list, and writes the failures of its run to
// COM/<program>.<pid>.result.
//
// The copy runs on after this object is destroyed (a running program is released, never
// killed), but its end is then no longer reported. Owned by a long-lived object (the
// application or the main frame).
class MovrelLauncher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovrelLauncher)

public:
    using List = FileCopyRecord::List;

    explicit MovrelLauncher(const QString &appDir, QObject *parent = nullptr);
    ~MovrelLauncher() override;

    // Starts the program for the list now in the COM folder. A count of 0 starts nothing and
    // returns true. Returns false with an error text that names the items that are not stored
    // when the list cannot be read or the program cannot be started. An archiving list that
    // can be read stays pending then (its items belong to stored cards: PendingCopyList hands
    // them over later); any other unread list is set aside (renamed with a ".unread-<time>"
    // suffix) so that later hand-offs do not wait for it. finished() follows only a true
    // return with a started program; a program that ends without reading its list leaves it
    // the same way.
    bool start(List list = List::Archive, QString *error = nullptr);

    // Copy programs started by this object that have not ended yet.
    int runningCount() const;

    // The progress of every program started for list from now on is shown on progress (null:
    // nobody watches): begun at its start, advanced as the program's progress file says
    // (CopyProgressFile), ended before finished() is emitted. A cancel there asks the program to
    // stop (SIGTERM): it stores what it has checked whole and discards the item it was on, and the
    // items it did not store come in finished() as failures, as any failed copy does. progress
    // must outlive the runs it watches or be replaced (null) before it goes.
    void watch(List list, WorkProgress *progress);
    // Asks every running program of list to stop, as a cancel on its progress does.
    void cancel(List list);
    // Whether a running program of list was asked to stop and has not ended yet.
    bool isStopping(List list) const;
    // How often a running program's progress is read.
    static constexpr int ProgressPollMs = 200;
    // The progress texts; %1 and %2 are the items settled and the items of the list.
    static QString progressText(List list, int items, int itemCount);
    // Put before the message of a run that the user stopped.
    static QString stoppedNote(List list);

    // Whether the count file of the list in comDir holds a number greater than 0: a list a
    // copy program has not read yet.
    static bool listPending(const QString &comDir, List list);

    // Waits, at most timeoutMs, until no list is pending. While waiting, events other than
    // user input are processed (the window keeps painting and a copy program's end is
    // still seen). Returns whether the list may now be replaced.
    static bool waitUntilListTaken(const QString &comDir, List list, int timeoutMs);

    // Renames a pending count file and its list file with the suffix ".unread-<time>" so
    // that they are kept but no longer pending; returns the new name of the list file
    // (empty when nothing was pending).
    static QString setAsideUnreadList(const QString &comDir, List list);
    // The same for a list whether or not its count file says it is pending (a list whose
    // count could not be written); empty when the list file could not be renamed.
    static QString setAsideList(const QString &comDir, List list);

    // The user's message for failed items: one line per item, target path and reason.
    static QString failureMessage(const QStringList &failedItems, const QStringList &reasons);

    // The targets of the records that are not stored where the list puts them, found by
    // looking: for a run that ended without naming its failures (killed, or its machine
    // stopped). A copy counts as stored when its target is there with the source's kind and,
    // for a file, its size: the copy program gives a copy its target's name only once checked.
    static QStringList notStored(const QList<FileCopyRecord> &records, List list);

Q_SIGNALS:
    // A started program ended. failedItems are the target paths of the copies that were not
    // made (empty when every copy was made and checked); message is empty on success, else
    // the text to show the user (on success it may still say that a stored file was in the
    // archive before: "هذا الملف مؤرشف في البطاقة رقم N").
    void finished(const QStringList &failedItems, const QString &message);

private:
    struct Run
    {
        QProcess *process = nullptr;
        List list = List::Archive;
        qint64 pid = 0;
        QList<FileCopyRecord> records; // handed over, for a run that ends without a result
        WorkProgress *progress = nullptr;
        bool stopAsked = false;
    };

    void onFinished(QProcess *process, bool crashed);
    void pollProgress();
    // For an archiving run: the stored files of its items that other cards hold already
    // (ItemDigests::duplicatesNote); empty when none or when the archive cannot be read.
    QString duplicatesNote(const QList<FileCopyRecord> &records) const;
    // Leaves an unread list as start() says; the sentence that tells the user what became of it.
    static QString keepUnread(const QString &comDir, List list, bool readable);
    QString comDir() const;

    QString m_appDir;
    QList<Run> m_runs;
    WorkProgress *m_watchers[2] = {nullptr, nullptr}; // by List
    QTimer *m_poll = nullptr;
};
