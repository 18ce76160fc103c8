#pragma once

#include <QList>
#include <QString>

// Files the report window writes for other programs: the 300-pixel copy of a picture for the
// text tools (COM/tmp.jpg), the copy-out list for COM/movrel2 and the text files of text rows
// copied to a folder. Logic only: every function returns whether it worked and a reason.
namespace ReportFiles {

inline constexpr int EditorCopyWidth = 300;

QString editorCopyFile(const QString &appDir); // COM/tmp.jpg

// Decodes the picture at path, resamples it to 300 pixels wide (height 300 × h / w,
// truncated) and writes it as JPEG to COM/tmp.jpg, replacing the file.
bool writeEditorCopy(const QString &appDir, const QString &path, QString *error = nullptr);

// The file name of a text row copied to a folder: the keywords with / * : \ > , " ? < CR LF
// each replaced by a space, a space, the grid row number and ".txt".
QString textFileName(const QString &keywords, int gridRow);

// Writes the text exactly (UTF-8, no line end) to folder/textFileName(), replacing a file of
// that name.
bool writeTextFile(const QString &folder, const QString &keywords, int gridRow, const QString &text,
                   QString *error = nullptr);

// Why a destination folder of Copy to folder cannot be used, as a message for the user; empty
// when it can. It must be a full path: the copy program refuses every relative destination,
// and a relative folder would be made in whatever folder the program happens to run in.
QString destinationFolderProblem(const QString &folder);

// Replaces COM/filelist2.dat with one copy-out order per stored path (leading field 0, empty
// key, destination folder/<archived name>) and then COM/num2.txt with their count. Paths whose
// source or destination would not fit their fixed field are left out and named in *skipped.
// Returns the number of orders written, or -1 with *error when the folder cannot be used
// (destinationFolderProblem(); nothing is written then) or a file could not be written.
int writeCopyOutList(const QString &appDir, const QString &folder, const QStringList &storedPaths,
                     QString *error = nullptr, QStringList *skipped = nullptr);

// The archived file name of a stored path: the text after its last "&".
QString archivedName(const QString &storedPath);

} // namespace ReportFiles
