/*
 * Works out a picture's place and size on the page and flattens it for the printer. The pair from
 * dotsPerInch suits pageRect's two image resolutions, where zero selects the default.
 */
#include "PrintLayout.h"

#include "MagickQt.h"

#include <QPainter>

#include <cmath>

namespace PrintLayout {

QRect pageRect(QSize pixels, double imageDpiX, double imageDpiY, int printerDpiX, int printerDpiY)
{
    const double dx = imageDpiX > 0 ? imageDpiX : DefaultDpi;
    const double dy = imageDpiY > 0 ? imageDpiY : DefaultDpi;
    // 1000 pixels at 96 dots per inch on a 600-dpi printer give 1000 × 600 / 96 = 6250 device
    // pixels.
    return QRect(Margin, Margin, int(std::lround(pixels.width() * printerDpiX / dx)),
                 int(std::lround(pixels.height() * printerDpiY / dy)));
}

std::pair<double, double> dotsPerInch(const Magick::Image &image)
{
    double x = image.xResolution(), y = image.yResolution();
    if (image.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution) {
        x *= 2.54;
        y *= 2.54;
    } else if (image.resolutionUnits() == MagickCore::UndefinedResolution) {
        // A density without a unit gives no physical size.
        x = y = 0;
    }
    return {x, y};
}

QImage onWhitePaper(const Magick::Image &image)
{
    QImage picture(int(image.columns()), int(image.rows()), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter flatten(&picture);
        flatten.drawImage(0, 0, MagickQt::toQImage(image));
    }
    return picture;
}

} // namespace PrintLayout
