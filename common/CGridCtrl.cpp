/*
 * Implements a table whose cells are edited either as plain text or through a combo box. The
 * setters create a cell's item on demand and keep text, image, colour, flags and the cell's own
 * choices in it, while column-wide choices and left-to-right columns live in the grid's own
 * containers. The delegate stores no cell settings: it asks the grid through choicesAt and
 * isColumnLeftToRight when an editor opens or a cell is painted, so a change shows at the next
 * such moment.
 */
#include "CGridCtrl.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Edits drop-down cells with a combo box over the cell's choices; every other cell gets the
// ordinary editor.
class CGridChoiceDelegate final : public QStyledItemDelegate
{
public:
    explicit CGridChoiceDelegate(CGridCtrl *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // The choices are read once, when the editor opens; an editor already open keeps the list
        // it was filled with.
        const QStringList choices = m_grid->choicesAt(index.row(), index.column());
        if (choices.isEmpty()) {
            QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (editor && m_grid->isColumnLeftToRight(index.column()))
                editor->setLayoutDirection(Qt::LeftToRight);
            return editor;
        }
        auto *combo = new QComboBox(parent);
        // A column without a header item, or with a blank header, falls back to the grid's own
        // accessible name.
        const QTableWidgetItem *header = m_grid->horizontalHeaderItem(index.column());
        combo->setAccessibleName(header && !header->text().trimmed().isEmpty()
                                     ? header->text().trimmed()
                                     : m_grid->accessibleName());
        combo->addItems(choices);
        // A pick from the list is final: commit and close without waiting for Return.
        auto *self = const_cast<CGridChoiceDelegate *>(this);
        // The activated signal comes from a user's pick, even of the entry already shown, and not
        // from setCurrentIndex, so loading the editor in setEditorData does not commit it.
        connect(combo, &QComboBox::activated, self, [self, combo] {
            // The commit has to come before the close, because setModelData still reads the text
            // from the open combo box.
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = qobject_cast<QComboBox *>(editor);
        if (!combo) {
            QStyledItemDelegate::setEditorData(editor, index);
            return;
        }
        const QString text = index.data(Qt::EditRole).toString();
        // findText returns -1 unless the whole text matches, including case. With the choices "A"
        // and "B" and the cell text "C", the list becomes C, A, B with row 0 chosen; an empty cell
        // likewise gains an empty entry when the list has none.
        int row = combo->findText(text);
        if (row < 0) {
            // A text that is not among the choices is offered too, so that opening and
            // leaving the editor never loses it.
            combo->insertItem(0, text);
            row = 0;
        }
        combo->setCurrentIndex(row);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        // The text is stored rather than the index, since an entry inserted by setEditorData
        // shifts the indexes against the original list.
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText(), Qt::EditRole);
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The text reads left to right from the cell's left edge, as in a path field: the
        // leading "/" of "/srv/scans" stays at the left instead of moving to the end.
        if (m_grid->isColumnLeftToRight(index.column()))
            option->direction = Qt::LeftToRight;
    }

private:
    CGridCtrl *m_grid;
};

} // namespace

CGridCtrl::CGridCtrl(QWidget *parent)
    : CGridCtrl(0, QString(), parent)
{
}

CGridCtrl::CGridCtrl(int gridId, const QString &accessibleName, QWidget *parent)
    : QTableWidget(parent)
    , m_gridId(gridId)
{
    setAccessibleName(accessibleName);
    // Several separate ranges can be selected at once, which is why selectedRows has to merge
    // them.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The view does not take ownership of a delegate; the grid passed as parent is what deletes
    // it.
    setItemDelegate(new CGridChoiceDelegate(this));
}

void CGridCtrl::setColumnLeftToRight(int column, bool leftToRight)
{
    if (leftToRight)
        m_leftToRightColumns.insert(column);
    else
        m_leftToRightColumns.remove(column);
    // The set is consulted during painting, so cells already on screen need a repaint to change
    // direction.
    viewport()->update();
}

// The row and column must already lie inside the table, because setItem takes ownership only of an
// item it can place.
QTableWidgetItem *CGridCtrl::ensureItem(int row, int column)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row, column, cell);
    }
    return cell;
}

void CGridCtrl::setCellText(int row, int column, const QString &text)
{
    ensureItem(row, column)->setText(text);
}

QString CGridCtrl::cellText(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    return cell ? cell->text() : QString();
}

void CGridCtrl::setCellImage(int row, int column, const QPixmap &pixmap)
{
    // Both overloads write the same role, so the later call replaces the earlier image whichever
    // type it had.
    ensureItem(row, column)->setData(Qt::DecorationRole, pixmap);
}

