#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <optional>

struct OcrResult;

// The pictures whose text is still to be read, kept as rows of table OCRTEXT in Arch.db, so
// that any workstation, or the next start of a worker that was stopped, reads the rest.
// A worker claims one pending row at a time in a short write transaction; a claim older than
// the lease, or made on this computer by a process that no longer runs, is taken over, so a
// worker killed in the middle of a picture loses nothing.
class OcrQueue final
{
public:
    enum State { Pending = 0, Done = 1, Unreadable = 2 };
    // Why a row waits or was given up (column fault).
    enum Fault {
        NoFault = 0,
        CopyMissing = 1, // unreadable: the stored copy was not there after the tries
        Unreachable = 2, // pending: its volume folder or the file server could not be reached
    };

    struct Job
    {
        int card = 0;
        int item = 0;
        qint64 itemRow = 0; // the FILESERVER row (sn) of the picture the queue row is about
        QString path; // the stored copy on the file server; empty when its name is not sound
        // The stored copy as it was when claimed, recorded with what is read off it; -1 and 0
        // when it was not there.
        qint64 size = -1;
        qint64 modified = 0; // ms since the epoch
    };

    struct Counts
    {
        int done = 0;      // read or unreadable
        int total = 0;     // every row
        int elsewhere = 0; // pending and being read now by another worker (within its lease)
        int pending() const { return total - done; }
    };

    // db: an open Arch.db connection; serverDir: the file-server folder; worker: this
    // worker's name, unique on the network (workerName() gives one).
    OcrQueue(QSqlDatabase db, QString serverDir, QString worker = workerName());

    static QString workerName(); // host name + ":" + process id
    static constexpr qint64 leaseSeconds = 15 * 60;

    // A row belongs to one picture: the FILESERVER row (item_sn) of the item it was queued for,
    // and after reading, the stored copy's size and time as read. The row goes with its item
    // (a trigger of the schema), and never passes to another picture.

    // Queues the picture items (n3 = 2) of the card that have no row yet, starts afresh a row
    // left by another picture under the same item number, and queues again a read picture
    // whose stored copy changed since it was read. The number of rows queued, -1 and *error on
    // failure.
    int enqueueCard(int card, QString *error = nullptr);
    // Queues every picture item of the archive that has no row yet (items archived before the
    // table existed, or whose queueing failed), and starts afresh a row left by another
    // picture under the same item number. Stored copies are not looked at here: on a large
    // archive that would be a walk over the whole file server.
    int enqueueMissing(QString *error = nullptr);

    // Claims the next pending row (lowest card and item first); nullopt when none is left or
    // on failure (*error set then).
    std::optional<Job> claim(QString *error = nullptr);
    // A picture whose stored copy is not there yet (the copy program may still be at work):
    // the row stays pending and is claimed again after retrySeconds; after maxTries such
    // returns it is stored as unreadable with the reason that the file is missing.
    static constexpr qint64 retrySeconds = 60;
    static constexpr int maxTries = 30;
    bool putBack(const Job &job, const QString &reason, QString *error = nullptr);
    // A picture whose volume folder, or the whole file server, cannot be reached: it stays
    // pending, is claimed again after retrySeconds, and no try is counted, however long the
    // outage lasts. reason is kept with the row for the file-information window.
    bool putBackUnreachable(const Job &job, const QString &reason, QString *error = nullptr);
    // Queues again the pictures given up because their stored copy was missing, where the
    // copy is there now (a volume disk brought back, a copy made by hand). Only those rows'
    // files are looked at. The number of rows queued, -1 and *error on failure.
    int requeueFound(QString *error = nullptr);

    // Called on the queueing thread after enqueueCard queued any picture, so that the
    // application's background reader reads it at once instead of at its next look. One
    // listener per process; an empty one removes it.
    static void setQueuedListener(std::function<void()> listener);
    // Stores what reading the claimed row gave; the row is no longer pending. A stopped
    // result is no outcome: the claim is released instead.
    bool finish(const Job &job, const OcrResult &result, QString *error = nullptr);
    // Gives a claimed row back because its reading was stopped: it is pending and free for
    // any worker at once, its tries unchanged. Only a claim this worker still holds is
    // cleared; one taken over by another worker after the lease stays with that worker.
    bool release(const Job &job, QString *error = nullptr);

    // elsewhere counts claims of other workers than this one.
    Counts counts(QString *error = nullptr) const;

    // The stored state of one item; nullopt when it has no row.
    struct Entry
    {
        State state = Pending;
        QString text;
        QString reason;
        Fault fault = NoFault;
    };
    std::optional<Entry> entry(int card, int item) const;

    // What the file-information window shows of the picture's text under the notes: the text
    // read off it (a picture of several pages page by page, each under its number), why it
    // could not be read, or that it waits (and why, while its volume cannot be reached);
    // empty for an item that is no queued picture or when the database cannot be read.
    static QString pageTextNote(const QString &dataDir, int card, int item);

private:
    QSqlDatabase m_db;
    QString m_serverDir;
    QString m_worker;
};
