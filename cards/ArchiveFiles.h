#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CardTypes.h"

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
};

struct ArchiveResult
{
    bool ok = false;       // rows written and the copy list handed over
    int rowsWritten = 0;   // FILESERVER rows added; > 0 with ok false: the rows are stored
                           // (the card exists) but the copy list was not handed over
    int copyOrders = 0;    // records handed over in COM/filelist.dat, the number in COM/num.txt
    int nextItem = 0;      // the item number after the last one used
    QStringList awaitingCopy; // stored names whose copies were not handed over (rows stored)
    QString error;         // set when ok is false: why, and what was stored and what awaits
    QString warning;       // something the user must know although ok is true
};

// Stores the rows of `rows` that are not yet archived, numbering them from firstItem in grid
// order, for card `card` (its number, date, name, notes, editor and class codes). Runs
// inside the card-counter lock, which the caller holds; the caller starts the copy program
// (MovrelLauncher) when copyOrders > 0.
//
// All rows are written in one transaction: on any failure before the copy list is handed
// over, no row is added, the list is not replaced and the rows stay unarchived. Refused
// without writing anything: missing CDSer.da / CDSize.da~, a missing file-server or COM
// folder, a row without a full source path, and a path or key that does not fit its field
// of the copy record unchanged (too long, or with characters outside code page 1256).
//
// Once the rows are committed every stored row is marked archived with its item number,
// stored folder (server folder + "/Ser" + volume), class marks and row key, even when the
// hand-off fails after that (COM/num.txt cannot be written): the card then exists, the list
// is set aside under a ".unread-" name, and error says that the card is stored under its
// number and which items await copying. Nothing is copied here.
ArchiveResult ArchiveFiles(const ArchiveContext &ctx, const CardFields &card, int firstItem,
                           QList<AttachmentRow> &rows);

// What ArchiveFiles would refuse for these rows, checked before a card number is given or the
// card-counter lock is taken, so that a refused card costs no number: the folders and data
// files it needs, a full source path for every row, every copy order fitting its record (for
// the longest item key any card number can make), every item one that a volume folder can hold
// (ArchiveItemRules) and every source file or folder present.
// Empty when the rows can be stored, else the message for the user. Writes nothing.
QString checkArchivable(const ArchiveContext &ctx, const QList<AttachmentRow> &rows, int firstItem = 1);
