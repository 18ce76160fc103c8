/*
 * Computes the device rectangle a picture fills on paper from its pixel size and both resolutions.
 */
#include "PrintLayout.h"

#include <cmath>

namespace PrintLayout {

QRect pageRect(QSize pixels, double imageDpiX, double imageDpiY, int printerDpiX, int printerDpiY)
{
    const double dx = imageDpiX > 0 ? imageDpiX : DefaultDpi;
    const double dy = imageDpiY > 0 ? imageDpiY : DefaultDpi;
    // 960 pixels at 96 dpi on a 600 dpi printer: 960 × 600 / 96 = 6000 dots.
    return QRect(Margin, Margin, int(std::lround(pixels.width() * printerDpiX / dx)),
                 int(std::lround(pixels.height() * printerDpiY / dy)));
}

} // namespace PrintLayout
