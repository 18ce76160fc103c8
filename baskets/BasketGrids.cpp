/*
 * Builds the basket's two tables, one of files with thumbnails and one of texts, and turns their
 * rows back into BasketEntry values. The rows themselves hold the records: keepRecord stores each
 * one in its row's key cell, and entryAt reads it back for selections and commands. A row is added
 * first with what its record says; thumbnail, annotation, archive mark and text are filled in by
 * later calls. Such a call needs the right row, which rowOf finds by record position and the row's
 * stamp ties to one version of the file.
 */
#include "BasketGrids.h"

#include "BasketPager.h"
#include "CGridCtrl.h"
#include "ThumbnailDelegate.h"
#include "ThumbnailMaker.h"

#include <QDir>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

namespace {

const QColor RowColour(236, 233, 216);
const QColor RefusedText(150, 0, 0);
constexpr int ImageColumnCount = 6;
constexpr int TextColumnCount = 4;
// In pixels; a zero marks a column that setUpImageGrid hides. The two zeros stand last, so the
// first ShownImageColumns columns are the visible ones.
constexpr int ImageWidths[ImageColumnCount] = {160, 35, 270, 90, 0, 0};
constexpr int ShownImageColumns = 4;
const QColor ArchivedText(0, 110, 0);

int headerWidth(const QHeaderView *header, const QString &text)
{
    return header->fontMetrics().horizontalAdvance(text) + 24;
}

// The key cell must exist already, so both callers write its text first. The sequence number is
// not stored here: entryAt takes it from the text of the image grid's number cell.
void keepRecord(QTableWidgetItem *key, const BasketEntry &entry)
{
    key->setData(BasketGrids::PositionRole, qlonglong(entry.position));
    key->setData(BasketGrids::PathRole, entry.path);
    key->setData(BasketGrids::RefusalRole, entry.refusal);
    key->setData(BasketGrids::FileNameRole, entry.fileName);
}

} // namespace

BasketGrids::BasketGrids(const BasketPager &pager, QWidget *window)
    : QObject(window)
    , m_pager(pager)
    , m_window(window)
{
    m_imageGrid = new CGridCtrl(ImageGridId, QStringLiteral("ملفات السلة"), window);
    m_imageGrid->setObjectName(QStringLiteral("grid91"));
    m_textGrid = new CGridCtrl(TextGridId, QStringLiteral("نصوص السلة"), window);
    m_textGrid->setObjectName(QStringLiteral("grid920"));
    setUpImageGrid();
    setUpTextGrid();
    // The viewport is watched rather than the grid, because its width is what the columns share,
    // and it also changes when the vertical scroll bar comes or goes.
    m_textGrid->viewport()->installEventFilter(this);
    // Composed once from a null image and shown in every new image row until showThumbnail
    // replaces it.
    m_emptyFrame = QPixmap::fromImage(ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize));
}

