#pragma once

#include <Magick++.h>

#include <QImage>

// Pictures between ImageMagick and Qt, through bulk pixel copies (8 bits per channel, alpha
// not premultiplied). Both directions refuse a picture that does not fit instead of failing
// on the way: toQImage() returns a null image, the others throw Magick::ErrorResourceLimit
// (see MemoryBudget).
namespace MagickQt {

QImage toQImage(const Magick::Image &image);
Magick::Image fromQImage(const QImage &image);
// Puts the pixels of picture (of the image's size) into image, keeping everything else the
// image carries (profiles, comments, resolution, depth).
void importInto(Magick::Image &image, const QImage &picture);

} // namespace MagickQt
