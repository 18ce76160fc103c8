#pragma once

#include <QByteArray>
#include <QString>

// Reads a picture file from outside into memory in one go, so that what is checked is what
// is decoded (a file replaced or rewritten meanwhile cannot slip past the checks). Only a
// regular file is read, opened without blocking (a named pipe or a device is refused, never
// waited on), and only up to a size limit that is checked before anything is allocated.
namespace PictureBytes {

// The largest picture file read: far beyond any scanned page.
inline constexpr qint64 MaxFileBytes = qint64(512) * 1024 * 1024;

struct Read
{
    QByteArray bytes; // empty when the file was not read
    QString error;    // for the user, when bytes is empty
};

Read read(const QString &path, qint64 maxBytes = MaxFileBytes);

} // namespace PictureBytes
