/*
 * Shows the result of one search as two grids, files with thumbnails and texts, with the commands
 * that act on their rows. The loader hands over rows one by one; addItemRow and addTextRow build
 * the cells, place the row, mark the found phrases and refresh the count line, and onPassFinished
 * closes the pass. Commands, printing and the CSV export read the cells back, hidden columns
 * included, so the column numbers used for filling and reading must stay in step. Sort order, stop
 * state and copy folder live in members between calls.
 */
#include "CFReport.h"

#include "OcrQueue.h"

#include "CCopyToFolderDlg.h"
#include "CGridCtrl.h"
#include "CProgressDlg.h"
#include "PrintTarget.h"
#include "CardTexts.h"
#include "DesktopOpener.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "ReportFiles.h"
#include "ReportPrinting.h"
#include "ReportTexts.h"
#include "CViewPrintPreview.h"
#include "FilePicker.h"
#include "ReportCellDelegate.h"
#include "ReportCsv.h"
#include "ReportMatches.h"
#include "ThumbnailDelegate.h"
#include "ThumbnailMaker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

const QColor RowColour(236, 233, 216);
// How long, in milliseconds, copyToFolder waits for an earlier copy list to be taken before it
// gives up on the selected files.
constexpr int CopyListWaitMs = 10000;
constexpr int CopyMessageMs = 15000;

// Column widths that are not taken from the contents. The item grid's rows are tall enough
// (a thumbnail) for keywords, notes and card to wrap over several lines.
constexpr int KeywordsWidth = 80;
constexpr int CardWidth = 70;
constexpr int NotesMinWidth = 70;
constexpr int TextMinWidth = 120;
constexpr int SizedColumnMaxWidth = 180; // the widest a column sized to its contents gets
// The share of the width between the grids: the texts need it more than the thumbnails.
constexpr int ItemGridStretch = 4;
constexpr int TextGridStretch = 5;

// The data of a report cell: its key when the grid is sorted by its column, the place of its
// row in the load (later rows are newer), and what the CSV export reads from the row.
constexpr int SortKeyRole = Qt::UserRole + 1;
constexpr int LoadRole = Qt::UserRole + 2;
constexpr int KindRole = Qt::UserRole + 4;     // of an item row's column 0: n3
constexpr int CardNameRole = Qt::UserRole + 5; // of the card column: s2

// A cell that sorts by its key (ReportOrder); equal keys keep the newer row first.
class ReportCell final : public QTableWidgetItem
{
public:
    explicit ReportCell(const ReportOrder *order)
        : m_order(order)
    {
    }

    bool operator<(const QTableWidgetItem &other) const override
    {
        // Equal keys fall back on the load number, the larger one first: of two rows with the same
        // keywords loaded as 3 and 7, row 7 counts as the smaller and stands on top in ascending
        // order. rowFor and sortItems both go through this operator, which keeps inserted and
        // sorted rows in one order.
        if (const int result = m_order->compare(data(SortKeyRole), other.data(SortKeyRole)); result != 0)
            return result < 0;
        return data(LoadRole).toLongLong() > other.data(LoadRole).toLongLong();
    }

    // Without it a copied cell would be a plain QTableWidgetItem, which compares the display data
    // and not the sort key.
    QTableWidgetItem *clone() const override { return new ReportCell(*this); }

private:
    // Not owned: it points at the report's m_order, shared by the cells of both grids, and has to
    // be valid whenever cells are compared.
    const ReportOrder *m_order;
};

// Room a header section needs around its text (margins and the sort indicator's place).
int headerWidth(const QHeaderView *header, const QString &text)
{
    return header->fontMetrics().horizontalAdvance(text) + 24;
}

// The width a cell needs for the longest line of text.
int contentWidth(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    int needed = 0;
    for (const QString &line : text.split(QLatin1Char('\n')))
        needed = qMax(needed, metrics.horizontalAdvance(line));
    return needed + 16;
}

// The width a grid needs to show its visible columns side by side without a horizontal
// scroll bar, with room kept for the vertical one.
int gridWidthFor(const CGridCtrl *grid, int columnsWidth)
{
    return columnsWidth + 2 * grid->frameWidth() + grid->verticalScrollBar()->sizeHint().width();
}

} // namespace

