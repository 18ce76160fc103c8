#include "CWorkspaceBar.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "CArchiveTree.h"
#include "CBalloon.h"
#include "CGridCtrl.h"
#include "FilePicker.h"

const QString CWorkspaceBar::Title = QStringLiteral("السلال");
const QString CWorkspaceBar::BalloonTitle = QStringLiteral(" تنبيه ");
const QString CWorkspaceBar::OpenMemoText = QStringLiteral("فتح المذكرة");

namespace {

// These numbers are positions in the width list given to setColumnWidths(), so a column moved here
// must be moved there too.
enum SourceColumn { SourceIndexColumn = 0, SourceFolderColumn = 1, SourceIdxColumn = 2, SourceNameColumn = 3,
                    SourceKindColumn = 4 };
enum MemoColumn { MemoFileColumn = 1, MemoKeywordsColumn = 2, MemoTextColumn = 3, MemoDateColumn = 4 };

const QString AnnouncementTitle = QStringLiteral("Marqelo");

// The list length sets the column count and a width of 0 hides the column: {0, 50, 100, 150, 80,
// 0, 0, 0} makes eight columns of which 1 to 4 are visible.
void setColumnWidths(CGridCtrl *grid, const QList<int> &widths)
{
    grid->setColumnCount(int(widths.size()));
    for (int column = 0; column < widths.size(); ++column) {
        if (widths.at(column) == 0)
            grid->setColumnHidden(column, true);
        else
            grid->setColumnWidth(column, widths.at(column));
    }
}

// A grid without fixed rows or columns.
void hideHeaders(CGridCtrl *grid)
{
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
}

// The index-file cells are drawn as the drop-down lists they are, but stay ordinary cells
// until they are edited: a double-click on one opens its source as on any other cell of the
// row (an open combo box would take the clicks), and a click on the chosen cell or a key
// opens the list. Editing is the grid's own drop-down editing.
class IndexCellDelegate final : public QStyledItemDelegate
{
public:
    explicit IndexCellDelegate(CGridCtrl *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_grid->choicesAt(index.row(), index.column()).isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionComboBox box;
        box.initFrom(m_grid);
        box.rect = option.rect.adjusted(1, 1, -1, -1);
        box.state = option.state | QStyle::State_Enabled;
        box.direction = option.direction;
        box.currentText = index.data(Qt::DisplayRole).toString();
        box.editable = false;
        box.frame = true;
        QStyle *style = m_grid->style();
        style->drawComplexControl(QStyle::CC_ComboBox, &box, painter, m_grid);
        style->drawControl(QStyle::CE_ComboBoxLabel, &box, painter, m_grid);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return gridDelegate()->createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        gridDelegate()->setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        gridDelegate()->setModelData(editor, model, index);
    }

private:
    QAbstractItemDelegate *gridDelegate() const { return m_grid->itemDelegate(); }

    CGridCtrl *m_grid;
};

// The box deletes itself when closed, so a holder must not use a plain pointer past that moment.
// Being non-modal, it leaves the rest of the program usable.
QMessageBox *nonModalBox(QMessageBox::Icon icon, QWidget *parent)
{
    auto *box = new QMessageBox(icon, AnnouncementTitle, QString(), QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    return box;
}

} // namespace

CWorkspaceBar::CWorkspaceBar(const QString &dataDir, const LoginUser &currentUser, QWidget *parent)
    : QDockWidget(Title, parent)
    , m_dataDir(dataDir)
    , m_user(currentUser)
    , m_watch(ReceivedFilesWatch::folderOf(dataDir, currentUser.name))
{
    // QMainWindow saves and restores dock positions by object name, so a changed name would lose
    // the bar's place in stored layouts.
    setObjectName(QStringLiteral("bar%1").arg(CommandId));
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable
                | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("workspaceTabs"));
    m_tabs->setTabPosition(QTabWidget::South);
    m_archiveTree = new CArchiveTree(dataDir, currentUser, m_tabs);
    connect(m_archiveTree, &CArchiveTree::reportRequested, this, &CWorkspaceBar::reportRequested);
    createSourcesGrid();
    createMemoGrid();

    fillSourcesGrid();
    fillMemoGrid();

    m_tabs->addTab(m_archiveTree, QStringLiteral(" الارشيف"));
    m_tabs->addTab(m_sourcesGrid, QStringLiteral("تغذية المعلومات"));
    m_tabs->addTab(m_memoGrid, QStringLiteral("مذكرة / تنبيه"));
    // Made narrower than its captions need, the bar shortens them with an ellipsis (never
    // hides one behind scroll arrows), and the whole caption stays in the tooltip.
    m_tabs->setElideMode(Qt::ElideRight);
    m_tabs->setUsesScrollButtons(false);
    for (int tab = 0; tab < m_tabs->count(); ++tab)
        m_tabs->setTabToolTip(tab, m_tabs->tabText(tab));
    setWidget(m_tabs);

