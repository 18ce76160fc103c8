#pragma once

#include <QString>

// File measurements shared by the attachment grid and the archiving of files.
namespace CardFiles {

// Total size in bytes of the files in a folder tree; subfolders whose names begin with "."
// are skipped. Symbolic links are not followed. A missing folder counts 0.
qint64 FolderSize(const QString &folder);

// Whether b holds the same bytes as a over the size of a (a is compared from offset 0).
// A file that cannot be opened compares as different.
bool CompareFiles(const QString &a, const QString &b);

// The extension of a name: the text after its last "."; none (empty) when the name has no
// ".", begins with it or ends with it.
QString extensionOf(const QString &name);

} // namespace CardFiles