// Builds the window and its connections but loads nothing: rows come only after start() or
// resumeLoading(). Widgets are made before the menus, the loader and the connections that use
// them.
CFReport::CFReport(const QString &appDir, const QString &dataDir, const QString &serverDir,
                   const LoginUser &currentUser, const ReportRequest &request, QWidget *parent)
    : QWidget(parent)
    , m_appDir(appDir)
    , m_request(request)
    , m_currentUser(currentUser)
{
    setObjectName(QStringLiteral("report186"));
    setWindowTitle(request.title.trimmed().isEmpty() ? ReportTexts::UntitledReport : request.title);

    m_stopButton = new QPushButton(ReportTexts::StopCaption, this);
    m_stopButton->setObjectName(QStringLiteral("button1036"));
    m_stopButton->setAccessibleName(ReportTexts::StopCaption);
    m_resumeButton = new QPushButton(ReportTexts::ResumeCaption, this);
    m_resumeButton->setObjectName(QStringLiteral("button1035"));
    m_resumeButton->setAccessibleName(ReportTexts::ResumeCaption);
    m_exportButton = new QPushButton(ReportTexts::ExportCsvCaption, this);
    m_exportButton->setObjectName(QStringLiteral("exportCsv"));
    m_exportButton->setAccessibleName(ReportTexts::ExportCsvCaption);
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(4, 2, 4, 2);
    strip->addWidget(m_stopButton);
    strip->addWidget(m_resumeButton);
    strip->addStretch();
    strip->addWidget(m_exportButton);

    m_itemGrid = new CGridCtrl(ItemGridId, QStringLiteral("الملفات"), this);
    m_itemGrid->setObjectName(QStringLiteral("grid7791"));
    m_textGrid = new CGridCtrl(TextGridId, QStringLiteral("النصوص"), this);
    m_textGrid->setObjectName(QStringLiteral("grid7795"));
    // Has to come before the page's minimum width is taken below, since the setup methods give the
    // grids theirs.
    setUpItemGrid();
    setUpTextGrid();

    // Item grid on the leading side, the text grid beside it (the layout mirrors both with the
    // window's direction), or below it where the window is too narrow for both (placeGrids).
    m_gridsPage = new QWidget(this);
    m_grids = new QBoxLayout(QBoxLayout::LeftToRight, m_gridsPage);
    m_grids->setContentsMargins(0, 0, 0, 0);
    m_grids->setSpacing(5);
    m_grids->addWidget(m_itemGrid, ItemGridStretch);
    m_grids->addWidget(m_textGrid, TextGridStretch);
    // The page is never narrower than the wider grid; below the width of both side by side it
    // stacks them.
    m_gridsPage->setMinimumWidth(qMax(m_itemGrid->minimumWidth(), m_textGrid->minimumWidth()));
    // Both filters end in eventFilter(): the page's width decides how the grids are placed, the
    // viewport's how the text columns share the room. The viewport is watched and not the grid
    // because its width leaves out the vertical scroll bar.
    m_gridsPage->installEventFilter(this);
    m_textGrid->viewport()->installEventFilter(this);

    m_noResults = new QLabel(ReportTexts::NoResults, this);
    m_noResults->setObjectName(QStringLiteral("noResults"));
    m_noResults->setAlignment(Qt::AlignCenter);
    QFont large = m_noResults->font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    m_noResults->setFont(large);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(m_gridsPage);
    m_pages->addWidget(m_noResults);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("reportCount"));
    m_statusBar->addWidget(m_countLabel, 1); // a passing message covers it for a moment

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *stripWidget = new QWidget(this);
    stripWidget->setMinimumHeight(30);
    stripWidget->setLayout(strip);
    layout->addWidget(stripWidget);
    layout->addWidget(m_pages, 1);
    layout->addWidget(m_statusBar);

    buildMenus();

    m_loader = new ReportLoader(appDir, dataDir, serverDir, request, this);
    m_copyLauncher = new MovrelLauncher(appDir, this);
    m_copyProgress = new CProgressDlg(ReportTexts::CopyCaption, this);
    m_copyLauncher->watch(MovrelLauncher::List::CopyOut, m_copyProgress);
    m_desktopOpener = std::make_unique<DesktopOpener>();
    connect(m_loader, &ReportLoader::itemRowLoaded, this, &CFReport::addItemRow);
    connect(m_loader, &ReportLoader::textRowLoaded, this, &CFReport::addTextRow);
    connect(m_loader, &ReportLoader::passFinished, this, &CFReport::onPassFinished);
    connect(m_stopButton, &QPushButton::clicked, this, &CFReport::stopLoading);
    connect(m_resumeButton, &QPushButton::clicked, this, &CFReport::resumeLoading);
    connect(m_exportButton, &QPushButton::clicked, this, &CFReport::exportCsv);
    // The sort state is passed by reference, so each grid keeps its own column and direction for
    // the next click and for rowFor.
    connect(m_itemGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortBy(m_itemGrid, m_itemSort, column); });
    connect(m_textGrid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { sortBy(m_textGrid, m_textSort, column); });
    // dataDir is captured by value: the parameter is gone by the time a cell is double-clicked.
    connect(m_itemGrid, &QTableWidget::cellDoubleClicked, this, [this, dataDir](int row, int column) {
        if (column != 0)
            return;
        // The notes, and below them what was read off the picture, the phrase marked there.
        QString text = m_itemGrid->cellText(row, 2);
        TextSpans found;
        if (const QString page = OcrQueue::pageTextNote(dataDir, m_itemGrid->cellText(row, 3).toInt(),
                                                        m_itemGrid->cellText(row, 4).toInt());
            !page.isEmpty()) {
            text += (text.isEmpty() ? QString() : QStringLiteral("\n\n")) + page;
            // Marks found in the page text are moved to their place in the joined text. With notes
            // of 10 characters and a page of 50, the text is 62 long, the offset 62 - 50 = 12, and
            // a mark at 5 lands at 17. Without notes the offset is 0.
            const qsizetype offset = text.size() - page.size();
            for (const TextSpan &span : PageTextMatch::find(page, m_request.pageTextPhrase, m_request.pageTextFolded))
                found.append({span.start + offset, span.length});
        }
        emit fileInfoRequested(m_itemGrid->cellText(row, 0), m_itemGrid->cellText(row, 1), text, found);
    });
    connect(m_textGrid, &QTableWidget::cellDoubleClicked, this, [this] { editText(); });
    connect(m_itemGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { m_itemMenu->popup(globalPos); });
    connect(m_textGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { m_textMenu->popup(globalPos); });
    // A text row's height follows the width of its text column.
    connect(m_textGrid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int) {
        // Column 2 stretches, so it changes with the window and with every change of the columns
        // beside it; fitTextColumns relies on this to get the rows refitted.
        if (column == 2)
            for (int row = 0; row < m_textGrid->rowCount(); ++row)
                fitTextRow(row);
    });
    connect(m_copyLauncher, &MovrelLauncher::finished, this, [this](const QStringList &, const QString &message) {
        // Copying goes on after copyToFolder has returned, so the folder named here was kept in
        // m_copyFolder. An empty message means success.
        if (message.isEmpty())
            m_statusBar->showMessage(ReportTexts::copyFinished(m_copyFolder), CopyMessageMs);
        else
            showError(message);
    });
    // Last, because it asks the loader and both grids and writes to the label.
    updateCount();
}

