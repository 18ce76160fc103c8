/*
 * Copies a whole Magick image into an RGBA byte vector and builds an image back from it. The
 * presence of alpha is remembered, so an opaque image is rebuilt from RGB alone.
 */
#include "PixelBuffer.h"

PixelBuffer PixelBuffer::of(const Magick::Image &image)
{
    PixelBuffer buffer;
    buffer.width = int(image.columns());
    buffer.height = int(image.rows());
    buffer.alpha = image.matte();
    buffer.data.resize(size_t(buffer.width) * size_t(buffer.height) * 4);
    Magick::Image source = image;
    source.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::CharPixel, buffer.data.data());
    return buffer;
}

void PixelBuffer::into(Magick::Image &image) const
{
    // The resolution travels with the picture: printing sizes it by it.
    const Magick::Geometry density = image.density();
    const MagickCore::ResolutionType units = image.resolutionUnits();
    // The assignment replaces the whole image, resolution included, so both values are read before
    // it and set after it.
    image = toImage();
    image.density(density);
    image.resolutionUnits(units);
}

Magick::Image PixelBuffer::toImage() const
{
    Magick::Image image;
    if (alpha) {
        image.read(size_t(width), size_t(height), "RGBA", Magick::CharPixel, data.data());
        return image;
    }
    // Drops the fourth byte; importing it as alpha would give an opaque picture a matte channel.
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        rgb[i * 3] = data[i * 4];
        rgb[i * 3 + 1] = data[i * 4 + 1];
        rgb[i * 3 + 2] = data[i * 4 + 2];
    }
    image.read(size_t(width), size_t(height), "RGB", Magick::CharPixel, rgb.data());
    return image;
}
