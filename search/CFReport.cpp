#include "CFReport.h"

#include "CCopyToFolderDlg.h"
#include "CGridCtrl.h"
#include "CardTexts.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "ReportFiles.h"
#include "ReportPrinting.h"
#include "CViewPrintPreview.h"
#include "ThumbnailMaker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QColor RowColour(236, 233, 216);
constexpr int CopyListWaitMs = 10000;

// Column 0 of the item grid: the thumbnail centred in its cell over the cell's background;
// the cell's text (the stored path) is its tooltip rather than drawn over the picture.
class ThumbnailDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
        opt.text.clear();
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (!picture.isNull())
            painter->drawPixmap(QStyle::alignedRect(opt.direction, Qt::AlignCenter,
                                                    picture.deviceIndependentSize().toSize(), opt.rect),
                                picture);
    }
};

} // namespace

CFReport::CFReport(const QString &appDir, const QString &dataDir, const QString &serverDir,
                   const LoginUser &currentUser, const ReportRequest &request, QWidget *parent)
    : QWidget(parent)
    , m_appDir(appDir)
    , m_request(request)
    , m_currentUser(currentUser)
{
    setObjectName(QStringLiteral("report186"));
    setWindowTitle(request.title);

    m_stopButton = new QPushButton(QStringLiteral("Stop"), this);
    m_stopButton->setObjectName(QStringLiteral("button1036"));
    m_resumeButton = new QPushButton(QStringLiteral("Resume"), this);
    m_resumeButton->setObjectName(QStringLiteral("button1035"));
    auto *strip = new QHBoxLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(m_stopButton);
    strip->addWidget(m_resumeButton);
    strip->addStretch();

    m_itemGrid = new CGridCtrl(ItemGridId, QStringLiteral("الملفات"), this);
    m_itemGrid->setObjectName(QStringLiteral("grid7791"));
    m_textGrid = new CGridCtrl(TextGridId, QStringLiteral("النصوص"), this);
    m_textGrid->setObjectName(QStringLiteral("grid7795"));
    setUpItemGrid();
    setUpTextGrid();

    // Item grid on the leading side at its fixed width, the text grid takes the rest; the
    // layout mirrors both with the window's direction.
    auto *grids = new QHBoxLayout;
    grids->setContentsMargins(0, 0, 0, 0);
    grids->setSpacing(5);
    grids->addWidget(m_itemGrid);
    grids->addWidget(m_textGrid, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *stripWidget = new QWidget(this);
    stripWidget->setFixedHeight(30);
    stripWidget->setLayout(strip);
    layout->addWidget(stripWidget);
    layout->addLayout(grids, 1);

    buildMenus();

    m_loader = new ReportLoader(appDir, dataDir, serverDir, request, this);
    m_copyLauncher = new MovrelLauncher(appDir, this);
    connect(m_loader, &ReportLoader::itemRowLoaded, this, &CFReport::addItemRow);
    connect(m_loader, &ReportLoader::textRowLoaded, this, &CFReport::addTextRow);
    connect(m_loader, &ReportLoader::passFinished, this, &CFReport::onPassFinished);
    connect(m_stopButton, &QPushButton::clicked, this, &CFReport::stopLoading);
    connect(m_resumeButton, &QPushButton::clicked, this, &CFReport::resumeLoading);
    connect(m_itemGrid, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 0)
            emit fileInfoRequested(m_itemGrid->cellText(row, 0), m_itemGrid->cellText(row, 1),
                                   m_itemGrid->cellText(row, 2));
    });
    connect(m_textGrid, &QTableWidget::cellDoubleClicked, this, [this] { editText(); });
    connect(m_itemGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { m_itemMenu->popup(globalPos); });
    connect(m_textGrid, &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { m_textMenu->popup(globalPos); });
}

CFReport::~CFReport()
{
    stopLoading(); // the loader, a child, then waits for a worker still ending
}

void CFReport::setUpItemGrid()
{
    m_itemGrid->setColumnCount(6);
    m_itemGrid->horizontalHeader()->hide();
    m_itemGrid->verticalHeader()->hide();
    m_itemGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_itemGrid->setWordWrap(true);
    const int widths[] = {160, 65, 200, 0, 0, 0};
    for (int column = 0; column < 6; ++column) {
        m_itemGrid->setColumnWidth(column, widths[column]);
        m_itemGrid->setColumnHidden(column, widths[column] == 0);
    }
    m_itemGrid->setIconSize(ThumbnailMaker::ThumbnailSize);
    m_itemGrid->setItemDelegateForColumn(0, new ThumbnailDelegate(m_itemGrid));
    m_itemGrid->setFixedWidth(ItemGridWidth);
}