    // Files found by the first look are announced together as a count; later looks announce each
    // file by name.
    if (const int count = m_watch.firstLook(); count > 0)
        announce(ReceivedFilesWatch::firstLookMessage(count));

    m_reminderTimer = new QTimer(this);
    m_reminderTimer->setObjectName(QStringLiteral("timer105"));
    connect(m_reminderTimer, &QTimer::timeout, this, &CWorkspaceBar::onReminderTimer);
    m_receivedFilesTimer = new QTimer(this);
    m_receivedFilesTimer->setObjectName(QStringLiteral("timer32953"));
    connect(m_receivedFilesTimer, &QTimer::timeout, this, &CWorkspaceBar::onReceivedFilesTimer);
    m_reminderTimer->start(ReminderSchedule::FirstIntervalMs);
    m_receivedFilesTimer->start(ReminderSchedule::FirstIntervalMs);
}

CWorkspaceBar::~CWorkspaceBar()
{
    // Balloons are top-level popups of their own; they go with the bar.
    for (const QPointer<CBalloon> &balloon : std::as_const(m_balloons))
        delete balloon.data();
}

QSize CWorkspaceBar::sizeHint() const
{
    // The tab bar's own size hint is that of its whole captions; the bar adds its frame.
    const int captions = m_tabs->tabBar()->sizeHint().width() + 2 * m_tabs->style()->pixelMetric(QStyle::PM_DefaultFrameWidth)
        + 2 * style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth);
    // With frames adding 4 pixels in all, a tab bar hint of 240 gives the floor of 265 and one of
    // 300 gives 304.
    return {qMax(265, captions), 180};
}

QList<CBalloon *> CWorkspaceBar::balloons() const
{
    QList<CBalloon *> shown;
    for (const QPointer<CBalloon> &balloon : m_balloons)
        if (balloon && balloon->isVisible())
            shown.append(balloon);
    return shown;
}

void CWorkspaceBar::refreshArchiveTree()
{
    m_archiveTree->refresh();
}

void CWorkspaceBar::createSourcesGrid()
{
    m_sourcesGrid = new CGridCtrl(SourcesGridId, QStringLiteral("تغذية المعلومات"), m_tabs);
    m_sourcesGrid->setObjectName(QStringLiteral("grid333"));
    hideHeaders(m_sourcesGrid);
    m_sourcesGrid->setRowCount(WorkspaceSources::RowCount);
    setColumnWidths(m_sourcesGrid, {0, 150, 100, 115, 600});
    m_sourcesGrid->setColumnLeftToRight(SourceFolderColumn);
    // A double-click opens the source, so cells are edited by a click on the current cell or
    // a key (a click's editing waits out the double-click time, so a double-click never opens
    // an editor); the index-file cells open their drop-down list so.
    m_sourcesGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    m_sourcesGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_sourcesGrid->setItemDelegateForColumn(SourceIdxColumn, new IndexCellDelegate(m_sourcesGrid));
    m_sourcesGrid->viewport()->installEventFilter(this);
    connect(m_sourcesGrid, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { onSourceDoubleClicked(row); });
    // The widths stay as they are; when the bar is too narrow for all of them, the grid opens
    // scrolled to the source's name and kind, which say which source a row is.
    m_sourcesGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_sourcesGrid->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &CWorkspaceBar::showSourceNames);
}

void CWorkspaceBar::showSourceNames()
{
    int kindText = 0;
    for (int row = 0; row < m_sourcesGrid->rowCount(); ++row)
        kindText = qMax(kindText, m_sourcesGrid->fontMetrics().horizontalAdvance(
                                      m_sourcesGrid->cellText(row, SourceKindColumn)));
    const int before = m_sourcesGrid->columnWidth(SourceFolderColumn) + m_sourcesGrid->columnWidth(SourceIdxColumn);
    const int wanted = before + m_sourcesGrid->columnWidth(SourceNameColumn) + kindText
                       + 4 * m_sourcesGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    QScrollBar *scroll = m_sourcesGrid->horizontalScrollBar();
    scroll->setValue(wanted > m_sourcesGrid->viewport()->width() ? qMin(before, scroll->maximum()) : 0);
}

