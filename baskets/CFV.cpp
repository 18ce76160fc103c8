#include "CFV.h"

#include "BasketAnnotation.h"
#include "BasketPrinting.h"
#include "CCardDlg.h"
#include "CGridCtrl.h"
#include "CTransferDlg.h"
#include "CViewPrintPreview.h"
#include "CardTexts.h"
#include "CardTypes.h"
#include "ContainedFile.h"
#include "DesktopOpener.h"
#include "ReportPrinting.h"
#include "ThumbnailDelegate.h"
#include "ThumbnailMaker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor RowColour(236, 233, 216);
const QColor RefusedText(150, 0, 0);
constexpr int ImageColumnCount = 6;
constexpr int TextColumnCount = 4;
constexpr int ImageWidths[ImageColumnCount] = {160, 35, 270, 0, 0, 0};
constexpr int StatusMessageMs = 10000;
const QString TitleSeparator(12, QLatin1Char(' ')); // between a text's file name and the basket title

int headerWidth(const QHeaderView *header, const QString &text)
{
    return header->fontMetrics().horizontalAdvance(text) + 24;
}

QString refusedRowText(const QString &reason)
{
    return QStringLiteral("سجل مرفوض، لم يفتح ملفه: ") + reason;
}

QString unavailableText(const QString &problem)
{
    return BasketTexts::retrying(problem);
}

bool sameRecord(const BasketEntry &a, const BasketEntry &b)
{
    return a.position == b.position && a.sequence == b.sequence && a.fileName == b.fileName;
}

} // namespace

CFV::CFV(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
         QWidget *parent)
    : QWidget(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_currentUser(currentUser)
    , m_doc(doc)
    , m_reader(doc.m_strBasketFolder, doc.m_strBasketIndex)
    , m_pager(doc.m_nBasketKind == CFVDoc::TextBasket ? BasketPager::Kind::Text : BasketPager::Kind::Image)
{
    setObjectName(QStringLiteral("basket101"));
    setWindowTitle(doc.m_strBasketTitle.trimmed().isEmpty() ? QStringLiteral("سلة") : doc.m_strBasketTitle);

    const auto makeButton = [this](const char *name, const QString &text, const QString &accessible) {
        // Latin captions with arrows, held left to right between two left-to-right marks: in a
        // right-to-left line the arrows would otherwise move to the other end and turn round.
        auto *button = new QPushButton(QChar(0x200e) + text + QChar(0x200e), this);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(accessible);
        button->setToolTip(accessible);
        return button;
    };
    // The template's captions, kept as they are; the accessible names say what they do.
    m_newestButton = makeButton("button1036", QStringLiteral("<< Newst"), QStringLiteral("أحدث الملفات"));
    m_oldestButton = makeButton("button1035", QStringLiteral("Oldest >>"), QStringLiteral("أقدم الملفات"));
    m_olderButton = makeButton("button1033", QStringLiteral(">"), QStringLiteral("الصفحة الأقدم"));
    m_newerButton = makeButton("button1034", QStringLiteral("<"), QStringLiteral("الصفحة الأحدث"));
    m_strip = new QWidget(this);
    m_strip->setMinimumHeight(30);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(4, 2, 4, 2);
    for (QPushButton *button : {m_newestButton, m_oldestButton, m_olderButton, m_newerButton})
        strip->addWidget(button);
    strip->addStretch();

    m_imageGrid = new CGridCtrl(ImageGridId, QStringLiteral("ملفات السلة"), this);
    m_imageGrid->setObjectName(QStringLiteral("grid91"));
    m_textGrid = new CGridCtrl(TextGridId, QStringLiteral("نصوص السلة"), this);
    m_textGrid->setObjectName(QStringLiteral("grid920"));
    setUpImageGrid();
    setUpTextGrid();

    m_statusBar = new QStatusBar(this);
    m_statusBar->setSizeGripEnabled(false);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("basketStatus"));
    m_statusLabel->setWordWrap(true);
    m_statusBar->addWidget(m_statusLabel, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_strip);
    layout->addWidget(m_imageGrid, 1);
    layout->addWidget(m_textGrid, 1);
    layout->addWidget(m_statusBar);

    // Only one kind's widgets take part.
    m_strip->setVisible(isImageBasket());
    m_imageGrid->setVisible(isImageBasket());
    m_textGrid->setVisible(!isImageBasket());

    buildMenus();
    m_textGrid->viewport()->installEventFilter(this);
    m_emptyFrame = QPixmap::fromImage(ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize));
    m_desktopOpener = std::make_unique<DesktopOpener>();
    m_thumbnailer = new BasketThumbnailer(this);
    // Texts are read on their own thread, which tries a file a few times, pausing in between.
    // This thread reads the index once per look and never pauses: the next tick is its retry.
    m_texts = new BasketTexts(m_reader, this);
    m_reader.setRetry(1, 0);
    m_timer = new QTimer(this);
    m_timer->setInterval(LiveUpdateMs);

    connect(m_thumbnailer, &BasketThumbnailer::ready, this, &CFV::onThumbnail);
    connect(m_texts, &BasketTexts::changed, this, &CFV::showText);
    connect(m_timer, &QTimer::timeout, this, &CFV::checkIndex);
    connect(m_newestButton, &QPushButton::clicked, this, &CFV::showNewest);
    connect(m_oldestButton, &QPushButton::clicked, this, &CFV::showOldest);
    connect(m_olderButton, &QPushButton::clicked, this, &CFV::showOlder);
    connect(m_newerButton, &QPushButton::clicked, this, &CFV::showNewer);
    connect(m_imageGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        const BasketEntry entry = entryAt(m_imageGrid, row);
        if (entry.isRefused()) {
            showMessage(refusedRowText(entry.refusal));
            return;
        }
        if (const QString changed = ContainedFile::recheck(entry.path); !changed.isEmpty()) {
            showMessage(changed);
            return;
        }
        if (BasketReader::isViewerPicture(entry.path))
            emit fileInfoRequested(entry.path, m_imageGrid->cellText(row, AnnotationColumn));
        else
            openWithDesktop(entry.path);
    });
    connect(m_imageGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { popUpMenu(m_imageGrid, m_imageMenu, globalPos); });
    connect(m_textGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { popUpMenu(m_textGrid, m_textMenu, globalPos); });
    updateButtons();
    updateStatus();
}

