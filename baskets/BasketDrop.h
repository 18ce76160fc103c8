#pragma once

#include <QString>
#include <QStringList>

// Files dropped on a basket window from the file manager, put into the basket as a capture
// program puts its files there (no widgets): each file is copied into the basket folder and a
// record naming it is appended to the basket's index, so that the basket shows it as the next
// record and archives it like any other.
//
// - Only regular files are taken (a folder is not a basket document); the file manager's file
//   stays where it was.
// - The copy keeps the file's name, or takes the first free "name (2).ext", "name (3).ext", …
//   when the name is taken: a file already in the basket is never replaced. It is written
//   under a temporary name, flushed to the disk and only then given its name.
// - The record is appended only when the index ends on a whole record (a capture program that
//   is writing one is waited for a moment, else the drop is refused and its copy removed); its
//   sequence number follows the last record's. Workstations dropping at once take turns by a
//   lock on the index (the capture program takes none; a record it appends in the same instant
//   may make two records share a sequence number, which only the number column shows).
// - A name that the index cannot hold (characters outside code page 1256, or longer than its
//   field) is refused.
namespace BasketDrop {

struct Result
{
    QStringList copied; // the names given in the basket folder, in the order dropped
    QString problems;   // for the user: what was not taken and why; empty when all were
};

// folder: the basket folder; indexName: its index file, relative to the folder.
Result copyIn(const QString &folder, const QString &indexName, const QStringList &paths);

} // namespace BasketDrop
