#include "ThumbnailMaker.h"

#include "IsolatedDecoder.h"
#include "MagickSetup.h"
#include "PgxReader.h"
#include "PictureBytes.h"
#include "PictureCoder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QLibrary>
#include <QPainter>
#include <QSet>

#include <Magick++.h>

// GLib's headers use "signals" as a field name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <vips/vips.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>

namespace {

// The most pixels a picture may have to be drawn as a thumbnail (the image library's own area
// limit). A header asking for more is refused before any decoder allocates for it: a GIF of a
// few hundred bytes can ask for 65535 × 65535 pixels.
constexpr qint64 MaxPixels = qint64(128) * 1024 * 1024;

bool withinLimit(QSize size)
{
    return size.width() > 0 && size.height() > 0 && qint64(size.width()) * size.height() <= MaxPixels;
}

// libvips is loaded when the first thumbnail is made, not with the program: it and the
// libraries it needs (about seventy) would add a third to the time the program takes to
// start. The entry points used here, resolved from it (GLib's with it).
struct VipsCalls
{
    decltype(&vips_version) version = nullptr;
    decltype(&vips_init) init = nullptr;
    decltype(&vips_cache_set_max) cacheSetMax = nullptr;
    decltype(&vips_block_untrusted_set) blockUntrustedSet = nullptr;
    decltype(&vips_error_clear) errorClear = nullptr;
    decltype(&vips_foreign_find_load_buffer) findLoadBuffer = nullptr;
    decltype(&vips_image_new_from_buffer) imageNewFromBuffer = nullptr;
    decltype(&vips_image_get_width) imageGetWidth = nullptr;
    decltype(&vips_image_get_height) imageGetHeight = nullptr;
    decltype(&vips_image_get_bands) imageGetBands = nullptr;
    decltype(&vips_image_get_format) imageGetFormat = nullptr;
    decltype(&vips_thumbnail_buffer) thumbnailBuffer = nullptr;
    decltype(&vips_colourspace) colourspace = nullptr;
    decltype(&vips_cast_uchar) castUchar = nullptr;
    decltype(&vips_image_write_to_memory) imageWriteToMemory = nullptr;
    decltype(&g_object_unref) objectUnref = nullptr;
    decltype(&g_free) free = nullptr;

    bool isComplete() const
    {
        return version && init && cacheSetMax && blockUntrustedSet && errorClear && findLoadBuffer
            && imageNewFromBuffer && imageGetWidth && imageGetHeight && imageGetBands && imageGetFormat
            && thumbnailBuffer && colourspace && castUchar && imageWriteToMemory && objectUnref && free;
    }
};

VipsCalls loadVips()
{
    // The library of the ABI these headers describe; never unloaded (its threads and types
    // stay for the whole run); held by a static so that it stays reachable to the end.
    static QLibrary *library = new QLibrary(QStringLiteral("vips"), VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE);
    if (!library->load())
        return {};
    const auto get = [](auto &entry, const char *name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library->resolve(name));
    };
    VipsCalls calls;
    get(calls.version, "vips_version");
    get(calls.init, "vips_init");
    get(calls.cacheSetMax, "vips_cache_set_max");
    get(calls.blockUntrustedSet, "vips_block_untrusted_set");
    get(calls.errorClear, "vips_error_clear");
    get(calls.findLoadBuffer, "vips_foreign_find_load_buffer");
    get(calls.imageNewFromBuffer, "vips_image_new_from_buffer");
    get(calls.imageGetWidth, "vips_image_get_width");
    get(calls.imageGetHeight, "vips_image_get_height");
    get(calls.imageGetBands, "vips_image_get_bands");
    get(calls.imageGetFormat, "vips_image_get_format");
    get(calls.thumbnailBuffer, "vips_thumbnail_buffer");
    get(calls.colourspace, "vips_colourspace");
    get(calls.castUchar, "vips_cast_uchar");
    get(calls.imageWriteToMemory, "vips_image_write_to_memory");
    get(calls.objectUnref, "g_object_unref");
    get(calls.free, "g_free");
    return calls.isComplete() ? calls : VipsCalls{};
}