CFReport::~CFReport()
{
    stopLoading(); // the loader, a child, then waits for a worker still ending
}

void CFReport::setUpItemGrid()
{
    // Columns 3, 4 and 5 hold the card number, the item number and the text. Width 0 in the table
    // below marks them as hidden; they are there for the commands and the CSV export, which read
    // them through cellText().
    m_itemGrid->setColumnCount(7);
    m_itemGrid->setHorizontalHeaderLabels({ReportTexts::ItemHeader, ReportTexts::KeywordsHeader,
                                           ReportTexts::NotesHeader, QString(), QString(), QString(),
                                           ReportTexts::CardHeader});
    m_itemGrid->verticalHeader()->hide();
    m_itemGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_itemGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_itemGrid->setWordWrap(true);
    QHeaderView *header = m_itemGrid->horizontalHeader();
    header->setStretchLastSection(false);
    const int keywords = qMax(KeywordsWidth, headerWidth(header, ReportTexts::KeywordsHeader));
    const int card = qMax(CardWidth, headerWidth(header, ReportTexts::CardHeader));
    const int notes = qMax(NotesMinWidth, headerWidth(header, ReportTexts::NotesHeader));
    const int widths[] = {ThumbnailColumnWidth, keywords, notes, 0, 0, 0, card};
    // Set before the widths: a section is never made narrower than the minimum of the moment.
    header->setMinimumSectionSize(qMin(keywords, card));
    for (int column = 0; column < 7; ++column) {
        m_itemGrid->setColumnWidth(column, widths[column]);
        m_itemGrid->setColumnHidden(column, widths[column] == 0);
    }
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // A stretched section takes what the others leave and ignores the width set above; the room
    // the notes need is kept by the grid's minimum width below.
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    m_itemGrid->setIconSize(ThumbnailMaker::ThumbnailSize);
    // The grid is the delegate's parent because setItemDelegateForColumn() does not take
    // ownership; this way the delegate goes with the grid.
    m_itemGrid->setItemDelegateForColumn(0, new ThumbnailDelegate(m_itemGrid));
    for (const int column : {1, 2, ItemCardColumn})
        m_itemGrid->setItemDelegateForColumn(column, new ReportCellDelegate(m_itemGrid));
    header->setSectionsClickable(true);
    m_itemGrid->setMinimumWidth(gridWidthFor(m_itemGrid, ThumbnailColumnWidth + keywords + notes + card));
    // One whole item row below the header.
    m_itemGrid->setMinimumHeight(header->sizeHint().height() + ItemRowHeight + 2 * m_itemGrid->frameWidth());
}

void CFReport::setUpTextGrid()
{
    m_textGrid->setColumnCount(6);
    m_textGrid->setHorizontalHeaderLabels({ReportTexts::SequenceHeader, ReportTexts::KeywordsHeader,
                                           ReportTexts::TextHeader, QString(), QString(),
                                           ReportTexts::CardHeader});
    m_textGrid->verticalHeader()->hide();
    m_textGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_textGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_textGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_textGrid->setWordWrap(true);
    // The cells read in an Arabic book face at a comfortable size; "Simplified Arabic" is a
    // Windows font and the Naskh faces its closest free relatives. The headers keep the
    // window's font.
    m_readingFont = m_textGrid->font();
    m_readingFont.setFamilies({QStringLiteral("Simplified Arabic"), QStringLiteral("Noto Naskh Arabic"),
                               QStringLiteral("Noto Sans Arabic")});
    m_readingFont.setPixelSize(20);
    m_readingFont.setWeight(QFont::Normal);
    QHeaderView *header = m_textGrid->horizontalHeader();
    header->setStretchLastSection(false);
    // Room for three digits in the reading font, or for the header if that is wider; larger
    // numbers widen the column later through m_sequenceWanted.
    const int sequence = qMax(headerWidth(header, ReportTexts::SequenceHeader),
                              QFontMetrics(m_readingFont).horizontalAdvance(QStringLiteral("000")) + 16);
    const int keywords = qMax(KeywordsWidth, headerWidth(header, ReportTexts::KeywordsHeader));
    const int card = qMax(CardWidth, headerWidth(header, ReportTexts::CardHeader));
    const int text = qMax(TextMinWidth, headerWidth(header, ReportTexts::TextHeader));
    const int widths[] = {sequence, keywords, text, 0, 0, card};
    header->setMinimumSectionSize(qMin(sequence, card));
    for (int column = 0; column < 6; ++column) {
        m_textGrid->setColumnWidth(column, widths[column]);
        m_textGrid->setColumnHidden(column, widths[column] == 0);
    }
    header->setSectionResizeMode(2, QHeaderView::Stretch);
    header->setSectionsClickable(true);
    for (const int column : {1, 2, TextCardColumn})
        m_textGrid->setItemDelegateForColumn(column, new ReportCellDelegate(m_textGrid));
    // The minimum stays as it is, while the two wanted widths only grow as addTextRow meets longer
    // contents; fitTextColumns settles between them.
    m_sequenceMinimum = sequence;
    m_sequenceWanted = sequence;
    m_textKeywordsWanted = keywords;
    m_textGrid->setMinimumWidth(gridWidthFor(m_textGrid, sequence + keywords + text + card));
}