void CFReport::setUpTextGrid()
{
    m_textGrid->setColumnCount(5);
    m_textGrid->horizontalHeader()->hide();
    m_textGrid->verticalHeader()->hide();
    m_textGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_textGrid->setWordWrap(true);
    const int widths[] = {40, 105, 385, 0, 0};
    for (int column = 0; column < 5; ++column) {
        m_textGrid->setColumnWidth(column, widths[column]);
        m_textGrid->setColumnHidden(column, widths[column] == 0);
    }
    // "Simplified Arabic" is a Windows font; the Naskh faces are its closest free relatives.
    QFont font = m_textGrid->font();
    font.setFamilies({QStringLiteral("Simplified Arabic"), QStringLiteral("Noto Naskh Arabic"),
                      QStringLiteral("Noto Sans Arabic")});
    font.setPixelSize(30);
    font.setWeight(QFont::Weight(1000));
    m_textGrid->setFont(font);
}

void CFReport::buildMenus()
{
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
    addCommand(m_itemMenu, 32940, QStringLiteral("طباعة الملفات المحددة"), &CFReport::printSelected)
        ->setEnabled(canPrint());
    addCommand(m_itemMenu, 57607, QStringLiteral("طباعة الكل"), &CFReport::printAll)->setEnabled(canPrint());
    addCommand(m_itemMenu, 32946, QStringLiteral("محرر النص"), &CFReport::copyForTextEditor);
    addCommand(m_itemMenu, 32947, QStringLiteral("عرض البطاقة"), &CFReport::showItemCard);
    addCommand(m_itemMenu, 32961, QStringLiteral("نسخ الى مجلد"), &CFReport::copyToFolder);

    m_textMenu = new QMenu(this);
    m_textMenu->setObjectName(QStringLiteral("menu191"));
    addCommand(m_textMenu, 32942, QStringLiteral("تحرير"), &CFReport::editText);
    addCommand(m_textMenu, 32943, QStringLiteral("عرض البطاقة"), &CFReport::showTextCard);
    addCommand(m_textMenu, 32961, QStringLiteral("نسخ الى مجلد"), &CFReport::copyToFolder);
}

void CFReport::start()
{
    if (m_request.mode == 2)
        m_loader->start();
}

void CFReport::stopLoading()
{
    if (m_loader->isRunning())
        m_loader->stop(StopWaitMs);
}

void CFReport::resumeLoading()
{
    stopLoading();
    m_loader->start();
}

void CFReport::closeEvent(QCloseEvent *event)
{
    stopLoading();
    event->accept();
}

void CFReport::addItemRow(const ReportItemRow &row)
{
    // The first row is appended, each later one goes on top: the newest item comes first.
    m_itemGrid->insertRow(0);
    m_itemGrid->setRowHeight(0, ItemRowHeight);
    m_itemGrid->setCellText(0, 0, row.storedPath);
    m_itemGrid->item(0, 0)->setToolTip(row.storedPath);
    if (!row.thumbnail.isNull()) {
        m_thumbnails.resize(qMax(m_thumbnails.size(), qsizetype(row.slot) + 1));
        m_thumbnails[row.slot] = QPixmap::fromImage(row.thumbnail);
        m_itemGrid->setCellImage(0, 0, m_thumbnails[row.slot]);
    }
    m_itemGrid->setCellText(0, 1, row.keywords);
    m_itemGrid->setCellText(0, 2, row.notes);
    m_itemGrid->setCellText(0, 3, QString::number(row.card));
    m_itemGrid->setCellText(0, 4, QString::number(row.item));
    m_itemGrid->setCellText(0, 5, row.text);
    for (int column = 0; column < 3; ++column)
        m_itemGrid->setCellBackground(0, column, RowColour);
}

void CFReport::addTextRow(const ReportTextRow &row)
{
    m_textGrid->insertRow(0);
    m_textGrid->setRowHeight(0, TextRowHeight);
    m_textGrid->setCellText(0, 0, QString::number(row.sequence));
    m_textGrid->setCellText(0, 1, row.keywords);
    m_textGrid->setCellText(0, 2, row.text);
    // The row keeps its fixed height; a text longer than fits ends with "…" and shows whole
    // in the tooltip.
    if (QTableWidgetItem *cell = m_textGrid->item(0, 2))
        cell->setToolTip(row.text);
    m_textGrid->setCellText(0, 3, QString::number(row.card));
    m_textGrid->setCellText(0, 4, QString::number(row.item));
    m_textGrid->setCellBackground(0, 1, RowColour);
    m_textGrid->setCellBackground(0, 2, RowColour);
}

