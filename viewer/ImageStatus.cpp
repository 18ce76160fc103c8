/*
 * Formats numbers and pixels as the short texts of the viewer's status panes. The functions share
 * no state: each works from its arguments alone and returns a new string. The pixel text has one
 * layout for ImageMagick and Qt pictures, and a position outside the picture gives an empty text.
 */
#include "ImageStatus.h"

#include "ImageFile.h"
#include "ImageFormats.h"

namespace ImageStatus {

QString zoomIn(double factor)
{
    // The field is padded to four characters, so a factor of 2 gives " 200 %".
    return QString::asprintf("%4.0f %%", factor * 100.0);
}

QString zoomOut(double factor)
{
    // One decimal keeps small factors apart: 0.125 gives "12.5 %".
    return QString::asprintf("%4.1f %%", factor * 100.0);
}

QString progress(int percent)
{
    return QString::asprintf("%d %%", percent);
}

QString duration(double seconds)
{
    return seconds < 0 ? QString() : QStringLiteral("الوقت (ث): %1").arg(seconds, 0, 'f', 3);
}

QString formatName(int code)
{
    // A null result, for a code without a format, ends as an empty text.
    const ImageFormats::Format *format = ImageFormats::byCode(code);
    // The format's own name ("BMP" of "ملفات BMP"), as the pane always showed it.
    return format ? format->dialogText.section(QLatin1Char(' '), 1).left(3) : QString();
}

QString size(const Magick::Image &image)
{
    return size(QSize(int(image.columns()), int(image.rows())), ImageFile::bitsPerPixel(image));
}

QString size(QSize size, int bitsPerPixel)
{
    return QString::asprintf("(%dx%dx%d)", size.width(), size.height(), bitsPerPixel);
}

QString pixel(const Magick::Image &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= int(image.columns()) || y >= int(image.rows()))
        return {};
    const Magick::ColorRGB colour = image.pixelColor(size_t(x), size_t(y));
    int index = 0;
    // Without a palette the index stays 0.
    if (image.classType() == MagickCore::PseudoClass) {
        // The palette index belongs to the last pixel request: ask for this one pixel.
        image.getConstPixels(x, y, 1, 1);
        const MagickCore::IndexPacket *indexes = image.getConstIndexes();
        if (indexes)
            index = int(indexes[0]);
    }
    // Adding 0.5 rounds to the nearest level: 0.5 becomes 128. Magick++ 6 counts alpha as
    // transparency, so it is inverted below and an opaque pixel shows 255.
    const auto byte = [](double v) { return int(v * 255.0 + 0.5); };
    return QString::asprintf("x: %d y: %d  idx: %d", x, y, index)
           + QString::asprintf("  RGBA: (%d, %d, %d, %d)", byte(colour.red()), byte(colour.green()),
                               byte(colour.blue()), byte(1.0 - colour.alpha()));
}

QString pixel(const QImage &picture, int x, int y)
{
    if (x < 0 || y < 0 || x >= picture.width() || y >= picture.height())
        return {};
    const QRgb colour = picture.pixel(x, y);
    // pixelIndex() is meaningful only for a picture with a colour table.
    const int index = picture.colorCount() > 0 ? picture.pixelIndex(x, y) : 0;
    return QString::asprintf("x: %d y: %d  idx: %d", x, y, index)
           + QString::asprintf("  RGBA: (%d, %d, %d, %d)", qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour));
}

} // namespace ImageStatus
