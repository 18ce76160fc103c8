#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "CardTypes.h"

// One row of a card's class list: the code and the name of its class in table Class (empty
// when no class carries the code any more).
struct CardClass
{
    QString code;
    QString name;
};

// A card as the card dialog shows it. A card the user may not see carries nothing but its
// number: no fields, classes, attachments or texts.
struct CardView
{
    CardFields fields;               // classCodes: the codes greater than 0, in order
    QList<CardClass> classes;        // same order as fields.classCodes
    bool permitted = false;          // one of the card's classes is in the user's class list
    QList<AttachmentRow> attachments; // archived rows in item order
    QList<TextRow> texts;            // stored texts in item order
};

// Where a navigation button leads: the card to show, or a message for the user (the ends of
// the archive, a database failure), or neither (nothing to do).
struct CardNavigation
{
    std::optional<int> number;
    QString message;
};

// The outcome of Delete.
struct CardDeletion
{
    bool refused = false; // the user may not see the card: nothing was deleted
    int rows = 0;         // rows deleted; 0 when no row carries the number
    QString error;        // a database failure: nothing was deleted
};

// An item that Save removes from the card: its stored copy goes first, then its row.
struct RemovedItem
{
    int rowKey = 0;
    QString volume; // `s7`
    QString name;   // `s5`
    int item = 0;   // `n2`
};

// The outcome of the per-row step of Save.
struct CardSaveStep
{
    bool ok = false;       // false: error says why, and no row was changed
    // Another workstation changed a value this user changed too: nothing was written, error
    // lists them, and rebased is the baseline with those values as they are stored now (a
    // second Save from it writes the user's values over them on purpose).
    bool conflicted = false;
    CardBaseline rebased;
    int nextItem = 1;      // the first item number for the attachments that are not yet archived
    QStringList keptItems; // stored copies that could not be deleted, each with the reason;
                           // their rows stay, so the items come back when the card is shown
    QString error;
    // The card's fields as stored after the merge (see CardMerge::mergedFields): what the rows
    // that Save adds to the card (items, texts) take.
    CardFields stored;
    QList<RemovedItem> removed; // mergeRows: the items removeItems is to remove
};

// The card-level reads and writes of the card dialog on table FILESERVER: the proposed number,
// navigation, loading a card, deleting a card and the per-row step of saving an edited card.
// A card exists only through its rows (n1 = card number); the counter row (sn = 1, n1 <= 0)
// never counts as a card. Every value reaches SQL as a bound parameter. Numbering and the
// file copies belong to other classes (CardCounter, ArchiveFiles, CardTexts); this one never
// allocates a number and never takes the card-counter lock: callers that write hold it.
class CardStore final
{
public:
    static const QString FirstCardMessage;   // "هذه هي البطاقة الاولى"
    static const QString LastCardMessage;    // "هذه هي البطاقة الاخيرة"
    static const QString NoPermissionMessage; // "لا يوجد صلاحية لهذا المستخدم"
    // The card's rows are all gone (another workstation deleted it); %1 is its number.
    static const QString CardGoneMessage;

    // Deletes the stored copy of an item (a file or a whole folder tree); false with the
    // reason in *error when it could not. The card dialog deletes through CFileOps.
    using StoredCopyDeleter = std::function<bool(const QString &path, QString *error)>;

    CardStore(const QString &dataDir, const QString &serverDir);

    // The number New proposes: the counter row's n9 + 1. Nothing is reserved. None with the
    // reason in *error when the counter row cannot be read.
    std::optional<int> proposedNumber(QString *error = nullptr) const;

    // Navigation over the card numbers (n1 > 0), from the number in the sequence field.
    CardNavigation first() const;
    CardNavigation last() const;
    CardNavigation previous(int number) const; // before the first card: FirstCardMessage
    CardNavigation next(int number) const;     // after the last card: LastCardMessage

    // The card with this number, checked against the user's class list (USERS s3). None when
    // no row carries the number (and *error set when the table could not be read).
    std::optional<CardView> load(int number, const QString &userClassList,
                                 QString *error = nullptr) const;

    // Deletes every row of the card in one transaction, unless none of its classes is in the
    // user's class list. The stored copies stay in the file server. Numbers <= 0 name no card.
    CardDeletion deleteCard(int number, const QString &userClassList) const;

    // What the dialog holds of a shown card when its user starts editing it.
    static CardBaseline baselineOf(const CardView &view);

    // The per-row step of Save, inside the card-counter lock. loaded is the card as the
    // dialog had it when its user started editing (with the rows it stored since): only its
    // item rows are the user's to remove, and only the values that differ from it are
    // written. First every row of the card (items and texts) is checked: when another
    // workstation changed a value that this user changed too (card fields, an item's
    // description or keywords, a text's title or text), nothing is written and the step is
    // conflicted. Otherwise every item row of the card (n3 other than 55) takes the card
    // fields the user changed, and a row on an archived grid row (same row key) the
    // description and keywords he changed (all in one transaction). A loaded row that is no
    // longer on the grid loses its stored copy (file-server folder/s7/n1&n2&s5) through
    // deleteCopy, and the row is deleted only when that succeeded; a copy that is already
    // gone from an existing volume folder counts as deleted. A row that another workstation
    // added after the dialog loaded the card is never deleted. When the card has no row left
    // at all, nothing is written and error is CardGoneMessage. nextItem is the last item
    // number + 1 (1 for a card without item rows). The check and the writes are one immediate
    // transaction (mergeRows), the removals follow its commit (removeItems).
    CardSaveStep saveRows(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                          const QList<TextRow> &texts, const StoredCopyDeleter &deleteCopy) const;

    // The transaction part of saveRows, for a caller that stores the rest of the card (its new
    // items and texts) in the same write transaction, which it has open on this thread's Arch
    // connection (WriteTransaction): the card-gone and conflict checks and the merged writes
    // of the item rows. Removes nothing: step.removed lists the items for removeItems, which
    // the caller runs once the transaction is committed. On failure the caller rolls back.
    CardSaveStep mergeRows(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                           const QList<TextRow> &texts) const;

    // The removal part of saveRows, after the commit: each item's stored copy is deleted
    // through deleteCopy and, when that succeeded, its row. An item whose row is gone meanwhile
    // (the card was deleted) is left alone; one that stays is appended to *keptItems with the
    // reason.
    void removeItems(int number, const QList<RemovedItem> &removed, const StoredCopyDeleter &deleteCopy,
                     QStringList *keptItems) const;

    // The stored copies saveRows would delete now for these arguments, read without the lock
    // so that questions about them can be asked before it is taken. Empty when the table
    // cannot be read (saveRows then reports the failure).
    QStringList removedCopies(int number, const QList<AttachmentRow> &grid, const QSet<int> &loadedKeys) const;

    // The numeric values of the class codes of a marks text: after the first "@", the leading
    // decimal number of each part, at most six parts; only values > 0 are kept. The card's
    // classes and who may see it follow the codes as stored (ClassMarks::cardCodes).
    static QList<int> classCodes(const QString &marks);

private:
    // The check of saveRows, on the current transaction: conflict lines and the rebased
    // baseline; false with *error when the rows cannot be read.
    bool findConflicts(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                       const QList<TextRow> &texts, QStringList *lines, CardBaseline *rebased, QString *error) const;
    CardNavigation pick(const QString &sql, const QVariantList &params) const;
    QString className(const QString &code, QString *error) const;

    QString m_dataDir;
    QString m_serverDir;
};