// libvips and ImageMagick are each set up once per process, by whichever thread first needs
// them; ImageMagick first, under the program's policy, because libvips carries a loader that
// would start it otherwise. libvips' operation cache is turned off: a basket file replaced
// under the same name must not come back as its old picture. Loaders that libvips marks
// untrusted (PDF, SVG, ImageMagick, ...) are blocked, so a stored document is never rendered
// by them. Null when libvips cannot be had (the other decoders then do the work).
const VipsCalls *vips()
{
    static std::once_flag once;
    static VipsCalls calls;
    static bool ready = false;
    std::call_once(once, [] {
        MagickSetup::initialise();
        calls = loadVips();
        // VIPS_INIT's check: the library must have the ABI of the headers.
        ready = calls.isComplete() && calls.version(3) - calls.version(5) == VIPS_LIBRARY_CURRENT - VIPS_LIBRARY_AGE
                && calls.init("marqelo") == 0;
        if (ready) {
            calls.cacheSetMax(0);
            calls.blockUntrustedSet(TRUE);
        }
    });
    return ready ? &calls : nullptr;
}

// Owns one VipsImage reference.
struct VipsUnref
{
    void operator()(VipsImage *image) const { vips()->objectUnref(image); }
};
using VipsPtr = std::unique_ptr<VipsImage, VipsUnref>;

using ThumbnailMaker::Decoded;
using ThumbnailMaker::Decoder;