void CFReport::fitTextRow(int row)
{
    // The text's first lines, or all of it when short: the row follows its contents between
    // one line and TextRowMaxLines lines.
    m_textGrid->resizeRowToContents(row);
    const int line = QFontMetrics(m_readingFont).lineSpacing();
    const int padding = 2 * m_textGrid->style()->pixelMetric(QStyle::PM_FocusFrameVMargin, nullptr, m_textGrid) + 4;
    // The measured height is held between the two limits. With a line of 30 and a padding of 8, a
    // row measured at 20 becomes 38, and one measured at 98 stays 98 if TextRowMaxLines is 3 or
    // more.
    m_textGrid->setRowHeight(row, qBound(line + padding, m_textGrid->rowHeight(row), line * TextRowMaxLines + padding));
}

void CFReport::buildMenus()
{
    // Names the action after its command number, such as command32945, and returns it so that the
    // caller can go on to disable it.
    auto addCommand = [this](QMenu *menu, int command, const QString &text, void (CFReport::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QStringLiteral("command%1").arg(command));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_itemMenu = new QMenu(this);
    m_itemMenu->setObjectName(QStringLiteral("menu189"));
    addCommand(m_itemMenu, 32945, QStringLiteral("فتح"), &CFReport::openItem);
    addCommand(m_itemMenu, 32944, QStringLiteral("عرض"), &CFReport::viewItem);
    // Greyed out for a user without the print permission. The state is set once, here; print()
    // makes the same test itself, as it is also reached from the preview.
    addCommand(m_itemMenu, 32940, QStringLiteral("طباعة الملفات المحددة"), &CFReport::printSelected)
        ->setEnabled(canPrint());
    addCommand(m_itemMenu, 57607, QStringLiteral("طباعة الكل"), &CFReport::printAll)->setEnabled(canPrint());
    addCommand(m_itemMenu, 32946, QStringLiteral("محرر النص"), &CFReport::copyForTextEditor);
    addCommand(m_itemMenu, 32947, QStringLiteral("عرض البطاقة"), &CFReport::showItemCard);
    addCommand(m_itemMenu, 32961, QStringLiteral("نسخ الى مجلد"), &CFReport::copyToFolder);
    m_itemMenu->addSeparator();
    m_itemMenu->addAction(ReportTexts::ExportCsvCaption, this, &CFReport::exportCsv)->setObjectName(QStringLiteral("commandExportCsv"));

    m_textMenu = new QMenu(this);
    m_textMenu->setObjectName(QStringLiteral("menu191"));
    addCommand(m_textMenu, 32942, QStringLiteral("تحرير"), &CFReport::editText);
    addCommand(m_textMenu, 32943, QStringLiteral("عرض البطاقة"), &CFReport::showTextCard);
    addCommand(m_textMenu, 32961, QStringLiteral("نسخ الى مجلد"), &CFReport::copyToFolder);
    m_textMenu->addSeparator();
    m_textMenu->addAction(ReportTexts::ExportCsvCaption, this, &CFReport::exportCsv)->setObjectName(QStringLiteral("commandExportCsv"));
}

void CFReport::start()
{
    // In other modes the window opens without loading, and the grids stay empty until
    // resumeLoading(), which does not look at the mode.
    if (m_request.mode == 2)
        m_loader->start();
    updateCount();
}

void CFReport::stopLoading()
{
    // Does nothing when no pass is running, so it can be called from the button, on closing and in
    // the destructor alike. m_stopped is not set here but in onPassFinished.
    if (m_loader->isRunning())
        m_loader->stop(StopWaitMs);
}

void CFReport::resumeLoading()
{
    // A pass still running has to end before the loader is started again. The rows already in the
    // grids stay.
    stopLoading();
    m_stopped = false;
    m_loader->start();
    updateCount();
}

void CFReport::closeEvent(QCloseEvent *event)
{
    // Closing may only hide the widget, so the pass is ended here and not left to the destructor.
    stopLoading();
    event->accept();
}

// The cell belongs to the caller until setItem() hands it to a grid. Text and sort key are
// separate because they may differ: a file cell holds the whole path but sorts by the file name.
QTableWidgetItem *CFReport::newCell(const QString &text, const QVariant &sortKey, qint64 loaded) const
{
    auto *cell = new ReportCell(&m_order);
    cell->setText(text);
    cell->setData(SortKeyRole, sortKey);
    cell->setData(LoadRole, loaded);
    return cell;
}

// Expects the grid to be in the order of sort already, with a cell in the sort column of every
// row; the new row must not be in it yet.
int CFReport::rowFor(const CGridCtrl *grid, const GridSort &sort, const QTableWidgetItem &key) const
{
    if (sort.column < 0)
        return 0; // as loaded: the newest on top
    // After the rows it does not come before, as a stable sort would have put it.
    int low = 0;
    int high = grid->rowCount();
    // Ascending keys 10, 20, 30 loaded as 1, 2, 3 and a new 20 loaded as 4: the middle row 1 also
    // has 20, the newer load wins the tie, so high becomes 1; row 0 has 10, so low becomes 1 and
    // the row goes in at 1, above the older 20.
    while (low < high) {
        const int middle = (low + high) / 2;
        const QTableWidgetItem *there = grid->item(middle, sort.column);
        const bool before = sort.order == Qt::AscendingOrder ? key < *there : *there < key;
        if (before)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

TextSpans CFReport::marksIn(const QString &text, bool keywords) const
{
    // A request with markKeywordsOnly highlights nothing outside the keywords columns; the callers
    // pass true for that column alone.
    if (m_request.markKeywordsOnly && !keywords)
        return {};
    return ReportMatches::find(text, m_request.markPhrases, m_request.markFolded);
}

void CFReport::addItemRow(const ReportItemRow &row)
{
    // Brings the grids back if an earlier pass ended with nothing found.
    m_pages->setCurrentIndex(0);
    // The slot serves twice: as the load number that breaks ties in sorting, and as the row's
    // index in m_thumbnails.
    const qint64 loaded = row.slot;
    const QString card = ReportTexts::cardCaption(row.card, row.cardName);
    const QString cardCell = ReportTexts::cardCell(row.card, row.cardName);
    // In column order. The key of the file cell is the name alone, c.jpg for D:/b/c.jpg; the key
    // of the card cell is the pair of card and item number, not its text.
    QList<QTableWidgetItem *> cells{
        newCell(row.storedPath, QFileInfo(row.storedPath).fileName(), loaded),
        newCell(row.keywords, row.keywords, loaded),
        newCell(row.notes, row.notes, loaded),
        newCell(QString::number(row.card), qlonglong(row.card), loaded),
        newCell(QString::number(row.item), qlonglong(row.item), loaded),
        newCell(row.text, row.text, loaded),
        newCell(cardCell, QVariantList{qlonglong(row.card), qlonglong(row.item)}, loaded),
    };
    // As loaded, the first row is appended and each later one goes on top: the newest item
    // comes first. Sorted, it goes to its place.
    const int r = rowFor(m_itemGrid, m_itemSort, *cells.at(qMax(0, m_itemSort.column)));
    m_itemGrid->insertRow(r);
    // r stays right through these calls only while the grid does not sort by itself; the order is
    // kept by rowFor() here and sortBy() on a click.
    for (int column = 0; column < int(cells.size()); ++column)
        m_itemGrid->setItem(r, column, cells.at(column));
    m_itemGrid->setRowHeight(r, ItemRowHeight);
    cells.at(0)->setToolTip(card + QLatin1Char('\n') + QDir::toNativeSeparators(row.storedPath));
    cells.at(0)->setData(KindRole, row.kind);
    if (!row.thumbnail.isNull()) {
        // Grows the list up to this slot and never shrinks it: slot 5 in a list of 3 makes it 6,
        // slot 2 leaves it at 3. Slots passed over on the way hold an empty entry.
        m_thumbnails.resize(qMax(m_thumbnails.size(), qsizetype(row.slot) + 1));
        m_thumbnails[row.slot] = QPixmap::fromImage(row.thumbnail);
        m_itemGrid->setCellImage(r, 0, m_thumbnails[row.slot]);
    }
    if (row.pageTextOnly) {
        // Found only in the text read off the picture: nothing the row shows holds the phrase.
        QTableWidgetItem *cell = cells.at(1);
        cell->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // Why: the passage of the page text that holds the phrase, highlighted.
        cell->setToolTip(ReportTexts::pageTextTip(row.pageTextPassage));
        cell->setData(Qt::AccessibleDescriptionRole, ReportTexts::pageTextDescription(row.pageTextPassage));
    }
    cells.at(1)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(marksIn(row.keywords, true)));
    cells.at(2)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(marksIn(row.notes, false)));
    // The card's name stands after its number and the line end.
    TextSpans inName;
    // Marks are found in the bare name and moved to its place in the cell, counted from the end.
    // For card 12 named Maps the cell is 2 + 1 + 4 = 7 long, so the name starts at 3 and a mark at
    // 0 moves to 3.
    const qsizetype nameAt = cardCell.size() - row.cardName.trimmed().size();
    for (const TextSpan &span : marksIn(row.cardName.trimmed(), false))
        inName.append({span.start + nameAt, span.length});
    cells.at(ItemCardColumn)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(inName));
    // The bare name for the CSV export; the cell's own text has the card number in front.
    cells.at(ItemCardColumn)->setData(CardNameRole, row.cardName);
    cells.at(ItemCardColumn)->setToolTip(card);
    for (int column = 0; column < 3; ++column)
        m_itemGrid->setCellBackground(r, column, RowColour);
    updateCount();
}

