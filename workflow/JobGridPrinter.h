#pragma once

#include <QList>

class QAbstractItemModel;
class QPagedPaintDevice;

// Prints the job grid as it is laid out: the header row on every page, then the rows at the
// grid's row height, the shown columns from the right edge leftwards at their widths (scaled
// down together when they are wider than the page), and the row numbers at the right when
// the fixed column is shown. Works on any paged device (a QPrinter, a QPdfWriter).
namespace JobGridPrinter {

struct Column
{
    int column; // model column
    int width;  // pixels on screen
};

// columns in the order they appear from the right; rowNumberWidth 0 prints no row numbers.
// Returns the number of pages.
int print(QPagedPaintDevice &device, const QAbstractItemModel &model, const QList<Column> &columns,
          int rowHeight, int rowNumberWidth);

} // namespace JobGridPrinter
