#pragma once

#include <optional>
#include <utility>

#include <QList>
#include <QString>
#include <QStringList>

#include "CardTypes.h"
#include "FileCopyRecord.h"

// Storing the attachment rows of a card that are not yet archived: one FILESERVER row per
// row, and one copy order per file or folder (two for a web page with its "_files" folder)
// in COM/filelist.dat with their count in COM/num.txt, for the copy program COM/movrel.
//
// The file server is divided into volume folders "Ser" + number of at most the size limit
// each (DataFiles CDSer.da = current volume, CDSize.da~ = limit, both in the database
// folder). An item that does not fit into the current volume opens the next one, which
// then becomes current; an item larger than the limit fills a volume alone. The copy of
// item n of card c lies at server folder + "/Ser" + volume + "/" + c + "&" + n + "&" + name.

// The folders ArchiveFiles works in.
struct ArchiveContext
{
    QString appDir;    // installation folder; its COM folder receives the copy list
    QString dataDir;   // database folder: Arch.db, CDSer.da, CDSize.da~
    QString serverDir; // file-server folder that holds the volume folders
    // How long to wait for a copy program that was started earlier to read its list before
    // the list is replaced (see FileCopyRecord for the hand-off protocol).
    int handOffWaitMs = 10000;
    // The current volume's size as measured just before (volume number, bytes), or none: the
    // walk through a volume's files can take seconds on a share, and must not run while the
    // card's write transaction keeps every other workstation from writing.
    std::optional<std::pair<quint32, quint64>> volumeUse;
};

// The current volume's number and size now, for ArchiveContext::volumeUse; none when the
// volume number cannot be read (ArchiveFiles then says why).
std::optional<std::pair<quint32, quint64>> measureVolumeUse(const ArchiveContext &ctx);

struct ArchiveResult
{
    bool ok = false;       // rows written and the copy list handed over; false: nothing written
    int rowsWritten = 0;   // FILESERVER rows added
    int copyOrders = 0;    // records handed over in COM/filelist.dat, the number in COM/num.txt
    int nextItem = 0;      // the item number after the last one used
    // Orders of an earlier list that no copy program took (see PendingCopyList), handed over
    // again at the head of this list.
    QList<FileCopyRecord> carried;
    QString error;         // set when ok is false
    QString warning;       // something the user must know although ok is true
};

// Stores the rows of `rows` that are not yet archived, numbering them from firstItem in grid
// order, for card `card` (its number, date, name, notes, editor and class codes, which every
// row repeats: for a card that has rows already, pass its fields as stored). Runs inside the
// card-counter lock, which the caller holds; the caller starts the copy program
// (MovrelLauncher) when copyOrders > 0.
//
// All rows are written in one transaction, or as a part of the caller's when one is open on
// this thread's Arch connection (WriteTransaction); the copy list and its count are written
// before that transaction commits, so that the list of a card whose rows are committed is
// pending whatever stops the program afterwards (PendingCopyList hands it over). On any
// failure no row is added, the list is left as it was and the rows stay unarchived. Refused
// without writing anything: missing CDSer.da / CDSize.da~, a missing file-server or COM
// folder, a row without a full source path, and a path or key that does not fit its field
// of the copy record unchanged (too long, or with characters outside code page 1256).
//
// A pending list that a copy program still has to read is waited for (ctx.handOffWaitMs);
// one still pending then is read, checked against the stored rows, and its orders of stored
// items are carried at the head of the new list (carried). On success every stored row is
// marked archived with its item number, stored folder (server folder + "/Ser" + volume),
// class marks and row key. Nothing is copied here.
ArchiveResult ArchiveFiles(const ArchiveContext &ctx, const CardFields &card, int firstItem,
                           QList<AttachmentRow> &rows);

// What ArchiveFiles would refuse for these rows, checked before a card number is given or the
// card-counter lock is taken, so that a refused card costs no number: the folders and data
// files it needs, a full source path for every row, every copy order fitting its record (for
// the longest item key any card number can make), every item one that a volume folder can hold
// (ArchiveItemRules) and every source file or folder present.
// Empty when the rows can be stored, else the message for the user. Writes nothing.
QString checkArchivable(const ArchiveContext &ctx, const QList<AttachmentRow> &rows, int firstItem = 1);
