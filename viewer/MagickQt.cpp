/*
 * Converts pictures between Magick images and QImage by moving whole pixel buffers; the way back
 * to Magick also carries the presence of alpha and the resolution.
 */
#include "MagickQt.h"

#include "ImageFile.h"

namespace MagickQt {

QImage toQImage(const Magick::Image &image)
{
    if (!image.isValid() || image.columns() == 0 || image.rows() == 0)
        return {};
    QImage result(int(image.columns()), int(image.rows()), QImage::Format_ARGB32);
    // The pixel export is a non-const call, so it runs on a copy of the const argument.
    Magick::Image source = image;
    // ARGB32 is 0xAARRGGBB, stored B, G, R, A on little-endian machines; rows are unpadded.
    source.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, result.bits());
    return result;
}

Magick::Image fromQImage(const QImage &image)
{
    ImageFile::initialise();
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    Magick::Image result;
    // P marks the fourth byte as padding, so an opaque picture's filler never becomes alpha.
    result.read(size_t(source.width()), size_t(source.height()), image.hasAlphaChannel() ? "BGRA" : "BGRP",
                Magick::CharPixel, source.constBits());
    if (!image.hasAlphaChannel())
        result.matte(false);
    if (image.dotsPerMeterX() > 0) {
        result.resolutionUnits(MagickCore::PixelsPerInchResolution);
        // Dots per metre to dots per inch: 3780 × 0.0254 = 96.01, rounded to 96.
        result.density(Magick::Geometry(size_t(std::lround(image.dotsPerMeterX() * 0.0254)),
                                        size_t(std::lround(image.dotsPerMeterY() * 0.0254))));
    }
    return result;
}

} // namespace MagickQt