CFV::~CFV()
{
    m_timer->stop();
    m_thumbnailer->stop(StopWaitMs);
    m_texts->stop(StopWaitMs);
}

void CFV::setUpImageGrid()
{
    m_imageGrid->setColumnCount(ImageColumnCount);
    m_imageGrid->setHorizontalHeaderLabels({QStringLiteral("الصورة"), QStringLiteral("رقم"),
                                            QStringLiteral("ملاحظة السلة"), QString(), QString(), QString()});
    m_imageGrid->verticalHeader()->hide();
    m_imageGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_imageGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_imageGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_imageGrid->setWordWrap(true);
    QHeaderView *header = m_imageGrid->horizontalHeader();
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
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
    header->setSectionResizeMode(AnnotationColumn, QHeaderView::Stretch);
    m_imageGrid->setIconSize(ThumbnailMaker::ThumbnailSize);
    m_imageGrid->setItemDelegateForColumn(ThumbnailColumn, new ThumbnailDelegate(m_imageGrid));
    int columns = 0;
    for (int column = 0; column < 3; ++column)
        columns += m_imageGrid->columnWidth(column);
    m_imageGrid->setMinimumWidth(columns + 2 * m_imageGrid->frameWidth()
                                 + m_imageGrid->verticalScrollBar()->sizeHint().width());
    m_imageGrid->setMinimumHeight(header->sizeHint().height() + ImageRowHeight + 2 * m_imageGrid->frameWidth());
}

void CFV::setUpTextGrid()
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
    m_textGrid->setColumnHidden(2, true);
    // Before the first layout, the widths of a view about 650 pixels wide.
    const int widths[TextColumnCount] = {30, 110, 0, 510};
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setColumnWidth(column, widths[column]);
    m_textGrid->setMinimumWidth(headerWidth(m_textGrid->horizontalHeader(), QStringLiteral("الملف")) * 25 / 4);
}

void CFV::fitTextColumns()
{
    // Whole twenty-fifths of the grid's inner width (without its scroll bar, so the columns
    // never need a horizontal one): a narrow margin, the file name, and the text.
    const int w = m_textGrid->viewport()->width() / 25;
    const int widths[TextColumnCount] = {w, 4 * w, 0, 20 * w - 5};
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setColumnWidth(column, widths[column]);
}

