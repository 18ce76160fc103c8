#pragma once

#include "FileCopyRecord.h"

#include <QList>
#include <QString>

// The items that a volume folder can never hold, refused before a card is given a number or
// any of its rows is written (the copy would fail only after the rows are stored):
// - a folder that holds the volume folder it is to be stored in: the installation folder
//   when the file server lies inside it, the file-server folder or any parent of it, the
//   volume itself. Its copy would come to hold itself;
// - a stored name whose last component (item key + the file's own name) is longer than the
//   file server's file system takes (NAME_MAX bytes of the encoded name, 255 on the usual
//   ones), as a name from a Windows share can be.
namespace ArchiveItemRules {

// The refusal for the user naming every such item of the copy orders of a card; empty when
// they can all be stored. serverDir is the file-server folder (it exists). Writes nothing.
QString refusal(const QString &serverDir, const QList<FileCopyRecord> &orders);

} // namespace ArchiveItemRules
