#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "FileCopyRecord.h"

struct ArchiveContext;
class MovrelLauncher;

// The orders of a pending archiving list, checked against the archive.
struct PendingCopies
{
    QList<FileCopyRecord> orders;  // of stored items, in list order
    QList<FileCopyRecord> dropped; // no stored item row stands for them
    // The cards and items of orders for the user, one line per card:
    // "البطاقة رقم 12: 12&1&a.txt، 12&2&b.txt" (each name between U+2066 and U+2069).
    QString itemsText() const;
};

// A copy list of the archiving hand-off (COM/filelist.dat with COM/num.txt) that no copy
// program has taken: its count file still holds a number greater than 0 and no copy program
// started by this run is about to read it. An Add or Save writes its list before it commits
// the card's rows, so a program that ends between the two (a crash, a kill, a power cut), or
// a copy program that could not be started, leaves one behind. Such a list is never set
// aside or overwritten: it is handed to the copy program at start-up, and what is still
// pending when the next card is stored goes at the head of that card's list.
//
// The orders come from a file and are checked against the archive before anything is
// copied: an order counts only when a stored item row stands for it (the card and item
// number of its key, and its destination the volume folder of that row inside the file
// server). An order that no row stands for belongs to a card whose rows were never committed
// and is dropped. A web page's companion folder (an order without a key) goes with the
// page's order before it.
class PendingCopyList final
{
public:
    // The pending list of ctx's COM folder, checked against the rows on this thread's Arch
    // connection (inside an open transaction it sees that transaction's rows). nullopt when
    // no list is pending, or, with *error set, when the list or the database cannot be read
    // (*unreadable tells which: true for the list).
    static std::optional<PendingCopies> read(const ArchiveContext &ctx, QString *error = nullptr,
                                             bool *unreadable = nullptr);

    // Replaces the list with these orders (the list file first, then the count that makes it
    // pending; a count of 0 when there are none) and flushes the COM folder.
    static bool write(const ArchiveContext &ctx, const QList<FileCopyRecord> &orders, QString *error = nullptr);

    // Renames an unreadable pending list with a ".unread-<time>" suffix so that it no longer
    // stops the hand-off; the message for the user (empty when nothing was pending).
    static QString setAsideUnreadable(const ArchiveContext &ctx, const QString &why);

    // At start-up: a pending list is kept to its stored orders and handed to the copy
    // program through launcher, inside the card-counter lock (when another workstation
    // holds it, nothing is done now: the next card carries the list). Empty when nothing was pending or the copy program took the
    // list; else the message for the user, which names the cards and items that await
    // copying and why (the list then stays pending and goes with the next card).
    static QString handOver(const ArchiveContext &ctx, MovrelLauncher &launcher);
};
