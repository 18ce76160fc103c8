/*
 * Keeps the card's attachments in the cells of a grid, with no separate list behind them. The
 * append methods write an AttachmentRow into cell texts, image numbers and background colours, and
 * rowAt() rebuilds the row from these, so a change to how one side stores a value must be matched
 * on the other. The picking commands go through addFiles() and addFolder(), which compare with the
 * rows already present and then append. Dropped files take another path: the event filter only
 * announces them, and adding them is left to the receiver of the signal.
 */
#include "CardFilesGrid.h"

#include <QDesktopServices>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "AttachmentPicking.h"
#include "CGridCtrl.h"
#include "CardPalette.h"
#include "DroppedFiles.h"
#include "FilePicker.h"

namespace {

// The values are grid column indexes and also positions in Columns, so the two must stay in step.
// Columns 9 and 11 have no name because nothing here writes or reads them.
enum Column {
    NumberColumn = 0,
    MarksColumn = 1,
    DescriptionColumn = 2,
    KeywordsColumn = 3,
    SizeColumn = 4,
    StoredFolderColumn = 5,
    SourceFolderColumn = 6,
    NameColumn = 7,
    ItemColumn = 8,
    RowKeyColumn = 10,
};

// The image number of a cell, next to the picture that shows it.
constexpr int ImageRole = Qt::UserRole + 1;
// On the name cell: the row's path came from outside (a basket, a received or listed folder).
constexpr int OutsideRole = Qt::UserRole + 2;

struct ColumnSpec
{
    const char *header; // UTF-8
    int width;          // 0: hidden
};

// One entry for each grid column, in column order. A hidden column still holds data: the item
// number and row key, for example, are kept as text in columns 8 and 10 and read back by rowAt().
const ColumnSpec Columns[CardFilesGrid::ColumnCount] = {
    {"", 40},
    {"التصنيفات", 0},
    {"شرح", 150},
    {"كلمات مفتاحية", 140},
    {"الحجم", 60},
    {"المسار", 0},
    {"المسار", 0},
    {"الملف", 140},
    {"", 0},
    {"", 0},
    {"", 0},
    {"", 0},
};

} // namespace

CardFilesGrid::CardFilesGrid(QWidget *parent)
    : QWidget(parent)
{
    m_grid = new CGridCtrl(GridId, QStringLiteral("ملفات البطاقة"), this);
    m_grid->setObjectName(QStringLiteral("grid94"));
    m_grid->setColumnCount(ColumnCount);
    m_grid->setIconSize(QSize(16, 16));
    m_grid->verticalHeader()->hide(); // the row-number column is the grid's fixed column
    m_grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_grid->setWordWrap(true);

    QStringList headers;
    for (const ColumnSpec &column : Columns)
        headers << QString::fromUtf8(column.header);
    m_grid->setHeaderTexts(headers);

    QHeaderView *header = m_grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    header->setTextElideMode(Qt::ElideRight);
    header->setStretchLastSection(true); // the name column takes the room that is left
    header->setFixedHeight(qMax(25, header->fontMetrics().height() + 8));
    // The given widths, widened where a header would not fit whole.
    int totalWidth = 0;
    for (int column = 0; column < ColumnCount; ++column) {
        // A hidden column adds nothing to the total, so the minimum width covers just the columns
        // on screen.
        if (Columns[column].width == 0) {
            m_grid->setColumnHidden(column, true);
            continue;
        }
        // With a header text 70 pixels wide, the size column needs 86 and gets that instead of its
        // 60; a text of 30 needs 46, so the 60 stays.
        const int textWidth = header->fontMetrics().horizontalAdvance(headers.at(column)) + 16;
        m_grid->setColumnWidth(column, qMax(Columns[column].width, textWidth));
        totalWidth += m_grid->columnWidth(column);
    }
    m_grid->setMinimumSize(totalWidth + 4, 200);
    // File names and folders read left to right ("فاكس_4.jpg", not "jpg.4_فاكس").
    for (const int column : {StoredFolderColumn, SourceFolderColumn, NameColumn})
        m_grid->setColumnLeftToRight(column);
    // The grid starts read-only; the cells can be typed in after setEditable(true).
    setEditable(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);

    // Drops from the file manager: the grid's own drag and drop stays off (rows are not moved).
    m_grid->viewport()->setAcceptDrops(true);
    // Drag and drop events of a table arrive at its viewport, not at the table itself, so the
    // filter has to sit there for eventFilter() to see them.
    m_grid->viewport()->installEventFilter(this);

    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        // The row is recognised by the colour of its row-number cell, and its key and item number
        // come from the hidden cells filled by appendArchivedRow().
        if (column == NumberColumn
            && m_grid->cellBackground(row, NumberColumn) == CardPalette::archivedRow()) {
            emit memoRequested(m_grid->cellText(row, RowKeyColumn).toInt(),
                               m_grid->cellText(row, ItemColumn).toInt());
        }
    });
}

