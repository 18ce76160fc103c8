#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "CardTypes.h"

// The decisions of the attachment grid's pick commands, with no widgets: which rows a picked
// file repeats and what to tell the user about them, and the row a picked file or folder
// becomes. Every pick is added whatever the messages say; they only inform.
namespace AttachmentPicking {

// The outcome of checking a picked file against the rows already in the grid.
struct DuplicateCheck
{
    QStringList messages;      // in the order they are to be shown
    QList<int> identicalRows;  // rows (0-based) holding the same bytes: their description cell is painted
};

// A row of the same name and size (the two paths named, left to right).
QString sameSizeMessage(const QString &picked, const QString &existing);
// A row of the same name whose file differs; rowNumber is the row's number in column 0.
QString differentFileMessage(const QString &picked, int rowNumber);
// A picked folder whose name another row already carries.
QString folderExistsMessage(const QString &name);
// The view command: the file a row stands for is not there / no application opened it.
QString missingFileMessage(const QString &path);
QString openFailedMessage(const QString &path);

// Checks picked (a full path) against every row whose name equals the picked file's name
// exactly. A row's file is its path for cardNumber (AttachmentRow::path): the same size shows
// sameSizeMessage() and then compares the bytes; identical files are reported in
// identicalRows, different ones (or a different size) with differentFileMessage.
DuplicateCheck checkDuplicates(const QString &picked, const QList<AttachmentRow> &rows, int cardNumber);

// The web page's companion folder: for a name whose extension, as written, is "html" or
// "htm", the folder beside it named as the path without the extension + "_files", when it
// exists; empty otherwise.
QString companionFolder(const QString &path);

// The row a picked file becomes: its name, its folder ending with "/", and its size in bytes
// (with the companion folder's files added for a saved web page). Not archived.
AttachmentRow fileRow(const QString &path);

// The row a picked folder becomes: its last component as the name, the path up to it as the
// source folder, FolderSize as its size, marked as a folder row with an icon. Not archived.
AttachmentRow folderRow(const QString &path);

// Whether any row carries this name (a picked folder repeats one).
bool hasName(const QList<AttachmentRow> &rows, const QString &name);

} // namespace AttachmentPicking
