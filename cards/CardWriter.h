#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "ArchiveFiles.h"
#include "CardStore.h"
#include "CardTypes.h"

class MovrelLauncher;

// What an Add or a Save stored.
struct CardWriteResult
{
    bool ok = false;  // every row of the card is stored; false: nothing of it was written
    int number = 0;   // the card's number (Add: the number it was given)
    QList<AttachmentRow> files; // the attachment rows as stored: new ones archived with their
                                // item number, stored folder, class marks and row key
    QList<TextRow> texts;       // the texts as stored
    int itemsAdded = 0;         // item rows added (their pictures wait to be read)
    int copyOrders = 0;         // orders now pending in COM/filelist.dat: start the copy program
    QStringList keptItems;      // Save: stored copies that could not be deleted, with the reason
                                // (their items stay on the card)
    bool conflicted = false;    // Save: see CardSaveStep; nothing was written
    CardBaseline rebased;
    QString error;   // ok false: why, never empty
    QString warning; // ok true: something the user must know all the same
};

// Add and Save of a card without the dialog (the dialog shows, this stores). Runs inside the
// card-counter lock, which the caller holds, and leaves starting the copy program to it.
//
// Every row of the card is written in one immediate transaction: Add's counter advance, item
// rows and text rows; Save's check that the card still exists and that nobody changed what
// its user changed, its merged changes, new item rows and texts. The copy list of the new
// items is pending (COM/num.txt written) before that transaction commits. So a card is all
// its rows or none whatever stops the program, a Delete from another workstation lands
// wholly before a Save (which then stores nothing) or wholly after it, and the copies of a
// stored card are always either handed over or pending for PendingCopyList. Rows added to an
// existing card take its fields as stored after the merge, never the saver's older copy.
//
// Save removes the items taken off the card after the commit: each stored copy is deleted
// first and its row only then (a removed copy cannot be brought back by a rollback).
class CardWriter final
{
public:
    // Points between the steps, for a test that stands in for a crash or another workstation.
    enum class Step {
        Checked,      // Save: the card was found and checked inside the transaction
        Numbered,     // Add: the counter advanced inside the transaction
        ItemsWritten, // the item rows and the pending copy list are written, not committed
        TextsWritten, // the texts too
        Committed,    // the card is stored; the copy program is not started yet
    };
    using StepObserver = std::function<void(Step)>;

    static const QString FailedMessage; // the card was not stored, for a failure without words

    // copier: the caller's copy-program launcher; while a program it started has not taken its
    // list yet, the next hand-off waits for it (ctx.handOffWaitMs) before the transaction.
    explicit CardWriter(const ArchiveContext &ctx, const MovrelLauncher *copier = nullptr);

    void setStepObserver(StepObserver observer) { m_observer = std::move(observer); }

    // Add: the next card number (card.number is ignored), the rows of files not yet archived
    // and the texts not yet stored whose text is not empty.
    CardWriteResult add(const CardFields &card, const QList<AttachmentRow> &files, const QList<TextRow> &texts) const;

    // Save of an edited card: loaded as CardStore::saveRows takes it; the new files and the
    // texts (CardTexts::ReplaceTexts) stored with the merged rows.
    CardWriteResult save(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &files,
                         const QList<TextRow> &texts, const CardStore::StoredCopyDeleter &deleteCopy) const;

private:
    void reach(Step step) const;
    // Waits for a copy program this run started to take its list, before any lock of the
    // database is held; the context for ArchiveFiles inside the transaction, which then
    // waits no more and carries a list still pending.
    ArchiveContext handOffContext() const;
    static CardWriteResult failed(CardWriteResult result, const QString &error);

    ArchiveContext m_ctx;
    const MovrelLauncher *m_copier = nullptr;
    StepObserver m_observer;
};