void CardFilesGrid::setEditingPredicate(std::function<bool()> isEditing)
{
    m_isEditing = std::move(isEditing);
}

void CardFilesGrid::setCardNumberProvider(std::function<int()> cardNumber)
{
    m_cardNumber = std::move(cardNumber);
}

bool CardFilesGrid::isEditing() const
{
    // Without a predicate the card counts as not being edited, so deleteFocused() and
    // enterTextFocused() do nothing.
    return m_isEditing && m_isEditing();
}

int CardFilesGrid::cardNumber() const
{
    // Asked anew at each call, so the paths follow the card shown at that moment; 0 stands in when
    // no provider was set.
    return m_cardNumber ? m_cardNumber() : 0;
}

void CardFilesGrid::setEditable(bool editable)
{
    m_editable = editable;
    // The triggers apply to the whole grid, while applyEditable() sets the flags of single cells.
    // A cell opens for typing only when both allow it, so the file columns stay closed even in an
    // editable grid.
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                           | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
}

void CardFilesGrid::applyEditable(int row)
{
    // Only the description and the keywords are the user's; the rest describes the file.
    for (int column = 0; column < ColumnCount; ++column) {
        m_grid->setCellEditable(row, column,
                                column == DescriptionColumn || column == KeywordsColumn);
    }
}

// Sets the picture and its number together, because imageAt() goes by the number alone. A number
// other than ArchivedImage and FolderImage, such as 3, shows the plain file icon.
void CardFilesGrid::setImage(int row, int column, int image)
{
    QStyle::StandardPixmap picture = QStyle::SP_FileIcon;
    if (image == ArchivedImage)
        picture = QStyle::SP_DialogApplyButton;
    else if (image == FolderImage)
        picture = QStyle::SP_DirIcon;
    m_grid->setCellImage(row, column, style()->standardIcon(picture));
    m_grid->item(row, column)->setData(ImageRole, image);
}

int CardFilesGrid::imageAt(int row, int column) const
{
    const QTableWidgetItem *cell = m_grid->item(row, column);
    if (!cell)
        return -1;
    const QVariant image = cell->data(ImageRole);
    // The check for a missing number matters: an invalid QVariant converts to 0, which is
    // ArchivedImage, so a cell without an image would otherwise read as archived.
    return image.isValid() ? image.toInt() : -1;
}

void CardFilesGrid::appendRow(const AttachmentRow &source)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    applyEditable(row);
    m_grid->setCellText(row, DescriptionColumn, source.description);
    m_grid->setCellText(row, KeywordsColumn, source.keywords);
    // Kept as plain digits without unit or separators, because rowAt() parses this text back into
    // a number.
    m_grid->setCellText(row, SizeColumn, QString::number(source.size));
    m_grid->setCellText(row, SourceFolderColumn, source.sourceFolder);
    m_grid->setCellText(row, NameColumn, source.name);
    if (source.fromOutside)
        m_grid->item(row, NameColumn)->setData(OutsideRole, true);
    if (source.withIcon)
        setImage(row, NumberColumn, source.folderRow ? FolderImage : IconImage);
    // Set even when the row has no icon, since rowAt() tells a folder row by this colour and not
    // by its image.
    if (source.folderRow)
        m_grid->setCellBackground(row, NumberColumn, CardPalette::folderRow());
    // Comes last so that the new row gets its number and height; a row appended at index 4 shows
    // 5.
    renumber();
}