void CWorkspaceBar::reloadSources()
{
    for (int row = 0; row < m_sourcesGrid->rowCount(); ++row) {
        for (const int column : {SourceFolderColumn, SourceIdxColumn, SourceNameColumn, SourceKindColumn})
            m_sourcesGrid->setCellText(row, column, QString());
        m_sourcesGrid->setCellChoices(row, SourceIdxColumn, {});
    }
    fillSourcesGrid();
    showSourceNames();
}

void CWorkspaceBar::fillSourcesGrid()
{
    QString error;
    const QList<SourceRow> rows = WorkspaceSources::load(m_dataDir, &error);
    for (int row = 0; row < WorkspaceSources::RowCount; ++row)
        m_sourcesGrid->setCellText(row, SourceIndexColumn, QString::number(row));
    for (const SourceRow &source : rows) {
        m_sourcesGrid->setCellText(source.index, SourceFolderColumn, source.folder);
        m_sourcesGrid->setCellText(source.index, SourceIdxColumn, source.indexFiles.value(0));
        m_sourcesGrid->setCellText(source.index, SourceNameColumn, source.name);
        m_sourcesGrid->setCellText(source.index, SourceKindColumn, source.kindText);
        if (!source.indexFiles.isEmpty())
            m_sourcesGrid->setCellChoices(source.index, SourceIdxColumn, source.indexFiles);
    }
    if (!error.isEmpty())
        showError(error);
}

void CWorkspaceBar::createMemoGrid()
{
    m_memoGrid = new CGridCtrl(MemoGridId, QStringLiteral("مذكرة / تنبيه"), m_tabs);
    m_memoGrid->setObjectName(QStringLiteral("grid3331"));
    hideHeaders(m_memoGrid);
    setColumnWidths(m_memoGrid, {0, 50, 100, 150, 80, 0, 0, 0});
    m_memoGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_memoGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_memoGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_memoGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // One line per memo: a text cut short ends in an ellipsis rather than a second line.
    m_memoGrid->setWordWrap(false);
    // The memo's file name reads left to right ("فاكس_4.jpg", not "jpg.4_فاكس").
    m_memoGrid->setColumnLeftToRight(MemoFileColumn);
    m_memoGrid->setToolTip(QStringLiteral("انقر نقرًا مزدوجًا على مذكرة لفتحها، أو افتحها من القائمة بالزر الأيمن"));
    connect(m_memoGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { openMemoRow(row); });
    connect(m_memoGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, const QPoint &globalPos) { showMemoMenu(globalPos); });
    m_memoGrid->viewport()->installEventFilter(this);
}

void CWorkspaceBar::openMemoRow(int row)
{
    bool ok = false;
    // The row's key is kept as cell text; a cell that holds no number opens nothing.
    const int sn = m_memoGrid->cellText(row, MemoSnColumn).toInt(&ok);
    if (ok)
        emit memoOpenRequested(sn);
}

void CWorkspaceBar::showMemoMenu(const QPoint &globalPos)
{
    const int row = m_memoGrid->rowAt(m_memoGrid->viewport()->mapFromGlobal(globalPos).y());
    // A click below the last row falls back to the current row: with row 1 current, rowAt() gives
    // -1 and the menu acts on row 1. With no current row the target stays -1 and the action is
    // disabled.
    const int target = row >= 0 ? row : m_memoGrid->currentRow();
    QMenu menu(this);
    QAction *open = menu.addAction(OpenMemoText);
    open->setObjectName(QStringLiteral("openMemoAction"));
    open->setEnabled(target >= 0);
    connect(open, &QAction::triggered, this, [this, target] { openMemoRow(target); });
    menu.exec(globalPos);
}

// Needs of 50, 200 and 300 in 400 pixels: the even share is 133, so the first keeps 50 and leaves
// 350; the next share is 175, less than either of the others needs, so the result is 50, 175, 175.
// If everything fits, the widths are simply the needs and may add up to less than available.
QList<int> CWorkspaceBar::shareWidths(const QList<int> &needs, int available)
{
    // Columns that need less than an even share keep their need; what they leave is shared
    // again among the others, until every remaining column needs more than its share.
    QList<int> widths(needs.size(), 0);
    QList<qsizetype> open;
    for (qsizetype i = 0; i < needs.size(); ++i)
        open.append(i);
    int room = qMax(0, available);
    bool settled = false;
    while (!open.isEmpty() && !settled) {
        const int share = room / int(open.size());
        settled = true;
        // Runs backwards, because removeAt() then shifts only entries already visited. The share
        // stays fixed during a pass; a pass that removes nothing ends the loop.
        for (qsizetype k = open.size() - 1; k >= 0; --k) {
            const qsizetype i = open.at(k);
            if (needs.at(i) <= share) {
                widths[i] = needs.at(i);
                room -= needs.at(i);
                open.removeAt(k);
                settled = false;
            }
        }
    }
    if (!open.isEmpty()) {
        const int share = room / int(open.size());
        for (const qsizetype i : open)
            widths[i] = share;
        // The division's remainder goes to the first open column, so the total matches exactly:
        // 400 over three columns is 133 each, plus 1 for the first.
        widths[open.constFirst()] += room - share * int(open.size());
    }
    return widths;
}

