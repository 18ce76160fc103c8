#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "CFVDoc.h"
#include "CFileOps.h"
#include "CardTypes.h"
#include "ContainedFile.h"

// The rules of a folder sheet (the received-files window, a basket without index file, a
// picked folder), without widgets: which files of the folder it shows and where, what each
// cell's thumbnail is made from, which files the commands act on, the rows handed to the card
// and the deletion of every shown file.
//
// The sheet is a grid of row pairs, FileColumns files to a pair: a picture row (even row
// number) with the thumbnails and, below it, a name row with the file names. File i of the
// listing stands in pair i / FileColumns, column i % FileColumns; the last pair is padded with
// cells that hold no file (no name, no picture).
//
// A const object may be used from any thread (the loader makes thumbnails with one).
class FolderSheet final
{
public:
    static constexpr int FileColumns = 4;
    static constexpr int ColumnWidth = 160;
    static constexpr int PictureRowHeight = 147;
    static constexpr int NameRowHeight = 20;
    // Cells past this many (counted 4 per pair, padding included) get no thumbnail.
    static constexpr int ThumbnailSlots = 2000;

    // appDir is the installation folder (its COM/ICONS pictures stand for files that are no
    // picture); folder is the folder shown.
    FolderSheet(const QString &appDir, const QString &folder);

    QString folder() const { return m_folder; }
    // The file of the folder with this name, by the rule for names from outside
    // (ContainedFile::resolve): anyone who can write to the folder may have put a link out of
    // it, a pipe or a device there, and such a name is refused with a reason.
    ContainedFile::Resolved resolve(const QString &name) const;
    // resolve()'s path: empty for a refused name.
    QString filePath(const QString &name) const;
    // The folder's entry of that name itself (a link as the link), for deleting it.
    QString entryPath(const QString &name) const;

    // The ordinary visible files of the folder (no folders, no "." entries, no hidden files:
    // names that start with "."), by name without regard to letter case. None for a missing
    // or unreadable folder.
    static QStringList listFiles(const QString &folder);

    static int pairCount(int fileCount);
    static bool isPictureRow(int row) { return row % 2 == 0; }
    // The listing position of the file a cell (picture or name row) stands for; -1 outside.
    static int fileIndex(int row, int column);

    // The text after the last "." of the name; empty when it has none.
    static QString extensionOf(const QString &name);
    // Whether a file with this extension is its own thumbnail; compared exactly as written
    // ("JPG" is one, "PNG" is not).
    static bool isSheetPicture(const QString &extension);
    // The COM/ICONS picture of a file that is not a picture, by its extension in upper case;
    // "any.jpg" for every other extension and for none.
    static QString iconName(const QString &extension);
    static QString anyIconName() { return QStringLiteral("any.jpg"); }
    // Whether the image viewer opens files with this extension (the view command and the
    // double-click); compared as written.
    static bool isViewerPicture(const QString &extension);

    // The icon file in COM/ICONS: the installed file whose name matches ignoring case (the
    // pictures were named on a system that ignores case), else the path under iconName.
    QString iconPath(const QString &iconName) const;
    // What the thumbnail of the cell holding the file name is made from: the file itself for
    // a picture, its icon otherwise; nothing for a padding cell (empty name), which stays
    // blank, and for a refused name (which shows the empty frame).
    QString thumbnailSource(const QString &name) const;

    // The names of the files a command acts on: every file whose picture or name cell is among
    // cells (row, column), each once, pair by pair and column by column; padding cells and
    // cells outside the sheet are left out. names is the sheet's listing.
    static QStringList filesAt(const QStringList &names, const QList<QPair<int, int>> &cells);

    // The card rows for files of this folder, in order (name, folder ending with "/", size in
    // bytes). Files that are no longer there are left out and named in missing; refused names
    // are left out with their reasons in refused.
    struct CardRows
    {
        QList<AttachmentRow> rows;
        QStringList missing;
        QStringList refused;
    };
    CardRows cardRows(const QStringList &names) const;

    // Deletes the files shown that are still in the folder; the folder stays. A file that has
    // arrived since the sheet was listed was never shown and is kept. A read-only file is
    // deleted only when question (CFileOps's read-only question) answers Yes; Cancel stops
    // before the remaining files.
    struct DeleteOutcome
    {
        QStringList deleted;
        QStringList failed;   // "name: reason" for every shown file that is still there
        QStringList arrived;  // in the folder now but not shown: kept
        bool cancelled = false;
    };
    DeleteOutcome deleteShown(const QStringList &shown, const CFileOps::Question &question = {}) const;
    // Deletes the chosen files that are still in the folder, as deleteShown() does; the other
    // files stay and are not reported.
    DeleteOutcome deleteChosen(const QStringList &chosen, const CFileOps::Question &question = {}) const;

    // The received-files window's document for the user: USERS/<name> under the database
    // folder, titled with the received-files mark. Nothing, with *error, for a name that
    // cannot name a folder directly under USERS.
    static std::optional<CFVDoc> receivedFilesDocument(const QString &dataDir, const QString &userName,
                                                       QString *error = nullptr);
    // The document of a folder the user picked: the path as title and folder.
    static CFVDoc pickedFolderDocument(const QString &folder);

private:
    QString m_folder;
    QString m_iconsDir;
    QHash<QString, QString> m_installedIcons; // lower-case name -> installed name
};

// The texts the sheet shows, in Arabic.
namespace FolderSheetTexts {
// The caption of the received-files window (its document keeps the mark "Recived Files").
QString receivedFilesCaption();
QString noFileChosen();
QString noFiles();
QString loading();
QString fileCount(int count);
QString missingFolder(const QString &folder);
QString filesGone(const QStringList &names);
// The reasons of refused names (links out, pipes, devices, odd names), one a line.
QString filesRefused(const QStringList &reasons);
QString deleteAllQuestion(int count);
// Asked before the chosen files (one named, several counted) are deleted.
QString deleteChosenQuestion(const QStringList &names);
QString deleteOutcome(const FolderSheet::DeleteOutcome &outcome);
QString confirmCaption();
} // namespace FolderSheetTexts