// Writes no source folder, no outside mark and no folder colour, so rowAt() gives such a row back
// with an empty source folder and with fromOutside and folderRow false. The row-number cell has no
// text until renumber() runs.
void CardFilesGrid::appendArchivedRow(const AttachmentRow &source)
{
    const int row = m_grid->rowCount();
    m_grid->insertRow(row);
    applyEditable(row);
    m_grid->setRowHeight(row, ArchivedRowHeight);
    m_grid->setCellBackground(row, NumberColumn, CardPalette::archivedRow());
    m_grid->setCellText(row, SizeColumn, QString::number(source.size));
    m_grid->setCellText(row, MarksColumn, source.classMarks);
    m_grid->setCellText(row, NameColumn, source.name);
    m_grid->setCellText(row, StoredFolderColumn, source.storedFolder);
    m_grid->setCellText(row, KeywordsColumn, source.keywords);
    m_grid->setCellText(row, DescriptionColumn, source.description);
    m_grid->setCellText(row, ItemColumn, QString::number(source.itemNumber));
    m_grid->setCellText(row, RowKeyColumn, QString::number(source.rowKey));
    setImage(row, MarksColumn, ArchivedImage);
    if (source.withIcon)
        setImage(row, NumberColumn, FolderImage);
}

void CardFilesGrid::markArchived(int row, const QString &storedFolder, int itemNumber, int rowKey)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    // This image is what makes rowAt() report the row as archived from now on. The description,
    // keywords and source folder stay as they were.
    setImage(row, MarksColumn, ArchivedImage);
    m_grid->setCellText(row, StoredFolderColumn, storedFolder);
    m_grid->setCellText(row, ItemColumn, QString::number(itemNumber));
    m_grid->setCellText(row, RowKeyColumn, QString::number(rowKey));
}

void CardFilesGrid::setDescription(int row, const QString &text)
{
    // A row number outside the grid is ignored, so a text meant for a row that no longer exists
    // changes nothing.
    if (row >= 0 && row < m_grid->rowCount())
        m_grid->setCellText(row, DescriptionColumn, text);
}

void CardFilesGrid::removeRowAt(int row)
{
    if (row < 0 || row >= m_grid->rowCount())
        return;
    m_grid->removeRow(row);
    // The rows below have moved up by one: after removing the second of three rows, the one
    // numbered 3 becomes 2.
    renumber();
}

void CardFilesGrid::clear()
{
    m_grid->setRowCount(0);
}

void CardFilesGrid::renumber()
{
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        m_grid->setCellText(row, NumberColumn, QString::number(row + 1));
        m_grid->setRowHeightOrHide(row, RowHeight);
    }
}

int CardFilesGrid::rowCount() const
{
    return m_grid->rowCount();
}

// Reads the row from the cells as they are now, including what the user has typed. A number cell
// that is empty or not numeric gives 0, as for the item number and row key of a row not yet
// archived.
AttachmentRow CardFilesGrid::rowAt(int row) const
{
    AttachmentRow result;
    result.description = m_grid->cellText(row, DescriptionColumn);
    result.keywords = m_grid->cellText(row, KeywordsColumn);
    result.size = m_grid->cellText(row, SizeColumn).toLongLong();
    result.storedFolder = m_grid->cellText(row, StoredFolderColumn);
    result.sourceFolder = m_grid->cellText(row, SourceFolderColumn);
    result.name = m_grid->cellText(row, NameColumn);
    result.itemNumber = m_grid->cellText(row, ItemColumn).toInt();
    result.rowKey = m_grid->cellText(row, RowKeyColumn).toInt();
    result.classMarks = m_grid->cellText(row, MarksColumn);
    result.archived = imageAt(row, MarksColumn) == ArchivedImage;
    // Either image number in column 0, 1 or 3, means that the row came with an icon; -1 means
    // none.
    result.withIcon = imageAt(row, NumberColumn) >= 0;
    result.folderRow = m_grid->cellBackground(row, NumberColumn) == CardPalette::folderRow();
    const QTableWidgetItem *name = m_grid->item(row, NameColumn);
    result.fromOutside = name && name->data(OutsideRole).toBool();
    return result;
}