bool CFV::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textGrid->viewport() && event->type() == QEvent::Resize)
        fitTextColumns();
    return QWidget::eventFilter(watched, event);
}

void CFV::buildMenus()
{
    const auto addCommand = [this](QMenu *menu, int command, const QString &text, void (CFV::*slot)()) {
        QAction *action = menu->addAction(text);
        action->setObjectName(QStringLiteral("command%1").arg(command));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    m_imageMenu = new QMenu(this);
    m_imageMenu->setObjectName(QStringLiteral("menu183"));
    addCommand(m_imageMenu, 32930, QStringLiteral("أرشفة"), &CFV::archiveImages);
    addCommand(m_imageMenu, 32932, QStringLiteral("عرض"), &CFV::viewImage);
    addCommand(m_imageMenu, 32959, QStringLiteral("تحويل"), &CFV::transferImage);
    addCommand(m_imageMenu, 32931, QStringLiteral("طباعة"), &CFV::printPreview)->setEnabled(canPrint());

    m_textMenu = new QMenu(this);
    m_textMenu->setObjectName(QStringLiteral("menu195"));
    addCommand(m_textMenu, 32956, QStringLiteral("أرشفة"), &CFV::archiveTexts);
    addCommand(m_textMenu, 32957, QStringLiteral("تحرير"), &CFV::editText);
    addCommand(m_textMenu, 32958, QStringLiteral("تحويل"), &CFV::transferText);

    for (QMenu *menu : {m_imageMenu, m_textMenu}) {
        // The chosen command is triggered right after its menu hides; the rows chosen at the
        // opening are dropped afterwards, unless another menu has been opened meanwhile.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            const quint64 generation = m_menuGeneration;
            QMetaObject::invokeMethod(
                this,
                [this, generation] {
                    if (generation == m_menuGeneration)
                        m_menuChoice.reset();
                },
                Qt::QueuedConnection);
        });
    }
}

void CFV::popUpMenu(CGridCtrl *grid, QMenu *menu, QPoint globalPos)
{
    // While the menu is open the live update goes on adding rows at the top and removing
    // them from the bottom, so the command acts on the rows chosen now, not on those that
    // happen to be selected when it is chosen.
    ++m_menuGeneration;
    m_menuChoice = choiceNow(grid);
    menu->popup(globalPos);
}

QList<BasketEntry> CFV::Choice::chosen() const
{
    if (!selected.isEmpty() || !focused)
        return selected;
    return {*focused};
}

CFV::Choice CFV::choiceNow(const CGridCtrl *grid) const
{
    Choice choice;
    choice.grid = grid;
    for (const int row : grid->selectedRows())
        choice.selected.append(entryAt(grid, row));
    if (const int row = focusedRow(grid); row >= 0)
        choice.focused = entryAt(grid, row);
    return choice;
}

CFV::Choice CFV::takeChoice(const CGridCtrl *grid)
{
    if (m_menuChoice && m_menuChoice->grid == grid)
        return *std::exchange(m_menuChoice, std::nullopt);
    return choiceNow(grid);
}

void CFV::setCardDialog(CCardDlg *dialog)
{
    m_cardDlg = dialog;
}

void CFV::setDesktopOpener(std::unique_ptr<DesktopOpener> opener)
{
    m_desktopOpener = std::move(opener);
}

void CFV::start()
{
    QString error;
    const std::optional<qsizetype> count = m_reader.recordCount(&error);
    setProblem(count ? QString() : unavailableText(error));
    m_recordCount = count.value_or(0);
    reopen(m_recordCount);
    updateButtons();
    updateStatus();
    m_timer->start();
}

void CFV::reopen(qsizetype recordCount)
{
    m_pager.open(recordCount);
    if (isImageBasket())
        showPage();
    else
        showTexts();
}

bool CFV::indexWasReplaced(const QList<BasketEntry> &fromLastSeen) const
{
    return m_lastSeen && (fromLastSeen.isEmpty() || !sameRecord(fromLastSeen.constFirst(), *m_lastSeen));
}

