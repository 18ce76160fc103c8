/*
 * Shows a card's typed texts in an editable table and turns the cells back into TextRow values.
 * The table itself holds the data: addRow writes a row into the cells, with the stored flag and
 * row key as item data on the title cell, and rows() reads them back. Key presses in the table and
 * in an open cell editor meet in handleKey. Changed cells, column widths and widget sizes lead to
 * the fit methods, which settle the title width before the row heights that depend on it. Nothing
 * here writes the database.
 */
#include "CardTextsGrid.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "CGridCtrl.h"
#include "CardPalette.h"
#include "CardTexts.h"

namespace {

constexpr int StoredRole = Qt::UserRole + 1; // on the title cell: the row came from the database
constexpr int RowKeyRole = Qt::UserRole + 2; // on the title cell: the stored row's sn

// Hands the keys typed into a cell editor to the grid's typing rules first.
class TextsKeyDelegate final : public QStyledItemDelegate
{
public:
    using Handler = std::function<bool(QKeyEvent *, const std::function<void()> &)>;

    TextsKeyDelegate(Handler handler, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            // commitData comes first: the view copies the editor's content into the cell while the
            // editor still exists, and closeEditor then removes it.
            const auto close = [this, editor] {
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            };
            if (m_handler(static_cast<QKeyEvent *>(event), close))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    Handler m_handler;
};

// Qt's digit key codes are consecutive, so Key_3 - Key_0 is 3. The result 0 means "no phrase key"
// and covers the 0 key as well.
int digitOf(const QKeyEvent *event)
{
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_9)
        return event->key() - Qt::Key_0;
    return 0;
}

} // namespace

