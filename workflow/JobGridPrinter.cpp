/*
 * Paints the rows of an item model as a table over as many pages as they need. One scale is worked
 * out from the total column width and the device's resolution; everything is then laid out in
 * screen pixels, which the painter's scale turns into device pixels. Each page repeats the header
 * row before its share of the rows.
 */
#include "JobGridPrinter.h"

#include <QAbstractItemModel>
#include <QPagedPaintDevice>
#include <QPainter>

namespace JobGridPrinter {

int print(QPagedPaintDevice &device, const QAbstractItemModel &model, const QList<Column> &columns,
          int rowHeight, int rowNumberWidth)
{
    QPainter painter(&device);
    if (!painter.isActive())
        return 0;
    painter.setLayoutDirection(Qt::RightToLeft);

    int total = rowNumberWidth;
    for (const Column &column : columns)
        total += column.width;
    // Screen pixels are 1/96 inch; a grid wider than the page is scaled down to fit it.
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    // At 1200 dpi the scale is 12.5; a grid 1000 wide would take 12500 device pixels, so on a page
    // 9600 wide the scale becomes 9.6.
    double scale = device.logicalDpiX() / 96.0;
    if (total > 0 && total * scale > page.width())
        scale = page.width() / double(total);
    // One line is the header's: a height of 1000 with rows of 25 holds 40 lines, so 39 rows. The
    // minimum of 1 keeps the page loop moving; rowHeight must not be 0.
    const int linesPerPage = qMax(1, int(page.height() / scale) / rowHeight - 1);

    const auto drawRow = [&](int top, const QString &number, const auto &textOf, bool header) {
        int right = int(page.width() / scale);
        const auto cell = [&](int width, const QString &text) {
            const QRect rect(right - width, top, width, rowHeight);
            if (header)
                painter.fillRect(rect, QColor(225, 225, 225));
            painter.drawRect(rect);
            painter.drawText(rect.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, text);
            right -= width;
        };
        if (rowNumberWidth > 0)
            cell(rowNumberWidth, number);
        for (const Column &column : columns)
            cell(column.width, textOf(column.column));
    };

    int pages = 0;
    const int rows = model.rowCount();
    // The second condition gives an empty model one page with just the header.
    for (int first = 0; first < rows || pages == 0; first += linesPerPage) {
        if (pages > 0)
            device.newPage();
        ++pages;
        // Undone at the end of the page, because scales multiply and the next page would otherwise
        // be scaled twice.
        painter.save();
        painter.scale(scale, scale);
        // Sizes are in screen pixels, which the scale turns into the device's.
        QFont bold = painter.font();
        bold.setPixelSize(12);
        bold.setBold(true);
        painter.setFont(bold);
        drawRow(0, QString(), [&](int c) { return model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(); }, true);
        bold.setBold(false);
        painter.setFont(bold);
        const int last = qMin(rows, first + linesPerPage);
        for (int row = first; row < last; ++row) {
            // The position restarts on each page but the number does not: with 39 rows a page, row
            // 39 opens the second page as number 40.
            drawRow((row - first + 1) * rowHeight, QString::number(row + 1),
                    [&](int c) { return model.index(row, c).data().toString(); }, false);
        }
        painter.restore();
    }
    return pages;
}

} // namespace JobGridPrinter
