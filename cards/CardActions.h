#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "ArchiveFiles.h"
#include "CFileOps.h"
#include "CardTypes.h"

class CardCounterLock;
struct CardWriteResult;
class MovrelLauncher;

// The card as its window holds it when the user presses Add or Save.
struct CardDraft
{
    CardFields fields;      // Save: number is the edited card's; Add ignores it
    QStringList classNames; // the names beside fields.classCodes, for a refusal that names them
    QList<AttachmentRow> files;
    QList<TextRow> texts;
};

// What an Add or a Save came to.
struct CardActionResult
{
    enum class Outcome {
        Refused,   // a check before the lock failed: nothing was asked, locked or written
        Declined,  // Save: the user answered No to storing; nothing happened
        NotLocked, // the lock was not taken (the user gave up waiting, or it cannot be taken)
        Failed,    // nothing of the card was written; the lock is released
        Stored,    // the card is stored; the lock is released
    };
    Outcome outcome = Outcome::Refused;
    int number = 0; // Stored: the card's number
    // For the user, in the order to show them. None was shown while the lock was held.
    QStringList messages;
};

// Add and Save of the card dialog without its windows, from the checks to the release of the lock.
//
// The order is what other workstations rely on: everything that asks the user (Save's
// confirmation, the read-only questions about the stored copies it deletes) comes before the
// card-counter lock, so an open box never stops another workstation; the card is stored under
// the lock (CardWriter), its new pictures are queued for reading and the copy program is
// started for its files before the lock is let go; the messages are only returned, for the
// window to show once the lock is free. A refused card costs no number and takes no lock.
//
// Nobody waits for a busy database while the card-counter lock is held: under the lock a
// statement waits at most LockedBusyWaitMs for another connection's lock on Arch.db (a reader
// finishing what it reads as the card commits). A store that would wait longer is undone
// (nothing written, no number used), the lock is let go, the database is waited for outside
// it (waitForDatabase, which the window shows and lets the user give up), and the store
// starts again from the lock.
class CardActions final
{
public:
    static const QString ChooseClassMessage;  // "اختر تصنيف واحد على الاقل"
    static const QString ConfirmSaveQuestion; // "متأكد من حفظ التعديلات"
    // Appended to the reason when an Add stored nothing.
    static const QString NotAddedNote;
    // How long a statement under the card-counter lock waits for another connection's lock.
    static constexpr int LockedBusyWaitMs = 100;
    // Save: followed by the stored copies that could not be deleted, one a line.
    static const QString KeptCopiesMessage;

    // What the window does at the steps of Add and Save. Any may be left unset (a test without
    // windows): confirm then answers Yes, askReadOnly No (nothing read-only is deleted unasked),
    // takeLock tries once (a lock held elsewhere is not taken, with no message),
    // waitForDatabase waits on a thread up to the database's busy timeout, and freeze and
    // showStored do nothing.
    struct Hooks
    {
        // Save's question before anything is done; true for Yes.
        std::function<bool(const QString &question)> confirm;
        // The question before a read-only stored copy is deleted by Save.
        CFileOps::Question askReadOnly;
        // The checks passed and the card is being stored: from now on the window lets nothing
        // change the card, since the one stored is the one it held when the user pressed.
        std::function<void()> freeze;
        // Takes the lock, waiting as the window waits. False, with *error empty when the user
        // gave up waiting, else why the lock cannot be taken.
        std::function<bool(CardCounterLock &lock, QString *error)> takeLock;
        // The card-counter lock is let go because the database is busy: waits until it lets a
        // writer in, outside the lock. attempt counts the stores that found it busy so far.
        // False, with *error empty when the user gave up waiting, else why it cannot be had.
        std::function<bool(int attempt, QString *error)> waitForDatabase;
        // Under the lock, once the card is stored: the window shows it. Texts for the user are
        // appended to *messages.
        std::function<void(int number, QStringList *messages)> showStored;
    };

    // copier: the window's copy-program launcher; null leaves a stored card's copy list pending
    // (PendingCopyList hands it over later).
    CardActions(const ArchiveContext &ctx, MovrelLauncher *copier);

    // The refusal before the lock, or empty: a card without a class (it could never be shown
    // again), a class outside userClassList (USERS s3) other than keptClasses (an edit keeps
    // the classes the card had, so it stays where their users find it), files that cannot be
    // stored (checkArchivable).
    QString refusal(const CardDraft &card, const QString &userClassList, const QStringList &keptClasses = {}) const;

    // Add: the next number, the card's rows, its copy list and texts, or nothing of it.
    CardActionResult add(const CardDraft &card, const QString &userClassList, const Hooks &hooks) const;

    // Save of the card that baseline was taken from (CardStore::baselineOf, with the rows this
    // window stored since): only what differs from it is written and only its items are
    // removed. After a conflict, baseline takes the stored values (see CardWriteResult::rebased),
    // so that a second Save writes the user's values over them.
    CardActionResult save(const CardDraft &card, CardBaseline &baseline, const QString &userClassList,
                          const Hooks &hooks) const;

private:
    // One store under the lock, given up at once when the database stays busy (*busy).
    CardWriteResult storeBriefly(const std::function<CardWriteResult()> &store, bool *busy) const;
    // The lock let go after a busy store, and the wait outside it; false with *error.
    bool waitForDatabase(CardCounterLock &lock, int attempt, const Hooks &hooks, QString *error) const;
    // The read-only question for every file of the stored copies Save is about to delete.
    QHash<QString, CFileOps::Answer> askAboutReadOnlyCopies(const CardDraft &card, const CardBaseline &baseline,
                                                            const Hooks &hooks) const;
    // After the card is stored, still under the lock: its pictures queued, the copy program
    // started, the card shown, and the lock released.
    CardActionResult finishStored(CardCounterLock &lock, const CardWriteResult &stored, QStringList messages,
                                  const Hooks &hooks) const;
    static CardActionResult released(CardCounterLock &lock, CardActionResult result);

    ArchiveContext m_ctx;
    MovrelLauncher *m_copier = nullptr;
};
