#pragma once

#include <Magick++.h>

#include <QImage>

// Pictures between ImageMagick and Qt, through one bulk pixel copy (8 bits per channel,
// alpha not premultiplied).
namespace MagickQt {

QImage toQImage(const Magick::Image &image);
Magick::Image fromQImage(const QImage &image);

} // namespace MagickQt