QImage toDrawnSize(const QImage &image, QSize drawn)
{
    if (image.isNull() || image.size() == drawn)
        return image;
    return image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// libvips: the header gives the size, then the thumbnail operation shrinks while loading
// straight to the drawn size. Output is brought to 8-bit sRGB (grey, bilevel, CMYK and 16-bit
// inputs alike), with or without alpha. Only its loaders of the system's picture formats are
// used, whatever others the content would choose.
Decoded decodeWithVips(const QByteArray &bytes, QSize box)
{
    const VipsCalls *v = vips();
    if (!v)
        return {};
    static const QSet<QByteArray> loaders{"VipsForeignLoadJpegBuffer", "VipsForeignLoadPngBuffer",
                                          "VipsForeignLoadNsgifBuffer", "VipsForeignLoadTiffBuffer"};
    const char *loader = v->findLoadBuffer(bytes.constData(), size_t(bytes.size()));
    if (!loader || !loaders.contains(QByteArray(loader))) {
        v->errorClear();
        return {};
    }
    Decoded result;
    {
        VipsPtr header(v->imageNewFromBuffer(bytes.constData(), size_t(bytes.size()), "", nullptr));
        if (!header) {
            v->errorClear();
            return {};
        }
        result.originalSize = QSize(v->imageGetWidth(header.get()), v->imageGetHeight(header.get()));
    }
    result.decoder = Decoder::Vips;
    const QRect drawn = ThumbnailMaker::drawnRect(result.originalSize, box);
    if (drawn.isEmpty() || !withinLimit(result.originalSize))
        return result;

    VipsImage *raw = nullptr;
    if (v->thumbnailBuffer(const_cast<char *>(bytes.constData()), size_t(bytes.size()), &raw, drawn.width(),
                              "height", drawn.height(), "size", VIPS_SIZE_FORCE, "no_rotate", TRUE, nullptr)
        != 0) {
        v->errorClear();
        return {};
    }
    VipsPtr image(raw);
    if (v->colourspace(image.get(), &raw, VIPS_INTERPRETATION_sRGB, nullptr) != 0) {
        v->errorClear();
        return {};
    }
    image.reset(raw);
    if (v->imageGetFormat(image.get()) != VIPS_FORMAT_UCHAR) {
        if (v->castUchar(image.get(), &raw, nullptr) != 0) {
            v->errorClear();
            return {};
        }
        image.reset(raw);
    }
    const int bands = v->imageGetBands(image.get());
    if (bands != 3 && bands != 4)
        return {};

    // Pixels are computed here; a damaged file fails at this point, not earlier.
    size_t size = 0;
    void *pixels = v->imageWriteToMemory(image.get(), &size);
    if (!pixels) {
        v->errorClear();
        return {};
    }
    const int width = v->imageGetWidth(image.get());
    const int height = v->imageGetHeight(image.get());
    const QImage view(static_cast<const uchar *>(pixels), width, height, width * bands,
                      bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888, v->free, pixels);
    result.image = toDrawnSize(view.copy(), drawn.size());
    return result;
}

// Qt's readers, the format decided by the content among the system's picture formats. JPEG
// is scaled while decoding; the other formats are read whole and scaled after.
Decoded decodeWithQt(const QByteArray &bytes, QSize box)
{
    static const QSet<QByteArray> formats{"bmp", "gif", "jpeg", "png", "ico", "cur", "pbm", "pgm", "ppm", "tga",
                                          "tiff", "wbmp"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    if (!reader.canRead() || !formats.contains(reader.format()))
        return {};
    Decoded result;
    result.decoder = Decoder::Qt;
    result.originalSize = reader.size();
    if (result.originalSize.isValid()) {
        const QRect drawn = ThumbnailMaker::drawnRect(result.originalSize, box);
        if (drawn.isEmpty() || !withinLimit(result.originalSize))
            return result;
        if (reader.supportsOption(QImageIOHandler::ScaledSize))
            reader.setScaledSize(drawn.size());
    }
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    if (!result.originalSize.isValid())
        result.originalSize = image.size();
    result.image = toDrawnSize(image, ThumbnailMaker::drawnRect(result.originalSize, box).size());
    return result;
}

// PGX through our own reader: the image library writes the format but no longer reads it.
Decoded decodePgx(const QByteArray &bytes, QSize box)
{
    const PgxReader::Picture picture = PgxReader::decode(bytes);
    if (picture.grey.empty())
        return {};
    Decoded result;
    result.decoder = Decoder::Magick;
    result.originalSize = QSize(picture.width, picture.height);
    const QRect drawn = ThumbnailMaker::drawnRect(result.originalSize, box);
    if (drawn.isEmpty())
        return result;
    QImage grey(picture.width, picture.height, QImage::Format_Grayscale16);
    if (grey.isNull())
        return {};
    for (int y = 0; y < picture.height; ++y)
        std::copy_n(picture.grey.data() + size_t(y) * size_t(picture.width), picture.width,
                    reinterpret_cast<quint16 *>(grey.scanLine(y)));
    result.image = toDrawnSize(grey.convertToFormat(QImage::Format_RGB32), drawn.size());
    return result;
}

// ImageMagick, one Image per call (images are not shared between threads), for the picture
// formats neither libvips nor Qt reads. The coder is fixed by the caller, so neither a name
// such as "x[1].tga" nor the content can choose another coder; the header is read first and
// a picture beyond the limit is not decoded. Only the first frame is read.
Decoded decodeWithMagick(const QByteArray &bytes, const QString &coder, QSize box)
{
    if (coder.isEmpty())
        return {};
    if (coder == QLatin1String("PGX"))
        return decodePgx(bytes, box);

    MagickSetup::initialise();
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        Magick::Image image;
        image.quiet(true);
        image.subRange(1);
        image.magick(coder.toStdString());
        image.ping(blob);
        Decoded result;
        result.decoder = Decoder::Magick;
        result.originalSize = QSize(int(image.columns()), int(image.rows()));
        const QRect drawn = ThumbnailMaker::drawnRect(result.originalSize, box);
        if (drawn.isEmpty() || !withinLimit(result.originalSize))
            return result;
        image.read(blob);
        if (QSize(int(image.columns()), int(image.rows())) != result.originalSize)
            return {};
        Magick::Geometry geometry(size_t(drawn.width()), size_t(drawn.height()));
        geometry.aspect(true);
        image.filterType(Magick::TriangleFilter);
        image.resize(geometry);
        // Some coders (RLE TGA, Sun raster) leave the opacity of a picture without transparency
        // unset, so its exported alpha is whatever the memory held: such a picture is made
        // opaque first.
        if (!image.matte())
            image.matte(true);
        QImage picture(int(image.columns()), int(image.rows()), QImage::Format_ARGB32);
        // ARGB32 rows have no padding, so one export fills the whole image.
        image.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, picture.bits());
        result.image = toDrawnSize(picture, drawn.size());
        return result;
    } catch (const std::exception &) {
        return {};
    }
}