void CGridCtrl::setCellImage(int row, int column, const QIcon &icon)
{
    ensureItem(row, column)->setData(Qt::DecorationRole, icon);
}

void CGridCtrl::setCellBackground(int row, int column, const QColor &colour)
{
    ensureItem(row, column)->setBackground(colour);
}

QColor CGridCtrl::cellBackground(int row, int column) const
{
    const QTableWidgetItem *cell = item(row, column);
    // An unset brush still reports black as its colour, so the style is what tells "not set" from
    // a real black background.
    if (!cell || cell->background().style() == Qt::NoBrush)
        return {};
    return cell->background().color();
}

void CGridCtrl::setCellEditable(int row, int column, bool editable)
{
    QTableWidgetItem *cell = ensureItem(row, column);
    // Only the editable bit changes; the other flags stay. A new item starts out editable.
    cell->setFlags(editable ? cell->flags() | Qt::ItemIsEditable
                            : cell->flags() & ~Qt::ItemIsEditable);
}

void CGridCtrl::setRowHeightOrHide(int row, int height)
{
    if (height <= 0) {
        setRowHidden(row, true);
        return;
    }
    // A new height alone does not bring back a row that was hidden earlier.
    setRowHidden(row, false);
    setRowHeight(row, height);
}

void CGridCtrl::setHeaderTexts(const QStringList &columnTexts, const QStringList &rowTexts)
{
    // The table must grow first, because labels beyond the last column are dropped. It never
    // shrinks: 4 texts for a table of 6 columns leave the last two headers as they were.
    if (columnCount() < columnTexts.size())
        setColumnCount(int(columnTexts.size()));
    setHorizontalHeaderLabels(columnTexts);
    if (rowTexts.isEmpty())
        return;
    if (rowCount() < rowTexts.size())
        setRowCount(int(rowTexts.size()));
    setVerticalHeaderLabels(rowTexts);
}

void CGridCtrl::setColumnChoices(int column, const QStringList &choices)
{
    if (choices.isEmpty())
        m_columnChoices.remove(column);
    else
        m_columnChoices.insert(column, choices);
}

void CGridCtrl::setCellChoices(int row, int column, const QStringList &choices)
{
    // An empty list is stored as an invalid value, because choicesAt takes any valid value as the
    // cell's own list. Clearing a cell's list therefore returns it to the choices of its column,
    // if there are any.
    ensureItem(row, column)->setData(ChoicesRole, choices.isEmpty() ? QVariant() : QVariant(choices));
}

QStringList CGridCtrl::choicesAt(int row, int column) const
{
    if (const QTableWidgetItem *cell = item(row, column)) {
        const QVariant own = cell->data(ChoicesRole);
        if (own.isValid())
            return own.toStringList();
    }
    return m_columnChoices.value(column);
}

void CGridCtrl::selectRange(int topRow, int leftColumn, int bottomRow, int rightColumn, bool select)
{
    // This adds to or takes from the present selection without clearing it; a range with a corner
    // outside the table is ignored.
    setRangeSelected(QTableWidgetSelectionRange(topRow, leftColumn, bottomRow, rightColumn), select);
}

QList<int> CGridCtrl::selectedRows() const
{
    QList<int> rows;
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    for (const QTableWidgetSelectionRange &range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.append(row);
    }
    // Ranges may share rows, and unique removes only neighbouring duplicates, so the sort comes
    // first: rows 2-4 and 3-5 become 2, 3, 3, 4, 4, 5 and then 2, 3, 4, 5.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CGridCtrl::contextMenuEvent(QContextMenuEvent *event)
{
    // A right click on a cell outside the selection makes that cell current first, so that
    // the menu's commands act on the row the user clicked.
    // From the keyboard the menu opens over the current cell.
    QPoint globalPos = event->globalPos();
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex index = indexAt(event->pos());
        // A click inside the selection leaves it alone, so a menu command can still act on several
        // rows.
        if (index.isValid() && !selectionModel()->isSelected(index))
            setCurrentIndex(index);
    } else if (currentIndex().isValid()) {
        // visualRect is in viewport coordinates, so the viewport does the mapping; the grid's own
        // origin differs by the headers.
        globalPos = viewport()->mapToGlobal(visualRect(currentIndex()).center());
    }
    // The signal goes out even when no cell was hit, so a receiver cannot count on a current cell.
    emit contextMenuRequested(m_gridId, globalPos);
    event->accept();
}
