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

Read read(const QString &path);
// Writes colours (at most 256); returns an error text, empty on success.
QString write(const QString &path, const QList<quint32> &colours);

} // namespace PaletteFile
