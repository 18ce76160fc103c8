#pragma once

#include <QRect>
#include <QSize>
#include <QStringList>

class QPagedPaintDevice;
class QPainter;
class WorkProgress;

// The printed pages of the image basket: one page per picture, its path as a line of text at
// the top left and the picture below it, as wide as the printable area (its height follows
// from its proportions and the printer's resolutions); a picture that would then run past the
// bottom is made smaller, keeping its proportions, and centred across.
namespace BasketPrinting {

inline constexpr QPoint TextOrigin{5, 5}; // top left of the path line, in device pixels

// Where a picture of pictureSize pixels goes in a printable area of pageSize device pixels at
// deviceDpi, below the first top pixels. Empty when the picture has no pixels.
QRect pictureRect(QSize pictureSize, QSizeF deviceDpi, QSize pageSize, int top);

// Draws one page per picture on the painter's paged device (already begun), in order; a
// picture that cannot be read leaves its page with the path only and is named in *failed.
// With progress, each page is a step and a cancel there draws no further page.
void drawPages(QPainter &painter, QPagedPaintDevice &device, const QStringList &pictures,
               QStringList *failed = nullptr, WorkProgress *progress = nullptr);

} // namespace BasketPrinting
