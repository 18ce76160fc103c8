#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "ArchivedSources.h"
#include "BasketMenuChoice.h"
#include "CardTypes.h"

class BasketTexts;
class BasketThumbnailCache;

// What the basket window's menu commands hand on and what they say, as values (no widgets).
//
// The files and texts for the card, the file of a one-row command, the text for the editor
// and the files to print. Every file is checked again right before it is handed on:
// the capture program's side of the share may have exchanged it since it was listed.
namespace BasketCommands {

// Archive in an image basket: the rows for the card's attachments, in the order of their
// records (oldest first, whatever the grid's order), and what to say of the records that were
// not handed over (empty when all were).
struct Attachments
{
    QList<AttachmentRow> rows;
    QString problems;
};
Attachments attachments(const QList<BasketEntry> &chosen, const BasketThumbnailCache &made);

// The paths of the attachment rows (folder + name), in their order.
QStringList pathsOf(const QList<AttachmentRow> &rows);
// Archive of rows whose files are archived already (archived: path -> the items that hold
// it): the question asked before they go to the card again, naming each file and its cards;
// Yes hands them over again, No hands over the others only.
QString archiveAgainQuestion(const QList<AttachmentRow> &rows,
                             const QHash<QString, QList<ArchivedSources::Item>> &archived);

// Archive in a text basket: the rows for the card's texts in the order of their records, each
// titled with its file name and the basket's title, as their files hold them now; what to say
// of the rest.
struct Texts
{
    QList<TextRow> rows;
    QString problems;
};
Texts texts(const QList<BasketEntry> &chosen, BasketTexts &texts, const QString &basketTitle);

// The file a one-row command (view, transfer) acts on: the focused row's, while it is not
// refused and still the file that was listed. Otherwise no path, and what to say (nothing
// when no row is focused).
struct Target
{
    QString path;
    QString message;
};
Target fileOf(const BasketChoice &choice);

// Edit in a text basket: the focused row's text, as its file holds it now, written where the
// text editor reads it. What to say when that could not be done; empty otherwise.
QString editText(const BasketChoice &choice, BasketTexts &texts, const QString &appDir);

// The files of the selected rows that are printed now: not refused, still as listed.
QStringList printPaths(const QList<BasketEntry> &selected);
// The files of the selected rows that the print preview is opened with: not refused.
QStringList previewPaths(const QList<BasketEntry> &selected);

} // namespace BasketCommands
