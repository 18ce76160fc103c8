#pragma once

#include <QString>

// The per-user folder for the hand-off and diagnostic files that the original system kept at
// fixed places on drive C ("1.tmp", "fdata.txt", "SQLT.txt"). A fixed shared path would be
// open to every user of the computer, so these files live in a folder only its owner can
// enter: <generic data location>/marqelo, mode 0700.
namespace PrivateFolder {

// The folder, created on first use (and narrowed to mode 0700 when it already exists). Empty,
// with a message in *error, when it cannot be created or protected.
QString path(QString *error = nullptr);

// path() joined with a file name; empty when the folder is unavailable.
QString filePath(const QString &name, QString *error = nullptr);

} // namespace PrivateFolder