void CFReport::onPassFinished(bool, const QString &error)
{
    if (!error.isEmpty())
        showError(error);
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

void CFReport::openItem()
{
    if (const QString path = focusedItemPath(); !path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void CFReport::viewItem()
{
    if (const QString path = focusedItemPath(); !path.isEmpty())
        emit imageViewRequested(path);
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
    CCopyToFolderDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString folder = dialog.folder();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Rows whose keywords cell (cell 1) is selected, in row order.
    QStringList sources;
    for (int row = 0; row < m_itemGrid->rowCount(); ++row) {
        const QTableWidgetItem *cell = m_itemGrid->item(row, 1);
        if (cell && cell->isSelected())
            sources.append(m_itemGrid->cellText(row, 0));
    }
    QStringList problems;
    QString error;
    QStringList skipped;
    const QString comDir = InstallLayout::comDir(m_appDir);
    int count = -1;
    // A list an earlier copy program has not taken yet is never replaced.
    if (!MovrelLauncher::waitUntilListTaken(comDir, MovrelLauncher::List::CopyOut, CopyListWaitMs))
        problems.append(QStringLiteral("برنامج النسخ لم يستلم القائمة السابقة بعد"));
    else
        count = ReportFiles::writeCopyOutList(m_appDir, folder, sources, &error, &skipped);
    if (!skipped.isEmpty())
        problems.append(QStringLiteral("مسار طويل لا يمكن نسخه: ") + skipped.join(QStringLiteral("، ")));
    if (count < 0 && !error.isEmpty())
        problems.append(error);
    else if (count > 0 && !m_copyLauncher->start(MovrelLauncher::List::CopyOut, &error))
        problems.append(error);
    for (int row = 0; row < m_textGrid->rowCount(); ++row) {
        const QTableWidgetItem *cell = m_textGrid->item(row, 1);
        if (cell && cell->isSelected()
            && !ReportFiles::writeTextFile(folder, m_textGrid->cellText(row, 1), row,
                                           m_textGrid->cellText(row, 2), &error))
            problems.append(error);
    }
    QApplication::restoreOverrideCursor();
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
    for (const QWidget *widget = parentWidget(); widget; widget = widget->parentWidget())
        if (!widget->windowTitle().isEmpty())
            return widget->windowTitle();
    return {};
}

QString CFReport::printTo(QPrinter *printer, int mode)
{
    m_printMode = mode;
    const ReportPrinting::Plan plan = ReportPrinting::plan(printPaths(mode));
    QStringList problems;
    for (const QString &path : plan.others) {
        QString error;
        if (!ReportPrinting::spoolFile(m_spoolerProgram, printer->printerName(), printer->docName(), path,
                                       ReportPrinting::SpoolerWaitMs, &error))
            problems.append(error);
    }
    if (!plan.pictures.isEmpty()) {
        QPainter painter;
        if (!painter.begin(printer)) {
            problems.append(QStringLiteral("تعذر بدء الطباعة على الطابعة"));
        } else {
            QStringList unreadable;
            ReportPrinting::drawPages(painter, *printer, plan.pictures, &unreadable);
            painter.end();
            if (!unreadable.isEmpty())
                problems.append(QStringLiteral("تعذرت قراءة الصورة: ") + unreadable.join(QStringLiteral("، ")));
        }
    }
    m_printMode = ReportPrinting::NoPrint;
    return problems.join(QLatin1Char('\n'));
}

void CFReport::print(int mode)
{
    if (!canPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName());
    QPrintDialog dialog(&printer, this);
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
    const bool alreadyOpen = CViewPrintPreview::previewOf(this) != nullptr;
    // The preview shows the pages only; other files reach the printer when the user prints.
    m_printMode = ReportPrinting::SelectedRows;
    CViewPrintPreview *preview = CViewPrintPreview::open(this, window(), m_request.title, [this](QPrinter *printer) {
        QPainter painter(printer);
        ReportPrinting::drawPages(painter, *printer,
                                  ReportPrinting::plan(printPaths(ReportPrinting::SelectedRows)).pictures);
    });
    if (alreadyOpen)
        return;
    connect(preview, &CViewPrintPreview::printRequested, this, &CFReport::printSelected);
    connect(preview, &QObject::destroyed, this, [this] { m_printMode = ReportPrinting::NoPrint; });
}