void CFReport::addTextRow(const ReportTextRow &row)
{
    m_pages->setCurrentIndex(0);
    // The sequence number doubles as the load number, so a higher one counts as newer.
    const qint64 loaded = row.sequence;
    const QString cardCell = ReportTexts::cardCell(row.card, row.cardName);
    QList<QTableWidgetItem *> cells{
        newCell(QString::number(row.sequence), qlonglong(row.sequence), loaded),
        newCell(row.keywords, row.keywords, loaded),
        newCell(row.text, row.text, loaded),
        newCell(QString::number(row.card), qlonglong(row.card), loaded),
        newCell(QString::number(row.item), qlonglong(row.item), loaded),
        newCell(cardCell, QVariantList{qlonglong(row.card), qlonglong(row.item)}, loaded),
    };
    // An unsorted grid has a negative column; qMax turns it into a valid index, and rowFor then
    // returns 0 without looking at the cell.
    const int r = rowFor(m_textGrid, m_textSort, *cells.at(qMax(0, m_textSort.column)));
    m_textGrid->insertRow(r);
    for (int column = 0; column < int(cells.size()); ++column)
        m_textGrid->setItem(r, column, cells.at(column));
    // A text longer than its row ends with "…" and shows whole in the tooltip.
    cells.at(2)->setToolTip(row.text);
    cells.at(1)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(marksIn(row.keywords, true)));
    cells.at(2)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(marksIn(row.text, false)));
    TextSpans inName;
    const qsizetype nameAt = cardCell.size() - row.cardName.trimmed().size();
    for (const TextSpan &span : marksIn(row.cardName.trimmed(), false))
        inName.append({span.start + nameAt, span.length});
    cells.at(TextCardColumn)->setData(ReportCellDelegate::FoundRole, QVariant::fromValue(inName));
    cells.at(TextCardColumn)->setData(CardNameRole, row.cardName);
    cells.at(TextCardColumn)->setToolTip(ReportTexts::cardCaption(row.card, row.cardName));
    m_textGrid->setCellBackground(r, 1, RowColour);
    m_textGrid->setCellBackground(r, 2, RowColour);
    // The texts read in the book face; the card's number and name in the window's, where they fit.
    for (const int column : {0, 1, 2})
        cells.at(column)->setFont(m_readingFont);
    m_sequenceWanted = qMax(m_sequenceWanted, contentWidth(m_readingFont, QString::number(row.sequence)));
    m_textKeywordsWanted = qMax(m_textKeywordsWanted, contentWidth(m_readingFont, row.keywords));
    // Columns first: the height fitTextRow measures depends on the width the text column is left
    // with.
    fitTextColumns();
    fitTextRow(r);
    updateCount();
}