void CFV::showPage()
{
    m_imageGrid->setRowCount(0);
    m_thumbnailer->clear(); // thumbnails of the page that was on show are not wanted any more
    m_thumbnailsOwed.clear();
    m_thumbnailTries.clear();
    m_lastSeen.reset();
    const QList<qsizetype> rows = m_pager.rows();
    if (rows.isEmpty())
        return;
    const qsizetype first = rows.constLast();
    QString error;
    const std::optional<QList<BasketEntry>> entries = m_reader.entries(first, rows.constFirst() - first + 1, &error);
    if (!entries) {
        setProblem(unavailableText(error));
        return;
    }
    for (const qsizetype position : rows)
        if (position - first < entries->size())
            addImageRow(m_imageGrid->rowCount(), entries->at(position - first));
    if (m_pager.isFollowing() && !entries->isEmpty() && entries->constLast().position == m_pager.seenCount() - 1)
        m_lastSeen = entries->constLast();
    trimCache();
}

void CFV::showTexts()
{
    m_textGrid->setRowCount(0);
    m_texts->clear();
    m_lastSeen.reset();
    QString error;
    const std::optional<QList<BasketEntry>> entries = m_reader.entries(0, m_pager.seenCount(), &error);
    if (!entries) {
        // The records could not be read after all: the next tick takes them as new ones.
        m_pager.open(0);
        setProblem(unavailableText(error));
        return;
    }
    if (entries->size() < m_pager.seenCount())
        m_pager.open(entries->size()); // the index was cut meanwhile
    for (const qsizetype position : m_pager.rows())
        addTextRow(m_textGrid->rowCount(), entries->at(position));
    if (!entries->isEmpty())
        m_lastSeen = entries->constLast();
}

void CFV::addImageRow(int row, const BasketEntry &entry)
{
    m_imageGrid->insertRow(row);
    m_imageGrid->setRowHeight(row, ImageRowHeight);
    m_imageGrid->setCellText(row, ThumbnailColumn, entry.path);
    m_imageGrid->setCellText(row, SequenceColumn, QString::number(entry.sequence));
    QTableWidgetItem *key = m_imageGrid->item(row, SequenceColumn);
    key->setData(PositionRole, qlonglong(entry.position));
    key->setData(PathRole, entry.path);
    key->setData(RefusalRole, entry.refusal);
    key->setData(FileNameRole, entry.fileName);
    m_imageGrid->setCellImage(row, ThumbnailColumn, m_emptyFrame);
    if (entry.isRefused()) {
        m_imageGrid->item(row, ThumbnailColumn)->setToolTip(entry.fileName);
        m_imageGrid->setCellText(row, AnnotationColumn, refusedRowText(entry.refusal));
        m_imageGrid->item(row, AnnotationColumn)->setForeground(RefusedText);
    } else {
        m_imageGrid->item(row, ThumbnailColumn)->setToolTip(QDir::toNativeSeparators(entry.path));
        m_imageGrid->setCellText(row, AnnotationColumn, QString());
        requestThumbnail(row, BasketFileStamp::of(entry.path));
    }
    for (int column = 0; column < 3; ++column)
        m_imageGrid->setCellBackground(row, column, RowColour);
}

BasketFileStamp CFV::rowStamp(int row) const
{
    const QTableWidgetItem *key = m_imageGrid->item(row, SequenceColumn);
    return key ? key->data(StampRole).value<BasketFileStamp>() : BasketFileStamp();
}

void CFV::requestThumbnail(int row, const BasketFileStamp &stamp)
{
    const BasketEntry entry = entryAt(m_imageGrid, row);
    if (entry.isRefused())
        return;
    // What was made of another version of the file (or of another file at this position of
    // an earlier index) is never shown for it.
    m_imageGrid->item(row, SequenceColumn)->setData(StampRole, QVariant::fromValue(stamp));
    const auto loaded = m_loaded.constFind(stamp);
    if (loaded == m_loaded.cend()) {
        m_thumbnailer->request(entry.position, entry.path);
        return;
    }
    m_imageGrid->setCellImage(row, ThumbnailColumn, loaded->thumbnail);
    m_imageGrid->setCellText(row, AnnotationColumn, loaded->annotation);
}