void CWorkspaceBar::fitMemoColumns()
{
    // Narrow as the bar is, the date must stay in view: it keeps its width and the texts
    // share the rest; a text cut short shows whole in its tooltip. Room left over goes to the
    // memo text.
    const int available = m_memoGrid->viewport()->width();
    m_memoGrid->resizeColumnToContents(MemoDateColumn);
    const int date = m_memoGrid->columnWidth(MemoDateColumn);
    const QList<int> columns = {MemoFileColumn, MemoKeywordsColumn, MemoTextColumn};
    QList<int> needs;
    for (const int column : columns) {
        m_memoGrid->resizeColumnToContents(column);
        needs.append(m_memoGrid->columnWidth(column));
    }
    // In a bar narrower than the date the room is negative; shareWidths() treats that as none and
    // gives the texts zero width.
    QList<int> widths = shareWidths(needs, available - date);
    int used = date;
    for (const int width : std::as_const(widths))
        used += width;
    // Adds something only when the texts leave room: with 400 available, a date of 80 and needs of
    // 50, 60 and 100, used is 290 and the memo text grows from 100 to 210.
    widths.last() += qMax(0, available - used);
    for (qsizetype i = 0; i < columns.size(); ++i)
        m_memoGrid->setColumnWidth(columns.at(i), widths.at(i));
}

void CWorkspaceBar::fillMemoGrid()
{
    QString error;
    const QList<MemoRecord> memos = MemoStore(m_dataDir).memosOf(m_user.name, &error);
    const QDate today = QDate::currentDate();
    m_memoGrid->setRowCount(int(memos.size()));
    for (int row = 0; row < memos.size(); ++row) {
        const MemoRecord &memo = memos.at(row);
        m_memoGrid->setCellText(row, MemoFileColumn, memo.fileName);
        m_memoGrid->setCellText(row, MemoKeywordsColumn, memo.keywords);
        m_memoGrid->setCellText(row, MemoTextColumn, memo.text);
        m_memoGrid->setCellText(row, MemoDateColumn, MemoStore::dateText(memo.reminderDate));
        m_memoGrid->setCellText(row, MemoSnColumn, QString::number(memo.sn));
        for (const int column : {MemoFileColumn, MemoKeywordsColumn, MemoTextColumn})
            m_memoGrid->item(row, column)->setToolTip(m_memoGrid->cellText(row, column));
        if (MemoStore::isDue(memo, today)) {
            for (int column = MemoFileColumn; column <= MemoDateColumn; ++column)
                m_memoGrid->setCellBackground(row, column, DueColour);
            // showReminders() works from this list, not from the grid, so its balloons show the
            // memos as they were at this fill.
            m_dueMemos.append(memo);
        }
    }
    if (!error.isEmpty())
        showError(error);
}

bool CWorkspaceBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_sourcesGrid->viewport() && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        const QString folder = FilePicker::existingFolder(this, FilePicker::folderTitle());
        emit folderViewRequested(folder);
        return true;
    }
    if (watched == m_memoGrid->viewport() && event->type() == QEvent::Resize)
        fitMemoColumns();
    if (m_heldFor && watched == m_heldFor && event->type() == QEvent::Show && m_heldFor->windowHandle())
        m_heldFor->windowHandle()->installEventFilter(this);
    if (m_heldFor && watched == m_heldFor->windowHandle() && event->type() == QEvent::Expose
        && m_heldFor->windowHandle()->isExposed()) {
        m_heldFor->removeEventFilter(this);
        m_heldFor->windowHandle()->removeEventFilter(this);
        m_heldFor = nullptr;
        showNextAnnouncement();
    }
    return QDockWidget::eventFilter(watched, event);
}