void CFReport::fitTextColumns()
{
    // The keywords and sequence columns widen to their texts, but never take from the text
    // column what it needs for a few words a line.
    const QHeaderView *header = m_textGrid->horizontalHeader();
    const int textMinimum = qMax(TextMinWidth, headerWidth(header, ReportTexts::TextHeader));
    const int room = m_textGrid->viewport()->width() - m_textGrid->columnWidth(TextCardColumn) - textMinimum;
    const int keywordsMinimum = qMax(KeywordsWidth, headerWidth(header, ReportTexts::KeywordsHeader));
    // The sequence is served first, the keywords get the rest. With a viewport of 600, a card
    // column of 70 and a text minimum of 120, room is 410; wanted widths of 50 and 250 give 50 and
    // 180, the cap, and the text keeps 300. With a viewport of 320, room is 130: the sequence gets
    // 50, the keywords their minimum of 80 and the text its 120.
    const int sequence = qMax(m_sequenceMinimum, qMin(qMin(m_sequenceWanted, SizedColumnMaxWidth), room - keywordsMinimum));
    const int keywords = qMax(keywordsMinimum, qMin(qMin(m_textKeywordsWanted, SizedColumnMaxWidth), room - sequence));
    // Only a real change is applied, since it also alters the stretched text column and so refits
    // every row.
    if (m_textGrid->columnWidth(0) != sequence)
        m_textGrid->setColumnWidth(0, sequence);
    if (m_textGrid->columnWidth(1) != keywords)
        m_textGrid->setColumnWidth(1, keywords);
}

void CFReport::placeGrids()
{
    // Side by side where both fit whole, else the texts below the items.
    const int sideBySide = m_itemGrid->minimumWidth() + m_textGrid->minimumWidth() + m_grids->spacing();
    // Minimums of 420 and 380 with the spacing of 5 need 805: a page of 805 puts them side by
    // side, one of 804 stacks them.
    const QBoxLayout::Direction wanted =
        m_gridsPage->width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_grids->direction() != wanted) {
        m_grids->setDirection(wanted);
        // Lays the grids out at once instead of at the next layout event.
        m_grids->activate();
    }
}

bool CFReport::eventFilter(QObject *watched, QEvent *event)
{
    // Runs before the widget's own handling, but the new size is already set. The event is only
    // observed and goes on to its receiver.
    if (event->type() == QEvent::Resize) {
        if (watched == m_gridsPage)
            placeGrids();
        else if (watched == m_textGrid->viewport())
            fitTextColumns();
    }
    return QWidget::eventFilter(watched, event);
}

void CFReport::sortBy(CGridCtrl *grid, GridSort &sort, int column)
{
    if (grid->isColumnHidden(column))
        return;
    // Uses the previous column, so it has to run before the next line. A first click on a column
    // sorts ascending, a second descending, a third ascending again; another column starts
    // ascending.
    sort.order = sort.column == column && sort.order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sort.column = column;
    grid->sortItems(column, sort.order);
    grid->horizontalHeader()->setSortIndicatorShown(true);
    grid->horizontalHeader()->setSortIndicator(column, sort.order);
}