void CFV::onThumbnail(const BasketThumbnail &thumbnail)
{
    const int row = rowOf(m_imageGrid, thumbnail.position);
    const bool shown = row >= 0 && entryAt(m_imageGrid, row).path == thumbnail.path;
    if (!thumbnail.decoded && ReportPrinting::isPictureExtension(ReportPrinting::extensionOf(thumbnail.path))) {
        // Perhaps a picture the capture program is still writing: asked again at a later tick.
        const int tries = ++m_thumbnailTries[thumbnail.stamp];
        if (tries < ThumbnailAttempts) {
            if (shown)
                m_thumbnailsOwed.insert(thumbnail.position);
            return;
        }
    }
    m_thumbnailTries.remove(thumbnail.stamp);
    const Loaded loaded{QPixmap::fromImage(thumbnail.thumbnail), thumbnail.annotation};
    m_loaded.insert(thumbnail.stamp, loaded);
    if (shown) {
        if (rowStamp(row) == thumbnail.stamp) {
            m_imageGrid->setCellImage(row, ThumbnailColumn, loaded.thumbnail);
            m_imageGrid->setCellText(row, AnnotationColumn, loaded.annotation);
        } else {
            // The file changed between the row's look and the reading: looked at again.
            m_thumbnailsOwed.insert(thumbnail.position);
        }
    }
    trimCache();
}

void CFV::trimCache()
{
    if (m_loaded.size() <= ThumbnailCacheSize)
        return;
    QSet<BasketFileStamp> keep;
    for (int row = 0; row < m_imageGrid->rowCount(); ++row)
        keep.insert(rowStamp(row));
    for (auto it = m_loaded.begin(); it != m_loaded.end();)
        it = keep.contains(it.key()) ? std::next(it) : m_loaded.erase(it);
}

QString CFV::annotationOf(const BasketEntry &entry) const
{
    const auto loaded = m_loaded.constFind(BasketFileStamp::of(entry.path));
    return loaded != m_loaded.cend() ? loaded->annotation : BasketAnnotation::read(entry.path);
}

std::optional<qsizetype> CFV::readRecordCount()
{
    QString error;
    const std::optional<qsizetype> count = m_reader.recordCount(&error);
    if (!count) {
        setProblem(unavailableText(error));
        updateStatus();
        return std::nullopt;
    }
    setProblem({});
    m_recordCount = *count;
    return count;
}

void CFV::checkIndex()
{
    const std::optional<qsizetype> count = readRecordCount();
    if (!count)
        return;
    const qsizetype seen = m_pager.seenCount();
    if (m_pager.isFollowing() && *count < seen) {
        // Fewer records than seen: the capture program started a new index.
        reopen(*count);
    } else if (m_pager.isFollowing() && *count > seen) {
        // The new records are read before the pager takes notice of them, so that a read
        // that fails leaves them new for the next tick. The last record seen is read with
        // them: when it is another one now, the index was started anew meanwhile.
        const qsizetype from = seen > 0 ? seen - 1 : 0;
        QString error;
        std::optional<QList<BasketEntry>> entries = m_reader.entries(from, *count - from, &error);
        if (!entries) {
            setProblem(unavailableText(error));
        } else if (seen > 0 && indexWasReplaced(*entries)) {
            reopen(*count);
        } else {
            if (seen > 0)
                entries->removeFirst();
            if (!entries->isEmpty()) {
                const BasketPager::Update update = m_pager.takeAppended(seen + entries->size());
                for (const qsizetype position : update.added) {
                    const BasketEntry &entry = entries->at(position - seen);
                    if (isImageBasket())
                        addImageRow(0, entry);
                    else
                        addTextRow(m_textGrid->rowCount(), entry);
                }
                for (qsizetype i = 0; i < update.removedFromBottom && m_imageGrid->rowCount() > 0; ++i)
                    m_imageGrid->removeRow(m_imageGrid->rowCount() - 1);
                if (update.removedFromBottom > 0) {
                    const QList<qsizetype> shown = m_pager.rows();
                    m_thumbnailer->keepOnly(QSet<qsizetype>(shown.cbegin(), shown.cend()));
                }
                m_lastSeen = entries->constLast();
                trimCache();
            }
        }
    }
    retryOwed();
    m_texts->check();
    updateButtons();
    updateStatus();
}

void CFV::retryOwed()
{
    // The rows whose picture could not be decoded yet, and those whose file changed since it
    // was looked at: the capture program rewrote it, or a new index names it again for a new
    // file. A look at each file of the page, nothing read.
    const QSet<qsizetype> owed = std::exchange(m_thumbnailsOwed, {});
    for (int row = 0; row < m_imageGrid->rowCount(); ++row) {
        const BasketEntry entry = entryAt(m_imageGrid, row);
        if (entry.isRefused())
            continue;
        const BasketFileStamp stamp = BasketFileStamp::of(entry.path);
        if (owed.contains(entry.position) || stamp != rowStamp(row))
            requestThumbnail(row, stamp);
    }
}

