#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The picture formats of the image viewer. A format is chosen from a file's extension alone
// (lower-cased); code 0 means unknown: loading then lets the decoders recognise the file,
// saving is refused. The codes are the ones the status bar and the save dialog speak of.
namespace ImageFormats {

struct Format
{
    int code = 0;
    QString dialogText;     // "ملفات BMP", … (the format's name follows the first space)
    QStringList extensions; // first one is proposed by Save As
    bool save = false;      // offered by the save dialog
    const char *coder = ""; // the ImageMagick coder that reads and writes it
};

// In the order the dialogs list them.
const QList<Format> &all();
const Format *byCode(int code);

// bmp 1; jpg, jpeg 3; gif 2; png 4; ico 5; tiff, tif 6; tga 7; pcx 8; wbmp 9; wmf, emf 10;
// jp2, j2k 11; jpc, j2c 12; pgx 13; ras 15; pnm, pgm, ppm 14; anything else 0.
int codeForExtension(const QString &extension);
int codeForPath(const QString &path);

// Whether the open dialog offers files of this name (every format's extensions and jbg).
bool isPicturePath(const QString &path);

// The first extension of a format, for a proposed file name ("" for 0).
QString extensionOf(int code);
// The file name Save As proposes for a picture that has no file yet: its title with the
// format's extension (png for none); "UntitledImage" when the title holds a character that
// cannot stand in a file name here (# % ; / \).
QString proposedName(const QString &title, int code);

// Filter of the open dialog: "Supported files" with every extension (plus jbg), then one
// entry per format.
QString openFilter();
// Filter of the save dialog: the writable formats; *selected gets the entry of code.
QString saveFilter(int code, QString *selected);

// The code a decoded image carries, from the coder ImageMagick reports ("JPEG", "TIFF", …).
int codeForCoder(const QString &coder);

} // namespace ImageFormats