QList<QStringList> CFReport::csvRows() const
{
    // The header line is in the result, so it is never empty; rows follow in the order shown,
    // selected or not.
    QList<QStringList> rows{ReportTexts::csvHeader()};
    for (int row = 0; row < m_itemGrid->rowCount(); ++row) {
        const QTableWidgetItem *file = m_itemGrid->item(row, 0);
        // Kind, card, card name, item, path, keywords, notes, text. The text rows below keep the
        // same eight places and leave path and notes empty.
        rows.append({ReportTexts::kindName(file ? file->data(KindRole).toInt() : 0), m_itemGrid->cellText(row, 3),
                     m_itemGrid->item(row, ItemCardColumn)->data(CardNameRole).toString(), m_itemGrid->cellText(row, 4),
                     QDir::toNativeSeparators(m_itemGrid->cellText(row, 0)), m_itemGrid->cellText(row, 1),
                     m_itemGrid->cellText(row, 2), m_itemGrid->cellText(row, 5)});
    }
    for (int row = 0; row < m_textGrid->rowCount(); ++row) {
        rows.append({ReportTexts::kindName(55), m_textGrid->cellText(row, 3),
                     m_textGrid->item(row, TextCardColumn)->data(CardNameRole).toString(), m_textGrid->cellText(row, 4),
                     QString(), m_textGrid->cellText(row, 1), QString(), m_textGrid->cellText(row, 2)});
    }
    return rows;
}

QString CFReport::exportCsvTo(const QString &path)
{
    const QList<QStringList> rows = csvRows();
    QString error;
    if (!ReportCsv::write(path, rows, &error))
        return error;
    // One less for the header line: 10 files and 5 texts make 16 rows and are reported as 15.
    m_statusBar->showMessage(ReportTexts::csvWritten(int(rows.size()) - 1, path), CopyMessageMs);
    return {};
}

void CFReport::exportCsv()
{
    const QString path = FilePicker::saveFile(this, ReportTexts::ExportCsvTitle, ReportTexts::CsvFilter,
                                              ReportTexts::csvFileName(windowTitle()));
    if (path.isEmpty())
        return;
    if (const QString error = exportCsvTo(path); !error.isEmpty())
        showError(error);
}

void CFReport::onPassFinished(bool stopped, const QString &error)
{
    m_stopped = stopped;
    updateCount();
    // A failed pass leaves the grids on show, so that an error is not taken for an empty result.
    if (!error.isEmpty()) {
        showError(error);
        return;
    }
    if (!stopped && m_itemGrid->rowCount() == 0 && m_textGrid->rowCount() == 0)
        m_pages->setCurrentWidget(m_noResults);
}

void CFReport::updateCount()
{
    ReportTexts::LoadState state = ReportTexts::LoadState::Finished;
    if (m_loader->isRunning())
        state = ReportTexts::LoadState::Loading;
    else if (m_stopped)
        state = ReportTexts::LoadState::Stopped;
    m_countLabel->setText(ReportTexts::countLine(m_itemGrid->rowCount(), m_textGrid->rowCount(), state));
}

QString CFReport::countText() const
{
    return m_countLabel->text();
}

void CFReport::setDesktopOpener(std::unique_ptr<DesktopOpener> opener)
{
    m_desktopOpener = std::move(opener);
}

void CFReport::showError(const QString &message)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
    box.exec();
}

QString CFReport::focusedItemPath() const
{
    const int row = m_itemGrid->currentRow();
    return row < 0 ? QString() : m_itemGrid->cellText(row, 0);
}

void CFReport::openWithDesktop()
{
    if (m_itemGrid->currentRow() < 0) {
        showError(ReportTexts::NoItemChosen);
        return;
    }
    if (const QString problem = m_desktopOpener->open(focusedItemPath()); !problem.isEmpty())
        showError(problem);
}

void CFReport::openItem()
{
    openWithDesktop();
}

void CFReport::viewItem()
{
    // Until an image viewer takes the request, the desktop's own viewer shows the file whole;
    // the file-information window (a double click on the thumbnail) shows it small.
    if (isSignalConnected(QMetaMethod::fromSignal(&CFReport::imageViewRequested))) {
        // No current row is passed over in silence here, whereas the desktop route tells the user.
        if (const QString path = focusedItemPath(); !path.isEmpty())
            emit imageViewRequested(path);
        return;
    }
    openWithDesktop();
}

void CFReport::copyForTextEditor()
{
    const QString path = focusedItemPath();
    if (path.isEmpty())
        return;
    QString error;
    if (!ReportFiles::writeEditorCopy(m_appDir, path, &error))
        showError(error);
}

void CFReport::showItemCard()
{
    if (const int row = m_itemGrid->currentRow(); row >= 0)
        emit showCardRequested(m_itemGrid->cellText(row, 3).toInt());
}

void CFReport::editText()
{
    const int row = m_textGrid->currentRow();
    if (row < 0)
        return;
    // Column 2 has the whole text even where the row's height shows only its first lines.
    QString error;
    if (!CardTexts::writeTextHandoff(m_appDir, m_textGrid->cellText(row, 2), &error))
        showError(error);
}

void CFReport::showTextCard()
{
    if (const int row = m_textGrid->currentRow(); row >= 0)
        emit showCardRequested(m_textGrid->cellText(row, 3).toInt());
}