void CFV::addTextRow(int row, const BasketEntry &entry)
{
    m_textGrid->insertRow(row);
    m_textGrid->setRowHeight(row, TextRowHeight);
    m_textGrid->setCellText(row, 0, QString());
    m_textGrid->setCellText(row, TextNameColumn, entry.shownName());
    m_textGrid->setCellText(row, 2, QString());
    QTableWidgetItem *key = m_textGrid->item(row, TextNameColumn);
    key->setData(PositionRole, qlonglong(entry.position));
    key->setData(PathRole, entry.path);
    key->setData(RefusalRole, entry.refusal);
    key->setData(FileNameRole, entry.fileName);
    key->setToolTip(entry.isRefused() ? entry.fileName : QDir::toNativeSeparators(entry.path));
    for (int column = 0; column < TextColumnCount; ++column)
        m_textGrid->setCellBackground(row, column, RowColour);
    if (entry.isRefused()) {
        m_textGrid->setCellText(row, TextContentsColumn, refusedRowText(entry.refusal));
        m_textGrid->item(row, TextContentsColumn)->setForeground(RefusedText);
        return;
    }
    m_texts->add(entry);
    showText(entry.position);
}

void CFV::showText(qsizetype position)
{
    const int row = rowOf(m_textGrid, position);
    if (row < 0)
        return;
    const BasketTexts::Shown shown = m_texts->shown(position);
    m_textGrid->setCellText(row, TextContentsColumn, shown.text);
    m_textGrid->item(row, TextContentsColumn)->setForeground(shown.read ? palette().text() : QBrush(RefusedText));
}

int CFV::rowOf(const CGridCtrl *grid, qsizetype position) const
{
    const qsizetype row = m_pager.rowOf(position);
    if (row < 0 || row >= grid->rowCount())
        return -1;
    const QTableWidgetItem *key = grid->item(int(row), grid == m_imageGrid ? int(SequenceColumn) : int(TextNameColumn));
    return key && key->data(PositionRole).toLongLong() == position ? int(row) : -1;
}

BasketEntry CFV::entryAt(const CGridCtrl *grid, int row) const
{
    BasketEntry entry;
    const QTableWidgetItem *key = grid->item(row, grid == m_imageGrid ? int(SequenceColumn) : int(TextNameColumn));
    if (!key)
        return entry;
    entry.position = key->data(PositionRole).toLongLong();
    entry.path = key->data(PathRole).toString();
    entry.refusal = key->data(RefusalRole).toString();
    entry.fileName = key->data(FileNameRole).toString();
    if (grid == m_imageGrid)
        entry.sequence = grid->cellText(row, SequenceColumn).toInt();
    return entry;
}

std::optional<BasketEntry> CFV::focusedEntry(const Choice &choice)
{
    if (!choice.focused)
        return std::nullopt;
    if (choice.focused->isRefused()) {
        showMessage(refusedRowText(choice.focused->refusal));
        return std::nullopt;
    }
    return choice.focused;
}

void CFV::movePage(const std::function<bool(qsizetype)> &move)
{
    const std::optional<qsizetype> count = readRecordCount();
    if (!count)
        return;
    if (move(*count))
        showPage();
    updateButtons();
    updateStatus();
}

void CFV::showNewest()
{
    movePage([this](qsizetype count) {
        m_pager.showNewest(count);
        return true;
    });
}

void CFV::showOldest()
{
    movePage([this](qsizetype count) {
        m_pager.showOldest(count);
        return true;
    });
}

void CFV::showOlder()
{
    movePage([this](qsizetype count) { return m_pager.showOlder(count); });
}

void CFV::showNewer()
{
    movePage([this](qsizetype count) { return m_pager.showNewer(count); });
}

void CFV::updateButtons()
{
    m_olderButton->setEnabled(m_pager.canShowOlder());
    m_newerButton->setEnabled(m_pager.canShowNewer());
}

void CFV::setProblem(const QString &problem)
{
    m_problem = problem;
}

QString CFV::statusText() const
{
    return m_statusLabel->text();
}