void BasketGrids::setUpImageGrid()
{
    m_imageGrid->setColumnCount(ImageColumnCount);
    m_imageGrid->setHorizontalHeaderLabels({QStringLiteral("الصورة"), QStringLiteral("رقم"),
                                            QStringLiteral("ملاحظة السلة"), QStringLiteral("مؤرشف في"), QString(),
                                            QString()});
    m_imageGrid->verticalHeader()->hide();
    m_imageGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_imageGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_imageGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_imageGrid->setWordWrap(true);
    QHeaderView *header = m_imageGrid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    // The wider of the table's width and the caption's need wins: a caption of 20 pixels needs 20
    // + 24 = 44, so the number column gets 44 instead of 35. A zero skips the comparison, or the
    // hidden columns would get a width.
    for (int column = 0; column < ImageColumnCount; ++column) {
        // A header never shows cut: the narrow number column widens to its caption.
        const int width = ImageWidths[column] == 0
                              ? 0
                              : qMax(ImageWidths[column],
                                     headerWidth(header, m_imageGrid->horizontalHeaderItem(column)->text()));
        m_imageGrid->setColumnWidth(column, width);
        m_imageGrid->setColumnHidden(column, width == 0);
    }
    header->setSectionResizeMode(ThumbnailColumn, QHeaderView::Fixed);
    // This column takes up the spare width when the window grows, as annotations are the longest
    // text in the row.
    header->setSectionResizeMode(AnnotationColumn, QHeaderView::Stretch);
    m_imageGrid->setIconSize(ThumbnailMaker::ThumbnailSize);
    m_imageGrid->setItemDelegateForColumn(ThumbnailColumn, new ThumbnailDelegate(m_imageGrid));
    // Summed after the widening above, so that the minimum width has room for the visible columns
    // as they really are, the frame on both sides and the scroll bar. The minimum height leaves
    // the header and one whole row in view.
    int columns = 0;
    for (int column = 0; column < ShownImageColumns; ++column)
        columns += m_imageGrid->columnWidth(column);
    m_imageGrid->setMinimumWidth(columns + 2 * m_imageGrid->frameWidth()
                                 + m_imageGrid->verticalScrollBar()->sizeHint().width());
    m_imageGrid->setMinimumHeight(header->sizeHint().height() + ImageRowHeight + 2 * m_imageGrid->frameWidth());
}

void BasketGrids::setUpTextGrid()
{
    m_textGrid->setColumnCount(TextColumnCount);
    m_textGrid->setHorizontalHeaderLabels({QString(), QStringLiteral("الملف"), QString(), QStringLiteral("النص")});
    m_textGrid->verticalHeader()->hide();
    m_textGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_textGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_textGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_textGrid->setWordWrap(true);
    m_textGrid->horizontalHeader()->setStretchLastSection(false);
    m_textGrid->horizontalHeader()->setMinimumSectionSize(0);
    // Hidden but still counted: both width tables carry a 0 for it, and addTextRow fills it with
    // empty text.
    m_textGrid->setColumnHidden(2, true);
    // File names read left to right ("فاكس_4.txt", not "txt.4_فاكس").
    m_textGrid->setColumnLeftToRight(TextNameColumn);
    // Before the first layout, the widths of a view about 650 pixels wide.
    const int widths[TextColumnCount] = {30, 110, 0, 510};
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setColumnWidth(column, widths[column]);
    // The name column gets 4/25 of the width, so the caption fits once the grid is 25/4 of its
    // need: a need of 64 pixels gives 400, and 4 * (400 / 25) is 64 again. Multiplying before
    // dividing keeps the integer arithmetic from losing the fraction.
    m_textGrid->setMinimumWidth(headerWidth(m_textGrid->horizontalHeader(), QStringLiteral("الملف")) * 25 / 4);
}

void BasketGrids::fitTextColumns()
{
    // Whole twenty-fifths of the grid's inner width (without its scroll bar, so the columns
    // never need a horizontal one): a narrow margin, the file name, and the text.
    const int w = m_textGrid->viewport()->width() / 25;
    // A viewport of 650 gives w = 26 and widths of 26, 104, 0 and 515, together 645; the 5 pixels
    // taken off the text column stay free.
    const int widths[TextColumnCount] = {w, 4 * w, 0, 20 * w - 5};
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setColumnWidth(column, widths[column]);
}

// The event is only observed. The base class returns false, so the grid still handles its own
// resize.
bool BasketGrids::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textGrid->viewport() && event->type() == QEvent::Resize)
        fitTextColumns();
    return QObject::eventFilter(watched, event);
}