QList<AttachmentRow> CardFilesGrid::rows() const
{
    // The result is a copy taken at this moment; later edits in the grid do not reach it.
    QList<AttachmentRow> list;
    for (int row = 0; row < m_grid->rowCount(); ++row)
        list << rowAt(row);
    return list;
}

QString CardFilesGrid::pathAt(int row) const
{
    return rowAt(row).path(cardNumber());
}

void CardFilesGrid::pickFiles()
{
    addFiles(chooseFiles());
}

void CardFilesGrid::pickFolder()
{
    addFolder(chooseFolder());
}

void CardFilesGrid::addFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        // The rows are read again for each path, so a file is also compared with those added
        // earlier in the same call: of two equal files picked together, the second is checked
        // against the first.
        const AttachmentPicking::DuplicateCheck check
            = AttachmentPicking::checkDuplicates(path, rows(), cardNumber());
        for (const QString &message : check.messages)
            showMessage(message);
        // Done before appendRow(), while the row numbers of the check still match the grid. The
        // colour goes on the description cell; on the row-number cell it would make the row look
        // archived.
        for (const int row : check.identicalRows)
            m_grid->setCellBackground(row, DescriptionColumn, CardPalette::archivedRow());
        // A duplicate is reported and marked but still added; the check does not refuse it.
        appendRow(AttachmentPicking::fileRow(path));
    }
}

void CardFilesGrid::addFolder(const QString &path)
{
    // An empty path means that the choice was cancelled.
    if (path.isEmpty())
        return;
    // Taken before the new row is appended, because otherwise the folder would find its own name
    // and always be reported as a duplicate.
    const QList<AttachmentRow> before = rows();
    const AttachmentRow row = AttachmentPicking::folderRow(path);
    appendRow(row);
    if (AttachmentPicking::hasName(before, row.name))
        showMessage(AttachmentPicking::folderExistsMessage(row.name));
}

int CardFilesGrid::focusedRow() const
{
    const int row = m_grid->currentRow();
    // Gives -1 when no row is current, as in an empty grid, so callers need to test only for a
    // negative number.
    return row >= 0 && row < m_grid->rowCount() ? row : -1;
}

void CardFilesGrid::viewFocused()
{
    const int row = focusedRow();
    if (row < 0)
        return;
    const QString path = pathAt(row);
    // Checked first so that a missing file gets its own message and the desktop is asked only for
    // something that exists. Unlike deleting, viewing does not depend on the editing state.
    if (!QFileInfo::exists(path))
        showMessage(AttachmentPicking::missingFileMessage(path));
    else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showMessage(AttachmentPicking::openFailedMessage(path));
}

void CardFilesGrid::deleteFocused()
{
    const int row = focusedRow();
    // The editing state is asked for when the command runs, not when its menu was opened.
    if (row >= 0 && isEditing())
        removeRowAt(row);
}

void CardFilesGrid::enterTextFocused()
{
    const int row = focusedRow();
    if (row >= 0 && isEditing())
        emit enterTextRequested(row);
}

// Returning true keeps the event from the grid, whose own drag and drop is off. Drags without
// local files return false and take the grid's normal course.
bool CardFilesGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grid->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The Qt events for entering and moving derive from QDropEvent, so one cast serves both.
        // Both have to be accepted, or the drop that follows would not be offered.
        auto *drag = static_cast<QDropEvent *>(event);
        if (DroppedFiles::localPaths(drag->mimeData()).isEmpty())
            return false;
        // Copied, never moved: the file stays where the file manager has it.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QStringList paths = DroppedFiles::localPaths(drop->mimeData());
        if (paths.isEmpty())
            return false;
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // No row is added here; the receiver decides whether the card takes the files.
        emit filesDropped(paths);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

QStringList CardFilesGrid::chooseFiles()
{
    // "*" rather than "*.*": on this platform "*.*" would hide names without a dot.
    return FilePicker::openFiles(this, QString(), QStringLiteral("الكل (*);;صور (*.jpg)"));
}

QString CardFilesGrid::chooseFolder()
{
    return FilePicker::existingFolder(this, FilePicker::folderTitle());
}

void CardFilesGrid::showMessage(const QString &text)
{
    // exec() returns after the box is closed, so addFiles() shows its messages one after another
    // and appends each file after its messages have been read.
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.exec();
}