void CFV::updateStatus()
{
    QString text;
    if (!m_problem.isEmpty()) {
        text = m_problem;
    } else if (isImageBasket()) {
        text = QStringLiteral("عدد الملفات في السلة: %1").arg(m_recordCount);
        // Fewer records than seen also means new files: the capture program started a new index.
        if (!m_pager.isFollowing() && m_recordCount != m_pager.seenCount())
            text += QStringLiteral("، وصلت ملفات جديدة: اضغط \"<< Newst\" لعرضها");
    } else {
        text = QStringLiteral("عدد النصوص في السلة: %1").arg(m_recordCount);
    }
    m_statusLabel->setText(text);
}

int CFV::focusedRow(const CGridCtrl *grid) const
{
    const int row = grid->currentRow();
    return row >= 0 && row < grid->rowCount() ? row : -1;
}

void CFV::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void CFV::runTransfer(const QStringList &files)
{
    CTransferDlg dialog(m_dataDir, files, this);
    dialog.exec();
}

void CFV::openWithDesktop(const QString &path)
{
    if (const QString problem = m_desktopOpener->open(path); !problem.isEmpty())
        showMessage(problem);
}

void CFV::archiveImages()
{
    const QList<BasketEntry> entries = takeChoice(m_imageGrid).chosen();
    if (entries.isEmpty()) {
        showMessage(QStringLiteral("اختر ملفا واحدا على الاقل للأرشفة"));
        return;
    }
    QList<AttachmentRow> handed;
    QStringList refused;
    QStringList missing;
    for (const BasketEntry &entry : entries) {
        if (entry.isRefused()) {
            refused.append(entry.fileName);
            continue;
        }
        const QFileInfo file(entry.path);
        if (!file.exists() && !file.isSymLink()) {
            missing.append(QDir::toNativeSeparators(entry.path));
            continue;
        }
        // Exchanged for a link, a pipe or a folder since its record was read: refused too.
        if (const QString changed = ContainedFile::recheck(entry.path); !changed.isEmpty()) {
            refused.append(changed);
            continue;
        }
        AttachmentRow attachment;
        attachment.description = BasketAnnotation::read(entry.path);
        attachment.keywords = annotationOf(entry);
        attachment.size = file.size();
        attachment.sourceFolder = file.absolutePath() + QLatin1Char('/');
        attachment.name = file.fileName();
        attachment.fromOutside = true;
        handed.append(attachment);
    }
    QStringList problems;
    if (!refused.isEmpty())
        problems.append(QStringLiteral("سجلات مرفوضة لم تسلم للبطاقة: ") + refused.join(QStringLiteral("، ")));
    if (!missing.isEmpty())
        problems.append(QStringLiteral("ملفات غير موجودة لم تسلم للبطاقة: ") + missing.join(QStringLiteral("، ")));
    if (!handed.isEmpty() && m_cardDlg) {
        if (m_cardDlg->appendAttachments(handed)) {
            m_cardDlg->show();
            m_cardDlg->raise();
            m_statusBar->showMessage(QStringLiteral("سلمت %1 من الملفات لبطاقة الوثيقة").arg(handed.size()),
                                     StatusMessageMs);
        } else {
            refusedByCard();
        }
    }
    if (!problems.isEmpty())
        showMessage(problems.join(QLatin1Char('\n')));
}

void CFV::refusedByCard()
{
    // The card dialog repeats the refusal in a box once its store has ended; here it shows at
    // once, without a second box.
    m_statusBar->showMessage(CCardDlg::BusyMessage, StatusMessageMs);
}

void CFV::viewImage()
{
    const std::optional<BasketEntry> entry = focusedEntry(takeChoice(m_imageGrid));
    if (!entry)
        return;
    if (const QString changed = ContainedFile::recheck(entry->path); !changed.isEmpty()) {
        showMessage(changed);
        return;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&CFV::imageViewRequested)))
        emit imageViewRequested(entry->path);
    else
        openWithDesktop(entry->path);
}

void CFV::transferImage()
{
    const std::optional<BasketEntry> entry = focusedEntry(takeChoice(m_imageGrid));
    if (!entry)
        return;
    if (const QString changed = ContainedFile::recheck(entry->path); !changed.isEmpty()) {
        showMessage(changed);
        return;
    }
    runTransfer({entry->path});
}

