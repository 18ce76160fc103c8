#include "MagickQt.h"

#include "ImageFile.h"
#include "MemoryBudget.h"

#include <cmath>

namespace MagickQt {

QImage toQImage(const Magick::Image &image)
{
    if (!image.isValid() || image.columns() == 0 || image.rows() == 0)
        return {};
    QImage result(int(image.columns()), int(image.rows()), QImage::Format_ARGB32);
    if (result.isNull()) // the allocation failed
        return {};
    Magick::Image source = image;
    // ARGB32 is 0xAARRGGBB, stored B, G, R, A on little-endian machines; rows are unpadded.
    source.write(0, 0, image.columns(), image.rows(), "BGRA", Magick::CharPixel, result.bits());
    if (!image.matte()) {
        // Some coders (RLE TGA, Sun raster) leave the opacity of a picture without transparency
        // unset, so the exported alpha is whatever the memory held: such a picture is opaque.
        QRgb *pixel = reinterpret_cast<QRgb *>(result.bits());
        for (const QRgb *end = pixel + qsizetype(result.width()) * result.height(); pixel != end; ++pixel)
            *pixel |= 0xff000000;
    }
    return result;
}

namespace {

// Rows converted at a time: a scanned page is imported without a full 32-bit copy of it.
constexpr int BandRows = 128;

void importRows(MagickCore::Image *target, const QImage &picture, bool alpha)
{
    const int width = picture.width();
    for (int top = 0; top < picture.height(); top += BandRows) {
        const int rows = std::min(BandRows, picture.height() - top);
        const QImage band = picture.copy(0, top, width, rows).convertToFormat(QImage::Format_ARGB32);
        if (band.isNull())
            throw Magick::ErrorResourceLimit(MemoryBudget::notEnoughMemory().toStdString());
        if (MagickCore::ImportImagePixels(target, 0, top, size_t(width), size_t(rows), alpha ? "BGRA" : "BGRP",
                                          MagickCore::CharPixel, band.constBits())
            == MagickCore::MagickFalse)
            throw Magick::ErrorResourceLimit(MemoryBudget::notEnoughMemory().toStdString());
    }
}

} // namespace

Magick::Image fromQImage(const QImage &image)
{
    ImageFile::initialise();
    const bool alpha = image.hasAlphaChannel();
    Magick::Image result = MemoryBudget::blank(size_t(image.width()), size_t(image.height()), alpha, 8);
    importRows(result.image(), image, alpha);
    if (image.dotsPerMeterX() > 0) {
        result.resolutionUnits(MagickCore::PixelsPerInchResolution);
        result.density(Magick::Geometry(size_t(std::lround(image.dotsPerMeterX() * 0.0254)),
                                        size_t(std::lround(image.dotsPerMeterY() * 0.0254))));
    }
    return result;
}

void importInto(Magick::Image &image, const QImage &picture)
{
    if (picture.width() != int(image.columns()) || picture.height() != int(image.rows()))
        throw Magick::ErrorOption("picture and image differ in size");
    image.modifyImage();
    if (MagickCore::SetImageStorageClass(image.image(), MagickCore::DirectClass) == MagickCore::MagickFalse)
        throw Magick::ErrorResourceLimit(MemoryBudget::notEnoughMemory().toStdString());
    if (image.image()->colorspace != MagickCore::sRGBColorspace)
        MagickCore::SetImageColorspace(image.image(), MagickCore::sRGBColorspace);
    if (image.image()->depth < 8)
        image.image()->depth = 8;
    importRows(image.image(), picture, image.matte());
}

} // namespace MagickQt