// The decoders that may end their process run in a child; its first frame comes back as
// grey or RGBA samples.
Decoded decodeIsolated(const QByteArray &bytes, const QString &coder, QSize box)
{
    const IsolatedDecoder::Result decoded = IsolatedDecoder::decode(bytes, coder, 0, 1, MaxPixels);
    if (decoded.frames.empty())
        return {};
    const IsolatedDecoder::Frame &frame = decoded.frames.front();
    Decoded result;
    result.decoder = Decoder::Isolated;
    result.originalSize = QSize(frame.width, frame.height);
    const QRect drawn = ThumbnailMaker::drawnRect(result.originalSize, box);
    if (drawn.isEmpty())
        return result;
    QImage picture(frame.width, frame.height, frame.channels == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGBA8888);
    if (picture.isNull())
        return {};
    const qsizetype rowBytes = qsizetype(frame.width) * frame.channels;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(picture.scanLine(y), frame.samples.constData() + y * rowBytes, size_t(rowBytes));
    result.image = toDrawnSize(picture, drawn.size());
    return result;
}

// The white bitmap of box with picture (already at target's size) drawn at target and the
// grey frame over its outermost pixels.
QImage framed(const QImage &picture, QRect target, QSize box)
{
    QImage bitmap(box, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    if (!picture.isNull() && !target.isEmpty())
        painter.drawImage(target.topLeft(), toDrawnSize(picture, target.size()));
    painter.setPen(QColor::fromRgb(ThumbnailMaker::FrameColour));
    painter.drawRect(0, 0, box.width() - 1, box.height() - 1);
    return bitmap;
}

} // namespace

namespace ThumbnailMaker {

QRect drawnRect(QSize pictureSize, QSize boxSize)
{
    const qint64 w = pictureSize.width();
    const qint64 h = pictureSize.height();
    if (w <= 0 || h <= 0)
        return {};
    // r = h / w > 0.9, kept in integers so that the truncations are exact.
    if (10 * h > 9 * w) {
        const int width = int(boxSize.height() * w / h);
        if (width == 0)
            return {};
        return QRect((boxSize.width() - width) / 2, 0, width, boxSize.height());
    }
    const int height = int(boxSize.width() * h / w);
    if (height == 0)
        return {};
    return QRect(0, (boxSize.height() - height) / 2, boxSize.width(), height);
}

QImage compose(const QImage &picture, QSize boxSize)
{
    return framed(picture, drawnRect(picture.size(), boxSize), boxSize);
}

Decoded decode(const QString &path, QSize boxSize)
{
    // Read once: every check and every decoder sees the same bytes.
    const PictureBytes::Read file = PictureBytes::read(path);
    if (file.bytes.isEmpty())
        return {};
    const QByteArray &bytes = file.bytes;
    const QString coder = PictureCoder::forFile(bytes.left(16), QFileInfo(path).suffix());
    if (IsolatedDecoder::isNeeded(bytes, coder))
        return decodeIsolated(bytes, coder, boxSize);
    // A decoder that read the size but found nothing to draw has decided; the next one is
    // asked only when this one could not read the file at all.
    Decoded decoded = decodeWithVips(bytes, boxSize);
    if (!decoded.originalSize.isValid())
        decoded = decodeWithQt(bytes, boxSize);
    if (!decoded.originalSize.isValid())
        decoded = decodeWithMagick(bytes, coder, boxSize);
    if (!decoded.originalSize.isValid())
        decoded.decoder = Decoder::None;
    return decoded;
}

QImage make(const QString &path, QSize boxSize)
{
    const Decoded decoded = decode(path, boxSize);
    return framed(decoded.image, drawnRect(decoded.originalSize, boxSize), boxSize);
}

} // namespace ThumbnailMaker