CardTextsGrid::CardTextsGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new CGridCtrl(GridId, QStringLiteral("نصوص"), this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    m_grid->setColumnCount(ColumnCount);
    m_grid->setHeaderTexts({QStringLiteral("الرقم"), QStringLiteral("العنوان"), QStringLiteral("النص")});
    m_grid->verticalHeader()->hide(); // column 0 is the fixed column
    m_grid->setColumnHidden(3, true);
    m_grid->setColumnHidden(4, true);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // fitRow measures with word wrap, so the table has to wrap too or the row heights would not
    // match.
    m_grid->setWordWrap(true);
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView *header = m_grid->horizontalHeader();
    header->setSectionResizeMode(NumberColumn, QHeaderView::ResizeToContents);
    // Interactive lets both fitColumns and the user set this width; a width the user dragged lasts
    // until the next fitColumns.
    header->setSectionResizeMode(TitleColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(TextColumn, QHeaderView::Stretch);

    // "Simplified Arabic" is a Windows font; the Naskh faces below are its closest free
    // relatives, tried in order when it is missing.
    QFont font;
    font.setFamilies({QStringLiteral("Simplified Arabic"), QStringLiteral("Noto Naskh Arabic"),
                      QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(24);
    // The original weight 100 is the thinnest; installed Arabic fonts mostly lack it and fall
    // back to their regular face.
    font.setWeight(QFont::Thin);
    m_grid->setFont(font);
    // The header keeps the dialog's font: it labels the columns, it is not a text. Every
    // property is marked as set, or the header would inherit the grid's large font.
    QFont headerFont = QApplication::font(header);
    headerFont.setResolveMask(QFont::AllPropertiesResolved);
    header->setFont(headerFont);

    const auto handler = [this](QKeyEvent *event, const std::function<void()> &close) {
        return handleKey(event, close);
    };
    auto *delegate = new TextsKeyDelegate(handler, m_grid);
    m_grid->setItemDelegateForColumn(TitleColumn, delegate);
    m_grid->setItemDelegateForColumn(TextColumn, delegate);
    // Catches keys pressed while no cell editor is open, before the table can start an editor with
    // them.
    m_grid->installEventFilter(this);
    // A typed or changed text refits its row, and a new title the title column.
    connect(m_grid->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                // A change confined to the text cell spans column 2 to 2 and refits just its rows.
                // One that includes column 1 runs fitColumns, which refits the rows as well.
                if (topLeft.column() <= TitleColumn && bottomRight.column() >= TitleColumn) {
                    fitColumns();
                    return;
                }
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    fitRow(row);
            });
    connect(header, &QHeaderView::sectionResized, this, [this](int column) {
        if (column == TextColumn || column == TitleColumn)
            fitRows();
    });

    setEditable(true);
    reset();
}

void CardTextsGrid::fitColumns()
{
    const QFontMetrics metrics(m_grid->font());
    const int padding = 2 * metrics.averageCharWidth() + m_grid->iconSize().width() + 8;
    int widest = QFontMetrics(m_grid->horizontalHeader()->font())
                     .horizontalAdvance(m_grid->horizontalHeaderItem(TitleColumn)->text()) + 16;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        widest = qMax(widest, metrics.horizontalAdvance(m_grid->cellText(row, TitleColumn)) + padding);
    // At most a third of the room: a longer title wraps, and the text keeps its place.
    // The grid's own viewport is laid out after this widget: its width may still be stale.
    const int room = qMax(m_grid->viewport()->width(), width() - 2 * m_grid->frameWidth());
    // With a room of 900 the limit is 300: a title needing 400 gets 300, one needing 60 gets 105.
    // A room of 240 would give 80, so the limit is raised to 105 to keep qBound's upper bound from
    // falling below its lower one.
    const int most = qMax(105, room > 0 ? room / 3 : 105);
    m_grid->setColumnWidth(TitleColumn, qBound(105, widest, most));
    // Called directly because sectionResized is not emitted when the title width stays the same,
    // although a title may have changed.
    fitRows();
}

void CardTextsGrid::fitRow(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // With a line spacing of 40 the limit is 4 * 40 + 8 = 168: a needed height of 50 gives 80, 130
    // stays 130 and 400 becomes 168.
    const int most = qMax(RowHeight, QFontMetrics(m_grid->font()).lineSpacing() * MaxVisibleLines + 8);
    const QFontMetrics metrics(m_grid->font());
    const int margin = 2 * (m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 1);
    int needed = 0;
    for (const int column : {TitleColumn, TextColumn}) {
        const QTableWidgetItem *cell = m_grid->item(row, column);
        if (!cell || cell->text().isEmpty())
            continue;
        int width = m_grid->columnWidth(column) - margin;
        // The stored image takes room from the title, so the same title can wrap earlier in a
        // stored row than in a new one.
        if (!cell->data(Qt::DecorationRole).isNull())
            width -= m_grid->iconSize().width() + 4;
        // The very tall rectangle leaves the height free, so bounds gives the full wrapped height.
        // The width is kept at 1 or more for a column narrower than its margin and icon.
        const QRect bounds = metrics.boundingRect(QRect(0, 0, qMax(1, width), 1 << 20),
                                                  Qt::TextWordWrap, cell->text());
        needed = qMax(needed, bounds.height() + margin + 4);
    }
    m_grid->setRowHeight(row, qBound(RowHeight, needed, most));
    // A text longer than its row is read whole in the tooltip.
    if (QTableWidgetItem *text = m_grid->item(row, TextColumn))
        text->setToolTip(text->text());
}

void CardTextsGrid::fitRows()
{
    for (int row = 0; row < m_grid->rowCount(); ++row)
        fitRow(row);
}

void CardTextsGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitColumns();
}

void CardTextsGrid::setEditable(bool editable)
{
    // Both settings are needed: the edit triggers stop the table from opening editors, and
    // m_editable stops handleKey from changing rows.
    m_editable = editable;
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

void CardTextsGrid::addRow(int number, const TextRow &row)
{
    const int r = m_grid->rowCount();
    m_grid->insertRow(r);
    m_grid->setCellText(r, NumberColumn, QString::number(number));
    m_grid->setCellEditable(r, NumberColumn, false);
    m_grid->setCellText(r, TitleColumn, row.title);
    m_grid->setCellText(r, TextColumn, row.text);
    for (int c = TitleColumn; c <= TextColumn; ++c)
        m_grid->setCellBackground(r, c, CardPalette::textCell());
    // A new row gets neither role, so rows() reads it back as not stored with row key 0.
    if (row.stored) {
        m_grid->setCellImage(r, TitleColumn, style()->standardIcon(QStyle::SP_DialogApplyButton));
        m_grid->item(r, TitleColumn)->setData(StoredRole, true);
        m_grid->item(r, TitleColumn)->setData(RowKeyRole, row.rowKey);
    }
    m_grid->setRowHeightOrHide(r, RowHeight);
    fitColumns();
}

void CardTextsGrid::reset()
{
    m_grid->setRowCount(0);
    addRow(1, TextRow{});
}

void CardTextsGrid::appendTextRow(const QString &title, const QString &text)
{
    TextRow row;
    row.title = title;
    row.text = text;
    addRow(m_grid->rowCount() + 1, row);
}

void CardTextsGrid::setRows(const QList<TextRow> &rows)
{
    // An empty list leaves the table without rows. focusedRow() is then -1 and "(" has no row to
    // start from, so a first row has to come from reset() or appendTextRow().
    m_grid->setRowCount(0);
    for (const TextRow &row : rows)
        addRow(row.itemNumber, row);
}

QList<TextRow> CardTextsGrid::rows() const
{
    QList<TextRow> rows;
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        TextRow row;
        // This is the number on display; SaveTexts numbers the new rows and ReplaceTexts the kept
        // ones when they store them. Empty rows are returned too, and both of those skip them.
        row.itemNumber = m_grid->cellText(r, NumberColumn).toInt();
        row.title = m_grid->cellText(r, TitleColumn);
        row.text = m_grid->cellText(r, TextColumn);
        const QTableWidgetItem *title = m_grid->item(r, TitleColumn);
        row.stored = title && title->data(StoredRole).toBool();
        row.rowKey = title ? title->data(RowKeyRole).toInt() : 0;
        rows.append(row);
    }
    return rows;
}

int CardTextsGrid::focusedRow() const
{
    // This is the table's current cell, which stays set when the keyboard focus moves to a menu or
    // another widget.
    const int row = m_grid->currentRow();
    return row >= 0 && row < m_grid->rowCount() ? row : -1;
}

bool CardTextsGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The key went to the table itself and not to a cell editor, so there is nothing to close and
    // an empty function is passed.
    if (watched == m_grid && event->type() == QEvent::KeyPress
        && handleKey(static_cast<QKeyEvent *>(event), [] {}))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool CardTextsGrid::handleKey(QKeyEvent *event, const std::function<void()> &closeEditor)
{
    const int row = focusedRow();
    if (!m_editable || row < 0)
        return false;

    const int digit = digitOf(event);
    if (digit > 0 && event->modifiers().testFlag(Qt::ControlModifier)) {
        // The editor is closed before the cell is set; closed afterwards, it would commit its old
        // content over the phrase. A phrase file that cannot be read gives an empty text and so
        // empties the cell.
        closeEditor();
        m_grid->setCellText(row, TextColumn, CardTexts::cannedPhrase(m_dataDir, digit));
        return true;
    }
    // The typed text is compared and not the key code, because the key that gives "(" depends on
    // the keyboard layout. In earlier rows the character is typed as usual.
    if (event->text() == QLatin1String("(") && row == m_grid->rowCount() - 1) {
        closeEditor();
        const int number = m_grid->rowCount() + 1;
        addRow(number, TextRow{});
        // number counts from 1 and rows from 0: with two rows the new one is numbered 3 and has
        // index 2.
        m_grid->setCurrentCell(number - 1, TextColumn);
        m_grid->setFocus();
        return true;
    }
    return false;
}

void CardTextsGrid::viewText()
{
    const int row = focusedRow();
    if (row >= 0)
        showMessage(m_grid->cellText(row, TextColumn));
}

bool CardTextsGrid::editText()
{
    const int row = focusedRow();
    if (row < 0)
        return false;
    QString error;
    bool lost = false;
    if (!CardTexts::writeTextHandoff(m_appDir, m_grid->cellText(row, TextColumn), &error, &lost)) {
        showMessage(error);
        return false;
    }
    // The file has been written at this point, so lost characters bring a message but the result
    // is still true.
    if (lost)
        showMessage(QStringLiteral("بعض حروف النص لا تكتب في ترميز الملف، فكتبت مكانها علامة ؟"));
    return true;
}

bool CardTextsGrid::canDeleteRow() const
{
    // An empty std::function throws when called, so it is tested first; until a predicate is set,
    // deleting stays off.
    return focusedRow() >= 0 && m_isEditing && m_isEditing();
}

bool CardTextsGrid::deleteRow()
{
    if (!canDeleteRow())
        return false;
    // This takes the row out of the table alone. A stored row leaves the database when
    // ReplaceTexts no longer finds its key among the rows.
    m_grid->removeRow(focusedRow());
    return true;
}

void CardTextsGrid::populateContextMenu(QMenu *menu)
{
    QAction *view = menu->addAction(QStringLiteral("عرض"), this, &CardTextsGrid::viewText);
    view->setData(int(ViewCommand));
    QAction *edit = menu->addAction(QStringLiteral("تحرير"), this, [this] { editText(); });
    edit->setData(int(EditCommand));
    QAction *remove = menu->addAction(QStringLiteral("حذف"), this, [this] { deleteRow(); });
    remove->setData(int(DeleteCommand));
    // The state is fixed when the menu is built, which is why deleteRow() asks canDeleteRow()
    // again.
    remove->setEnabled(canDeleteRow());
}

void CardTextsGrid::showMessage(const QString &text)
{
    QMessageBox::information(this, QGuiApplication::applicationDisplayName(), text);
}