void CWorkspaceBar::onSourceDoubleClicked(int row)
{
    // The request is built from the cells as they stand, so an edited text counts rather than what
    // was loaded. A row that leads to no view does nothing.
    const SourceOpenRequest request = WorkspaceSources::openRequest(
        m_sourcesGrid->cellText(row, SourceFolderColumn), m_sourcesGrid->cellText(row, SourceIdxColumn),
        m_sourcesGrid->cellText(row, SourceNameColumn), m_sourcesGrid->cellText(row, SourceKindColumn));
    if (request.view != SourceOpenRequest::View::None)
        emit sourceOpenRequested(request);
}

void CWorkspaceBar::onReceivedFilesTimer()
{
    const QStringList names = m_watch.look();
    for (const QString &name : names)
        announce(ReceivedFilesWatch::newFileMessage(name));
}

// Ticks pass silently until the schedule says a round is due. The timer is then restarted with the
// later interval, which starts counting after the balloons are up.
void CWorkspaceBar::onReminderTimer()
{
    if (!m_schedule.tick())
        return;
    m_reminderTimer->stop();
    showReminders();
    m_reminderTimer->start(ReminderSchedule::LaterIntervalMs);
}

QPoint CWorkspaceBar::reminderAnchor() const
{
    const QWidget *client = widget();
    if (client && client->isVisible())
        return client->mapToGlobal(client->rect().bottomRight());
    // A hidden bar has no corner on the screen (mapped, its client area lies at the screen's
    // top, over the main window's title bar): the balloons go to the bottom-right corner of
    // the main window's documents area, inside the window.
    if (const auto *frame = qobject_cast<const QMainWindow *>(parentWidget()); frame && frame->isVisible()) {
        const QWidget *area = frame->centralWidget() ? frame->centralWidget() : frame;
        return area->mapToGlobal(area->rect().bottomRight());
    }
    if (const QScreen *screen = this->screen())
        return screen->availableGeometry().bottomRight();
    return {};
}

void CWorkspaceBar::showReminders()
{
    // A new round replaces the balloons of the last one; the balloons of one round are
    // stacked upwards from the bar's bottom-right corner.
    for (const QPointer<CBalloon> &balloon : std::as_const(m_balloons))
        if (balloon)
            balloon->close();
    m_balloons.clear();
    QPoint anchor = reminderAnchor();
    for (const MemoRecord &memo : std::as_const(m_dueMemos)) {
        auto *balloon = new CBalloon(BalloonTitle, MemoStore::reminderText(memo), this);
        balloon->showAt(anchor);
        anchor.ry() = balloon->y() - 1;
        m_balloons.append(balloon);
    }
}

void CWorkspaceBar::announce(const QString &text)
{
    m_pendingAnnouncements.append(text);
    // While a box is open the text just waits; the destruction of that box brings up the next one
    // in order of arrival.
    if (!m_announcementBox)
        showNextAnnouncement();
}

bool CWorkspaceBar::windowOnScreen() const
{
    const QWidget *frame = window();
    return frame->isVisible() && frame->windowHandle() && frame->windowHandle()->isExposed();
}

void CWorkspaceBar::showNextAnnouncement()
{
    if (m_pendingAnnouncements.isEmpty() || m_announcementBox)
        return;
    // A box shown before its window is on the screen opens behind it (the files found at
    // start-up are counted while the main window is still being built): it waits for the
    // window to be shown, then opens over it.
    if (!windowOnScreen()) {
        if (!m_heldFor) {
            m_heldFor = window();
            m_heldFor->installEventFilter(this);
            if (m_heldFor->windowHandle())
                m_heldFor->windowHandle()->installEventFilter(this);
        }
        return;
    }
    m_announcementBox = nonModalBox(QMessageBox::Information, this);
    m_announcementBox->setObjectName(QStringLiteral("announcement"));
    m_announcementBox->setText(m_pendingAnnouncements.takeFirst());
    // The next one follows once this one is gone (queued, so that it never opens while the
    // closing box is still on screen).
    connect(m_announcementBox, &QObject::destroyed, this, &CWorkspaceBar::showNextAnnouncement,
            Qt::QueuedConnection);
    m_announcementBox->show();
    m_announcementBox->raise();
}

// Errors that arrive while the box is still open are added as new lines, so failures of both grids
// can share one box; after it was closed, the next error starts a fresh one.
void CWorkspaceBar::showError(const QString &text)
{
    if (!m_errorBox) {
        m_errorBox = nonModalBox(QMessageBox::Warning, this);
        m_errorBox->setObjectName(QStringLiteral("workspaceError"));
        m_errorBox->setText(text);
    } else {
        m_errorBox->setText(m_errorBox->text() + QLatin1Char('\n') + text);
    }
    m_errorBox->show();
}
