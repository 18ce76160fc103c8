#pragma once

#include "FileCopyRecord.h"

#include <QList>
#include <QString>

#include "ItemCopier.h"

// A saved web page in an archiving list together with its "_files" folder, both under the
// item's key: the folder is stored as key + its name, so two cards' pages of the same name no
// longer share one folder in a volume, and the page is stored with its links led into that
// folder (SavedPageLinks). Lists of earlier versions give the folder an empty key: it is then
// stored under its own name beside the page, whose links stay as they are.
namespace SavedPageCopy {

// The name of the page's "_files" folder when record is a page (".htm" or ".html") whose
// folder is in records under the same key; empty otherwise.
QString companionOf(const FileCopyRecord &record, const QList<FileCopyRecord> &records);

// Stores the page of record at target with its links moved into key + companion: the page
// with its links moved is written to a temporary file in the current folder (COM) and copied
// from there as any item. Empty on success, else the reason.
// files gets the stored page's digest.
QString copy(ItemCopier &copier, const FileCopyRecord &record, const QString &companion, const QString &target,
             QList<ItemCopier::StoredFile> *files);

} // namespace SavedPageCopy
