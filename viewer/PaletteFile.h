#pragma once

#include <QtGlobal>
#include <QList>
#include <QString>

// Palette files (*.pal): a RIFF file of form "PAL " holding one "data" chunk with a version
// word (0x0300), the number of entries and four bytes per entry (red, green, blue, flags).
namespace PaletteFile {

struct Read
{
    QList<quint32> colours; // 0xRRGGBB; empty when nothing usable was read
    QString error;         // refusal, for the user (nothing read)
    QString warning;       // read, but the file is not quite right
};

// The largest palette file read: 256 entries take 1,048 bytes, and the room left is for
// chunks other programs may add.
inline constexpr qint64 MaxFileBytes = 64 * 1024;

// Reads a palette file from outside: only a regular file (a named pipe or a device is refused,
// never waited on) and only up to MaxFileBytes, checked before anything is read.
Read read(const QString &path);
// Writes colours (at most 256); returns an error text, empty on success.
QString write(const QString &path, const QList<quint32> &colours);

} // namespace PaletteFile
