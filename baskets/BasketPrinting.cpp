#include "BasketPrinting.h"

#include "ReportPrinting.h"
#include "WorkProgress.h"


#include <QDir>
#include <QFontMetrics>
#include <QImageReader>
#include <QPagedPaintDevice>
#include <QPainter>

namespace BasketPrinting {

QRect pictureRect(QSize pictureSize, QSizeF deviceDpi, QSize pageSize, int top)
{
    if (pictureSize.isEmpty() || pageSize.isEmpty())
        return {};
    const double dpiX = deviceDpi.width() > 0 ? deviceDpi.width() : 96.0;
    const double dpiY = deviceDpi.height() > 0 ? deviceDpi.height() : 96.0;
    const int room = qMax(1, pageSize.height() - top);
    double width = pageSize.width();
    // The resolutions correct for pixels that are not square. A 1000 x 500 picture on a page 2000
    // wide at equal resolutions becomes 1000 high; with 700 left below the text it shrinks to 1400
    // x 700, starting at x = 300.
    double height = double(pictureSize.height()) * width * dpiY / (double(pictureSize.width()) * dpiX);
    if (height > room) {
        width = width * room / height;
        height = room;
    }
    // Keeps a very long or thin picture from being rounded down to nothing.
    const int w = qMax(1, int(width));
    const int h = qMax(1, int(height));
    return {(pageSize.width() - w) / 2, top, w, h};
}

void drawPages(QPainter &painter, QPagedPaintDevice &device, const QStringList &pictures, QStringList *failed,
               WorkProgress *progress)
{
    const QSize page(device.width(), device.height());
    const QSizeF deviceDpi(device.logicalDpiX(), device.logicalDpiY());
    for (qsizetype index = 0; index < pictures.size(); ++index) {
        if (progress) {
            progress->advance(index, ReportPrinting::pageText(index + 1, pictures.size()));
            if (progress->isCancelled())
                return;
        }
        if (index > 0)
            device.newPage();
        const QString shown = QDir::toNativeSeparators(pictures[index]);
        const QFontMetrics metrics(painter.font(), &device);
        painter.drawText(TextOrigin.x(), TextOrigin.y() + metrics.ascent(), shown);
        const int top = TextOrigin.y() + metrics.height() + TextOrigin.y();
        QImageReader reader(pictures[index]); // the content decides the format
        reader.setDecideFormatFromContent(true);
        const QImage picture = reader.read();
        if (picture.isNull()) {
            if (failed)
                failed->append(pictures[index]);
            continue;
        }
        painter.drawImage(pictureRect(picture.size(), deviceDpi, page, top), picture);
    }
}

} // namespace BasketPrinting