void CFReport::copyToFolder()
{
    // Rows with any selected cell, in row order.
    const QList<int> itemRows = m_itemGrid->selectedRows();
    const QList<int> textRows = m_textGrid->selectedRows();
    if (itemRows.isEmpty() && textRows.isEmpty()) {
        showError(ReportTexts::NothingToCopy);
        return;
    }
    CCopyToFolderDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString folder = dialog.folder();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList sources;
    for (const int row : itemRows)
        sources.append(m_itemGrid->cellText(row, 0));
    QStringList problems;
    QString error;
    QStringList skipped;
    const QString comDir = InstallLayout::comDir(m_appDir);
    // -1 stands for no list written. When the wait failed, error is still empty and the reason is
    // already in problems, so the test below does not report it twice.
    int count = -1;
    // A list an earlier copy program has not taken yet is never replaced.
    if (!MovrelLauncher::waitUntilListTaken(comDir, MovrelLauncher::List::CopyOut, CopyListWaitMs))
        problems.append(QStringLiteral("برنامج النسخ لم يستلم القائمة السابقة بعد"));
    else
        count = ReportFiles::writeCopyOutList(m_appDir, folder, sources, &error, &skipped);
    if (!skipped.isEmpty())
        problems.append(QStringLiteral("مسار طويل لا يمكن نسخه: ") + skipped.join(QStringLiteral("، ")));
    // True only when the copy program was launched; a list without files, count 0, launches
    // nothing and is no problem.
    bool started = false;
    if (count < 0 && !error.isEmpty())
        problems.append(error);
    else if (count > 0 && !(started = m_copyLauncher->start(MovrelLauncher::List::CopyOut, &error)))
        problems.append(error);
    int texts = 0;
    // Texts are written here and now, not through the copy program; one that fails adds its
    // message and the others still go on.
    for (const int row : textRows) {
        if (ReportFiles::writeTextFile(folder, m_textGrid->cellText(row, 1), row, m_textGrid->cellText(row, 2), &error))
            ++texts;
        else
            problems.append(error);
    }
    QApplication::restoreOverrideCursor();
    m_copyFolder = folder;
    if (started || texts > 0)
        m_statusBar->showMessage(ReportTexts::copyStarted(started ? count : 0, texts, folder), CopyMessageMs);
    if (!problems.isEmpty())
        showError(problems.join(QLatin1Char('\n')));
}

bool CFReport::canPrint() const
{
    return m_currentUser.isGranted(Permission::Print);
}

QStringList CFReport::printPaths(int mode) const
{
    QStringList paths;
    const QItemSelectionModel *selection = m_itemGrid->selectionModel();
    for (int row = 0; row < m_itemGrid->rowCount(); ++row) {
        bool wanted = mode == ReportPrinting::AllRows;
        // A selected cell in one of the first three columns is enough to take the row in; the loop
        // ends at the first hit. Paths come in grid order, not in the order of selection.
        for (int column = 0; column < 3 && !wanted; ++column)
            wanted = selection->isSelected(m_itemGrid->model()->index(row, column));
        if (wanted)
            paths.append(m_itemGrid->cellText(row, 0));
    }
    return paths;
}

QString CFReport::jobName() const
{
    if (const QString name = QGuiApplication::applicationDisplayName(); !name.isEmpty())
        return name;
    // The report's own title is passed over: the search starts at its parent and takes the nearest
    // ancestor that has a title.
    for (const QWidget *widget = parentWidget(); widget; widget = widget->parentWidget())
        if (!widget->windowTitle().isEmpty())
            return widget->windowTitle();
    return {};
}

QString CFReport::printTo(QPrinter *printer, int mode)
{
    // Set only for the length of the run. The texts of both calls below are joined, and an empty
    // result tells print() there is nothing to show.
    m_printMode = mode;
    CProgressDlg progress(ReportPrinting::PrintCaption, this);
    QString problems = ReportPrinting::printFiles(*printer, printer->printerName(), printer->docName(),
                                                  printPaths(mode), m_spoolerProgram, &ReportPrinting::drawPages,
                                                  &progress);
    problems += PrintTarget::cancelledFile(*printer, progress.isCancelled());
    m_printMode = ReportPrinting::NoPrint;
    return problems;
}

void CFReport::print(int mode)
{
    if (!canPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName());
    QPrintDialog dialog(&printer, this);
    // Replaces the whole option set, so the dialog offers no page range: what is printed is
    // decided by mode.
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problems = printTo(&printer, mode);
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        showError(problems);
}

void CFReport::printSelected()
{
    print(ReportPrinting::SelectedRows);
}

void CFReport::printAll()
{
    print(ReportPrinting::AllRows);
}

void CFReport::printPreview()
{
    if (!canPrint())
        return;
    // Asked before open(), after which a preview would exist in either case. A second round of
    // connections to the same preview would print twice for one request.
    const bool alreadyOpen = CViewPrintPreview::previewOf(this) != nullptr;
    // The preview shows the pages only; other files reach the printer when the user prints.
    m_printMode = ReportPrinting::SelectedRows;
    CViewPrintPreview *preview = CViewPrintPreview::open(this, window(), m_request.title, [this](QPrinter *printer) {
        // Reads the selection each time the pages are drawn, not once when the preview opens.
        QPainter painter(printer);
        ReportPrinting::drawPages(painter, *printer,
                                  ReportPrinting::plan(printPaths(ReportPrinting::SelectedRows)).pictures);
    });
    if (alreadyOpen)
        return;
    connect(preview, &CViewPrintPreview::printRequested, this, &CFReport::printSelected);
    connect(preview, &QObject::destroyed, this, [this] { m_printMode = ReportPrinting::NoPrint; });
}
