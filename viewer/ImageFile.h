#pragma once

#include <Magick++.h>

#include <QString>
#include <vector>

// Reading and writing picture files for the image viewer. The file is read and written
// through Qt (any path, written to a temporary file and renamed over the old one) and
// decoded or encoded by ImageMagick.
namespace ImageFile {

// Sets up ImageMagick once per process; every entry point of the viewer calls it.
void initialise();

struct Loaded
{
    std::vector<Magick::Image> frames; // empty when the file could not be decoded
    int format = 0;                    // code from the extension, else from the decoder
    QString error;                     // for the user, when frames is empty
    double seconds = -1;
};

// Decodes every frame of path. The extension names the expected format, but the content
// decides, so a misnamed file still opens.
Loaded load(const QString &path);

struct Saved
{
    bool ok = false;
    QString error; // for the user, when !ok
    double seconds = -1;
};

// Writes image to path in the format of path's extension. Refused (nothing written) when
// the extension has no format code, when the format is read-only here, or when the encoder
// fails; an existing file is only replaced by a complete new one. jpegQuality applies to
// JPEG files.
Saved save(const Magick::Image &image, const QString &path, int jpegQuality);

// The warning shown before a GIF save of an image with more than 8 bits per pixel (the save
// goes ahead afterwards); empty when no warning is due.
QString gifWarning(const Magick::Image &image, const QString &path);

// 1, 4 or 8 for palette images (by palette size), 8 for grey, 24 otherwise.
int bitsPerPixel(const Magick::Image &image);

// The question asked when a file holds more than one picture.
QString framesQuestion(int frameCount);
// Title of the document that holds frame (counted from 0) of the file at path.
QString frameTitle(const QString &path, int frame);

} // namespace ImageFile
