#pragma once

#include <Magick++.h>

#include <QString>
#include <vector>

// Reading and writing picture files for the image viewer. The file is read into memory in one
// go (a regular file only) and written through a temporary file renamed over the old one; it
// is decoded or encoded by ImageMagick, under the program's policy (MagickSetup).
namespace ImageFile {

// Sets up ImageMagick once per process; every entry point of the viewer calls it.
void initialise();

struct Loaded
{
    std::vector<Magick::Image> frames; // the frames read; empty when none could be decoded
    int frameCount = 0;                // frames in the file, counted from the headers
    int format = 0;                    // code from the extension, else from the decoder
    QString error;                     // for the user: why nothing, or not every frame, was read
    double seconds = -1;
};

// Decodes count frames of path from frame first (counted from 0); count −1 reads to the end.
// The frames are counted from the headers first, and only the frames asked for are decoded,
// one after the other: a frame that fails leaves the frames before it, with the error. The
// coder is one of the system's picture formats, chosen by the content's signature (so a
// misnamed picture still opens) or else by the extension; it is fixed before reading, so an
// SVG drawing or a script named x.jpg is never rendered. JBIG pictures and JBIG-compressed TIFF
// files are decoded in a child process (IsolatedDecoder). The frames of an animation are
// composed into whole pictures.
Loaded load(const QString &path, int first = 0, int count = -1);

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
// What the user is told when only opened of the frameCount pictures of the file at path
// could be read, with the reason.
QString framesOpenedMessage(const QString &path, int opened, int frameCount, const QString &error);

} // namespace ImageFile