// Inserting moves the rows from this one on down by one, which is why a row number must not be
// kept across calls. Each cell gets its text before item() is used on it, since the pointers are
// not checked here.
void BasketGrids::addImageRow(int row, const BasketEntry &entry)
{
    m_imageGrid->insertRow(row);
    m_imageGrid->setRowHeight(row, ImageRowHeight);
    m_imageGrid->setCellText(row, ThumbnailColumn, entry.path);
    m_imageGrid->setCellText(row, SequenceColumn, QString::number(entry.sequence));
    keepRecord(m_imageGrid->item(row, SequenceColumn), entry);
    m_imageGrid->setCellImage(row, ThumbnailColumn, m_emptyFrame);
    if (entry.isRefused()) {
        m_imageGrid->item(row, ThumbnailColumn)->setToolTip(entry.fileName);
        m_imageGrid->setCellText(row, AnnotationColumn, entry.refusalText());
        m_imageGrid->item(row, AnnotationColumn)->setForeground(RefusedText);
    } else {
        m_imageGrid->item(row, ThumbnailColumn)->setToolTip(QDir::toNativeSeparators(entry.path));
        m_imageGrid->setCellText(row, AnnotationColumn, QString());
    }
    // Written although empty: showArchived passes over a row that has no cell here.
    m_imageGrid->setCellText(row, ArchivedColumn, QString());
    for (int column = 0; column < ShownImageColumns; ++column)
        m_imageGrid->setCellBackground(row, column, RowColour);
}

// A count above the number of rows just empties the grid, and zero or less removes nothing.
void BasketGrids::removeImageRowsFromBottom(qsizetype count)
{
    for (qsizetype i = 0; i < count && m_imageGrid->rowCount() > 0; ++i)
        m_imageGrid->removeRow(m_imageGrid->rowCount() - 1);
}

// The stamp sits in the key cell beside the record, so it moves and disappears with its row. The
// row must exist.
void BasketGrids::setRowStamp(int row, const BasketFileStamp &stamp)
{
    m_imageGrid->item(row, SequenceColumn)->setData(StampRole, QVariant::fromValue(stamp));
}

// A missing row or one without a stamp gives a default stamp, with an empty path and size -1,
// whose isValid() is false.
BasketFileStamp BasketGrids::rowStamp(int row) const
{
    const QTableWidgetItem *key = m_imageGrid->item(row, SequenceColumn);
    return key ? key->data(StampRole).value<BasketFileStamp>() : BasketFileStamp();
}

// Rows that show the same version of a file share one element, and all rows not stamped yet add a
// single invalid stamp between them.
QSet<BasketFileStamp> BasketGrids::shownStamps() const
{
    QSet<BasketFileStamp> stamps;
    for (int row = 0; row < m_imageGrid->rowCount(); ++row)
        stamps.insert(rowStamp(row));
    return stamps;
}

// The row is not checked here: the caller must know that it still shows the file the thumbnail was
// made from, or the picture lands on another record.
void BasketGrids::showThumbnail(int row, const QImage &thumbnail, const QString &annotation)
{
    m_imageGrid->setCellImage(row, ThumbnailColumn, QPixmap::fromImage(thumbnail));
    m_imageGrid->setCellText(row, AnnotationColumn, annotation);
}

void BasketGrids::showArchived(int row, const QString &cards)
{
    QTableWidgetItem *cell = m_imageGrid->item(row, ArchivedColumn);
    // Unchanged text means colour, tooltip and icon are right as well, so repeated calls cost
    // little.
    if (!cell || cell->text() == cards)
        return;
    m_imageGrid->setCellText(row, ArchivedColumn, cards);
    // Fetched again, so that no pointer from before setCellText is relied on.
    cell = m_imageGrid->item(row, ArchivedColumn);
    cell->setForeground(ArchivedText);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setToolTip(cards.isEmpty() ? QString()
                                     : QStringLiteral("هذا الملف مؤرشف من قبل في %1").arg(cards));
    // A row that is no longer archived must lose the tick of an earlier call, which clearing the
    // text does not remove.
    if (cards.isEmpty())
        cell->setData(Qt::DecorationRole, QVariant());
    else
        m_imageGrid->setCellImage(row, ArchivedColumn,
                                  m_imageGrid->style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(16, 16));
}

QString BasketGrids::archivedText(int row) const
{
    const QTableWidgetItem *cell = m_imageGrid->item(row, ArchivedColumn);
    return cell ? cell->text() : QString();
}