void CFV::archiveTexts()
{
    const QList<BasketEntry> entries = takeChoice(m_textGrid).chosen();
    if (entries.isEmpty()) {
        showMessage(QStringLiteral("اختر نصا واحدا على الاقل للأرشفة"));
        return;
    }
    QList<TextRow> handed;
    QStringList skipped;
    for (const BasketEntry &entry : entries) {
        QString error;
        const std::optional<QString> contents = m_texts->current(entry, &error);
        if (!contents) {
            // Never the reason in the text's place: the card would store it as the document.
            // The reason names the file; a line of its own keeps it right to left.
            skipped.append(error);
            continue;
        }
        TextRow text;
        text.title = entry.shownName() + TitleSeparator + m_doc.m_strBasketTitle;
        text.text = *contents;
        handed.append(text);
    }
    QStringList problems;
    if (!skipped.isEmpty())
        problems.append(QStringLiteral("نصوص لم تقرأ لم تسلم للبطاقة:\n") + skipped.join(QLatin1Char('\n')));
    if (!handed.isEmpty() && m_cardDlg) {
        if (m_cardDlg->appendTexts(handed)) {
            m_cardDlg->show();
            m_cardDlg->raise();
        } else {
            refusedByCard();
        }
    }
    if (!problems.isEmpty())
        showMessage(problems.join(QLatin1Char('\n')));
}

void CFV::editText()
{
    const std::optional<BasketEntry> entry = focusedEntry(takeChoice(m_textGrid));
    if (!entry)
        return;
    QString error;
    const std::optional<QString> contents = m_texts->current(*entry, &error);
    if (!contents) {
        showMessage(QStringLiteral("تعذرت قراءة النص فلم يكتب لأداة التحرير:\n") + error);
        return;
    }
    if (!CardTexts::writeTextHandoff(m_appDir, *contents, &error))
        showMessage(error);
}

void CFV::transferText()
{
    const std::optional<BasketEntry> entry = focusedEntry(takeChoice(m_textGrid));
    if (!entry)
        return;
    if (const QString changed = ContainedFile::recheck(entry->path); !changed.isEmpty()) {
        showMessage(changed);
        return;
    }
    runTransfer({entry->path});
}

bool CFV::canPrint() const
{
    return m_currentUser.isGranted(Permission::Print);
}

QStringList CFV::printPaths() const
{
    QStringList paths;
    for (const int row : m_imageGrid->selectedRows()) {
        const BasketEntry entry = entryAt(m_imageGrid, row);
        if (!entry.isRefused() && ContainedFile::recheck(entry.path).isEmpty())
            paths.append(entry.path);
    }
    return paths;
}

QString CFV::printTo(QPrinter *printer)
{
    return printTo(printer, printPaths());
}

QString CFV::printTo(QPrinter *printer, const QStringList &paths)
{
    return ReportPrinting::printFiles(*printer, printer->printerName(), printer->docName(), paths, m_spoolerProgram,
                                      &BasketPrinting::drawPages);
}

void CFV::printSelected(const QStringList &paths)
{
    if (!canPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QGuiApplication::applicationDisplayName());
    QPrintDialog dialog(&printer, this);
    dialog.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problems = printTo(&printer, paths);
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        showMessage(problems);
}

void CFV::printPreview()
{
    if (!canPrint())
        return;
    QStringList paths;
    for (const BasketEntry &entry : takeChoice(m_imageGrid).selected)
        if (!entry.isRefused())
            paths.append(entry.path);
    openPrintPreview(paths);
}

void CFV::openPrintPreview(const QStringList &files)
{
    const bool alreadyOpen = CViewPrintPreview::previewOf(this) != nullptr;
    // The preview shows the pictures' pages; other files reach the printer when the user
    // prints. Both are the files chosen now, whatever rows the live update shows by then.
    CViewPrintPreview *preview = CViewPrintPreview::open(this, window(), windowTitle(), [files](QPrinter *printer) {
        QPainter painter(printer);
        BasketPrinting::drawPages(painter, *printer, ReportPrinting::plan(files).pictures);
    });
    if (!alreadyOpen)
        connect(preview, &CViewPrintPreview::printRequested, this, [this, files] { printSelected(files); });
}

void CFV::closeEvent(QCloseEvent *event)
{
    m_timer->stop();
    m_thumbnailer->stop(StopWaitMs);
    m_texts->stop(StopWaitMs);
    event->accept();
}
