#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Thumbnails of stored files: a white bitmap with a one-pixel grey frame (192, 192, 192) and the
// picture stretched into a rectangle chosen by its height/width ratio r. When r > 0.9 the
// picture fills the box's height and is centred across; otherwise it fills the width and is
// centred down; the other side is truncated to whole pixels and halves of the centring offset
// are rounded toward zero. A file that cannot be decoded gives the empty framed bitmap.
//
// The file is read once into memory (a regular file only, never waited on) and every decoder
// works on those bytes. Decoding tries, in order: libvips' thumbnail operation (shrink-on-load;
// JPEG, PNG, TIFF, GIF), Qt's image readers (scaled decoding for JPEG; BMP, ICO, PNM, TGA, ...),
// and Magick++ with the coder fixed by PictureCoder for the picture formats neither reads (PCX,
// Sun raster, PGX, JPEG 2000, WMF, ...). Each keeps to the system's picture formats, whatever
// else the content looks like. JBIG pictures and JBIG-compressed TIFF files, whose library may
// end the process, are decoded only by the child of IsolatedDecoder. A picture of more pixels
// than the image library's area limit is not decoded at all. Every decoder's result is brought
// to the drawn size here, so the geometry does not depend on the decoder.
//
// Thread safety: every function may be called from any thread at the same time; nothing needs
// a QGuiApplication. The libraries are initialised once, on first use.
namespace ThumbnailMaker {

inline constexpr QSize ThumbnailSize{150, 135}; // report and basket grids
inline constexpr QSize LargeSize{300, 270};     // the file-information window
inline constexpr QRgb FrameColour = 0xffc0c0c0; // grey 192

// Where a picture of pictureSize is drawn inside a bitmap of boxSize. An empty rectangle when
// the picture has no pixels or its short side truncates to nothing.
QRect drawnRect(QSize pictureSize, QSize boxSize);

// The framed bitmap of boxSize (Format_RGB32) with picture stretched into drawnRect(). A null
// picture gives the empty frame. Transparent parts of the picture show the white ground.
QImage compose(const QImage &picture, QSize boxSize);

// Which library read a picture (Isolated: ImageMagick in the child process).
enum class Decoder { None, Vips, Qt, Magick, Isolated };

struct Decoded
{
    QImage image;        // at the drawn size; null when nothing could be read or drawn
    QSize originalSize;  // the picture's own size; invalid when no decoder read the file
    Decoder decoder = Decoder::None;
};

// The picture of the file at path brought to its drawn size for boxSize.
Decoded decode(const QString &path, QSize boxSize);

// decode() followed by the framing of compose(): the thumbnail of the file.
QImage make(const QString &path, QSize boxSize = ThumbnailSize);

} // namespace ThumbnailMaker