QStringList BasketGrids::imagePaths() const
{
    QStringList paths;
    for (int row = 0; row < m_imageGrid->rowCount(); ++row) {
        const BasketEntry entry = entryAt(m_imageGrid, row);
        if (!entry.isRefused())
            paths.append(entry.path);
    }
    return paths;
}

void BasketGrids::addTextRow(int row, const BasketEntry &entry)
{
    m_textGrid->insertRow(row);
    m_textGrid->setRowHeight(row, TextRowHeight);
    m_textGrid->setCellText(row, 0, QString());
    m_textGrid->setCellText(row, TextNameColumn, entry.shownName());
    m_textGrid->setCellText(row, 2, QString());
    QTableWidgetItem *key = m_textGrid->item(row, TextNameColumn);
    keepRecord(key, entry);
    key->setToolTip(entry.isRefused() ? entry.fileName : QDir::toNativeSeparators(entry.path));
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setCellBackground(row, column, RowColour);
    // A refused row gets its final contents at once; the others wait for showText.
    if (entry.isRefused()) {
        m_textGrid->setCellText(row, TextContentsColumn, entry.refusalText());
        m_textGrid->item(row, TextContentsColumn)->setForeground(RefusedText);
    }
}

void BasketGrids::showText(int row, const BasketTexts::Shown &shown)
{
    m_textGrid->setCellText(row, TextContentsColumn, shown.text);
    // The colour is set in both cases, because a text that could not be read may be readable on
    // the next call and would otherwise stay red.
    m_textGrid->item(row, TextContentsColumn)->setForeground(shown.read ? m_window->palette().text()
                                                                         : QBrush(RefusedText));
}

// Any grid other than the image grid is taken for the text grid.
int BasketGrids::keyColumn(const CGridCtrl *grid) const
{
    return grid == m_imageGrid ? int(SequenceColumn) : int(TextNameColumn);
}

// The pager works out where the position belongs, and the key cell confirms it. If the pager says
// row 3 for position 120 but row 3 holds 119, the answer is -1, so a late result is dropped
// instead of painted on another record.
int BasketGrids::rowOf(const CGridCtrl *grid, qsizetype position) const
{
    const qsizetype row = m_pager.rowOf(position);
    if (row < 0 || row >= grid->rowCount())
        return -1;
    const QTableWidgetItem *key = grid->item(int(row), keyColumn(grid));
    return key && key->data(PositionRole).toLongLong() == position ? int(row) : -1;
}

BasketEntry BasketGrids::entryAt(const CGridCtrl *grid, int row) const
{
    BasketEntry entry;
    const QTableWidgetItem *key = grid->item(row, keyColumn(grid));
    if (!key)
        return entry;
    entry.position = key->data(PositionRole).toLongLong();
    entry.path = key->data(PathRole).toString();
    entry.refusal = key->data(RefusalRole).toString();
    entry.fileName = key->data(FileNameRole).toString();
    // Text rows do not show the number, so their entries come back with the default sequence.
    if (grid == m_imageGrid)
        entry.sequence = grid->cellText(row, SequenceColumn).toInt();
    return entry;
}

QList<BasketEntry> BasketGrids::selectedEntries(const CGridCtrl *grid) const
{
    QList<BasketEntry> entries;
    for (const int row : grid->selectedRows())
        entries.append(entryAt(grid, row));
    return entries;
}

// Taken as values, so a menu command acts on the rows as they were at this call even if the grid
// changes afterwards. The focused row need not be among the selected ones; with no current row,
// focused stays empty.
BasketChoice BasketGrids::choiceNow(const CGridCtrl *grid) const
{
    BasketChoice choice;
    choice.gridId = grid->gridId();
    choice.selected = selectedEntries(grid);
    const int focused = grid->currentRow();
    if (focused >= 0 && focused < grid->rowCount())
        choice.focused = entryAt(grid, focused);
    return choice;
}
