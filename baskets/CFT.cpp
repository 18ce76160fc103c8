/*
 * Shows the files of one folder as a grid of thumbnails and names, and runs the context menu's
 * commands on the files chosen there. start() begins a loader pass, whose signals bring the names
 * first, then the pictures pair by pair, then the end; each signal carries its pass number, so
 * that what belongs to an earlier pass is dropped. m_names ties the grid to the folder: a cell's
 * row and column become an index into it, and m_sheet turns the name found there into a path or a
 * refusal. The two delete commands stop the loader, delete, empty the sheet and then call start()
 * again.
 */
#include "CFT.h"

#include "QuestionBox.h"
#include "CGridCtrl.h"
#include "CProgressDlg.h"
#include "CTransferDlg.h"
#include "DesktopOpener.h"
#include "FolderSheetLoader.h"
#include "PrintTarget.h"
#include "ReportPrinting.h"
#include "ThumbnailDelegate.h"
#include "ThumbnailMaker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A picture cell shows its thumbnail centred over the cell's background; a name cell is drawn
// as usual (its text elided in the middle, whole in the tooltip), left to right: a name such as
// "فاكس_4.jpg" laid out right to left would read "jpg.4_فاكس".
class SheetDelegate final : public ThumbnailDelegate
{
public:
    using ThumbnailDelegate::ThumbnailDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (FolderSheet::isPictureRow(index.row())) {
            ThumbnailDelegate::paint(painter, option, index);
            return;
        }
        // The option comes in const, so the direction is changed on a copy.
        QStyleOptionViewItem name(option);
        name.direction = Qt::LeftToRight;
        // The qualified call goes past ThumbnailDelegate::paint() to the plain item drawing, which
        // a name cell needs.
        QStyledItemDelegate::paint(painter, name, index);
    }
};

} // namespace

// Builds and connects everything but lists nothing; the sheet stays empty until start(). The owner
// can therefore set the hand-off function and connect to the signals before the first file
// appears.
CFT::CFT(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
         QWidget *parent)
    : QWidget(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_currentUser(currentUser)
    , m_doc(doc)
    , m_sheet(appDir, doc.m_strBasketFolder)
{
    setObjectName(QStringLiteral("sheetCFT"));
    setWindowTitle(doc.isReceivedFiles() ? FolderSheetTexts::receivedFilesCaption() : doc.m_strBasketTitle);

    m_grid = new CGridCtrl(GridId, QStringLiteral("الملفات"), this);
    m_grid->setObjectName(QStringLiteral("grid910"));
    m_grid->setColumnCount(FolderSheet::FileColumns);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setTextElideMode(Qt::ElideMiddle);
    m_grid->setWordWrap(false);
    m_grid->setIconSize(ThumbnailMaker::ThumbnailSize);
    // setItemDelegate() takes no ownership, so the grid is also made the delegate's parent and
    // deletes it.
    m_grid->setItemDelegate(new SheetDelegate(m_grid));
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The name row is lower than the header's default minimum (the font's height and margins).
    m_grid->verticalHeader()->setMinimumSectionSize(FolderSheet::NameRowHeight);
    for (int column = 0; column < FolderSheet::FileColumns; ++column)
        m_grid->setColumnWidth(column, FolderSheet::ColumnWidth);
    // Four whole columns and one whole row pair, with room for the vertical scroll bar.
    const int frame = 2 * m_grid->frameWidth();
    // frameWidth() is one edge, so it counts twice: a frame of 1 pixel adds 2 to the width and 2
    // to the height.
    m_grid->setMinimumSize(FolderSheet::FileColumns * FolderSheet::ColumnWidth + frame
                               + m_grid->verticalScrollBar()->sizeHint().width(),
                           FolderSheet::PictureRowHeight + FolderSheet::NameRowHeight + frame);
    // Scrolling by item would jump by a whole row, and a picture row is tall. By pixel, the single
    // step below is a number of pixels, so it is set to the height of a name row.
    m_grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_grid->verticalScrollBar()->setSingleStep(FolderSheet::NameRowHeight);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("sheetStatus"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_grid, 1);
    layout->addWidget(m_status);

    buildMenu();

    m_desktopOpener = std::make_unique<DesktopOpener>();
    m_loader = new FolderSheetLoader(appDir, doc.m_strBasketFolder, this);
    connect(m_loader, &FolderSheetLoader::listed, this, &CFT::onListed);
    connect(m_loader, &FolderSheetLoader::pairLoaded, this, &CFT::onPairLoaded);
    connect(m_loader, &FolderSheetLoader::finished, this, &CFT::onFinished);
    connect(m_grid, &CGridCtrl::contextMenuRequested, this, [this](int, QPoint globalPos) { m_menu->popup(globalPos); });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &CFT::openCell);
    // The members still have their initial values here (folder exists, no names, not loading), so
    // the label reads noFiles() until start() is called.
    updateStatus();
}

// The body runs while m_names and m_sheet still exist. The base class deletes the loader later,
// along with the other children, when this class's own members are already gone.
CFT::~CFT()
{
    stopLoading(); // the loader, a child, then waits for a worker still ending
}

// Print and the two delete commands are enabled or disabled once, here. Their slots test the same
// condition again, because they are public and can be called without the menu.
void CFT::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(QStringLiteral("menu193"));
    auto add = [this](int command, const QString &text, const QString &tip, void (CFT::*slot)()) {
        QAction *action = m_menu->addAction(text);
        action->setObjectName(QStringLiteral("command%1").arg(command));
        action->setToolTip(tip);
        action->setStatusTip(tip);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(32950, QStringLiteral("أرشفة"), QStringLiteral("إضافة الملفات المختارة إلى بطاقة الوثيقة"), &CFT::archiveChosen);
    add(32951, QStringLiteral("عرض"), QStringLiteral("عرض الملف"), &CFT::viewFocused);
    add(32953, QStringLiteral("تحويل لمستخدم"), QStringLiteral("تحويل الملفات المختارة إلى مستخدم آخر"),
        &CFT::transferChosen);
    // Only the user's own received files may all be deleted; any other folder belongs to a
    // capture program or to the user's own disk.
    // One file, or a few, go without the others.
    QAction *deleteChosen = add(0, QStringLiteral("حذف"), QStringLiteral("حذف الملفات المختارة"), &CFT::deleteChosen);
    // add() has just named this action "command0" from its number 0; a name of its own replaces
    // that.
    deleteChosen->setObjectName(QStringLiteral("commandDeleteChosen"));
    deleteChosen->setEnabled(canDeleteAll());
    add(32955, QStringLiteral("حذف الكل"), QStringLiteral("حذف جميع الملفات المعروضة"), &CFT::deleteAll)
        ->setEnabled(canDeleteAll());
    add(32952, QStringLiteral("طباعة"), QStringLiteral("طباعة الملفات المختارة"), &CFT::printChosen)
        ->setEnabled(canPrint());
    // A QMenu does not show its actions' tooltips unless told to.
    m_menu->setToolTipsVisible(true);
}

bool CFT::canPrint() const
{
    return m_currentUser.isGranted(Permission::Print);
}

// Taking over the new pass number makes the three loader slots ignore signals of the pass before.
// m_loading is set before updateStatus(), so that an empty sheet reads loading() and not
// noFiles(). Rows already shown stay until onListed() replaces them.
void CFT::start()
{
    m_loading = true;
    m_pass = m_loader->start();
    updateStatus();
}

// Does nothing when the loader is idle, so closing the window and then destroying it may both call
// it. The call can hold up the window's thread, with StopWaitMs (2000 ms) given as the limit.
void CFT::stopLoading()
{
    if (m_loader->isRunning())
        m_loader->stop(StopWaitMs);
}

void CFT::closeEvent(QCloseEvent *event)
{
    stopLoading();
    event->accept();
}

// Lays out the whole grid from the list of names, two grid rows for each pair: the even row for
// the pictures, the odd one below it for the names. The pictures follow through onPairLoaded(),
// which counts on these rows being there.
void CFT::onListed(int pass, const QStringList &names, bool folderExists, const QStringList &refusals)
{
    if (pass != m_pass)
        return;
    m_names = names;
    m_folderExists = folderExists;
    // setRowCount() keeps the items of the rows that remain. Without this clearing, a second
    // listing would inherit pictures and red names from the files shown before.
    m_grid->clearContents();
    const int pairs = FolderSheet::pairCount(int(names.size()));
    m_grid->setRowCount(2 * pairs);
    for (int pair = 0; pair < pairs; ++pair) {
        m_grid->setRowHeight(2 * pair, FolderSheet::PictureRowHeight);
        m_grid->setRowHeight(2 * pair + 1, FolderSheet::NameRowHeight);
        for (int column = 0; column < FolderSheet::FileColumns; ++column) {
            // With four columns, pair 1 and column 1 give index 5, the sixth file; its picture is
            // in row 2 and its name in row 3. With six files, columns 2 and 3 of that pair get
            // indexes 6 and 7 and stay blank.
            const int index = pair * FolderSheet::FileColumns + column;
            const QString name = index < names.size() ? names.at(index) : QString();
            // The picture cell is given an empty text so that it has an item: item() returns null
            // for a cell without one, and the tooltip lines below use its result directly.
            m_grid->setCellText(2 * pair, column, QString());
            m_grid->setCellText(2 * pair + 1, column, name);
            QTableWidgetItem *nameCell = m_grid->item(2 * pair + 1, column);
            nameCell->setTextAlignment(Qt::AlignCenter);
            // A refused file shows why in place of its name's tooltip, its name in red.
            const QString refusal = refusals.value(index);
            // refusals runs parallel to names. value() gives an empty text past the end of the
            // list, so the blank cells after the last file get an empty tooltip and no red.
            nameCell->setToolTip(refusal.isEmpty() ? name : refusal);
            m_grid->item(2 * pair, column)->setToolTip(refusal.isEmpty() ? name : refusal);
            if (!refusal.isEmpty())
                nameCell->setForeground(QColor(150, 0, 0));
        }
    }
    updateStatus();
}

// The second test drops a pair for which the grid has no rows: pair 3 needs row 6, and with six
// rows (0 to 5) 6 >= 6 ends the call. The images become pixmaps only here, because QPixmap belongs
// to the GUI thread while QImage can be made on another.
void CFT::onPairLoaded(int pass, int pair, const QList<QImage> &thumbnails)
{
    if (pass != m_pass || 2 * pair >= m_grid->rowCount())
        return;
    for (int column = 0; column < thumbnails.size() && column < FolderSheet::FileColumns; ++column) {
        // A null image leaves the cell as onListed() made it, with no picture but with its
        // tooltip.
        if (!thumbnails.at(column).isNull())
            m_grid->setCellImage(2 * pair, column, QPixmap::fromImage(thumbnails.at(column)));
    }
}

// The unnamed argument says whether the pass was stopped. It makes no difference here: a stopped
// pass ends the loading state just like a complete one.
void CFT::onFinished(int pass, bool)
{
    if (pass != m_pass)
        return;
    m_loading = false;
    updateStatus();
}

// A missing folder comes before everything else. "Loading" shows only while there are no names
// yet; once they are listed the label gives their count, although thumbnails may still be coming.
void CFT::updateStatus()
{
    QString text;
    if (!m_folderExists)
        text = FolderSheetTexts::missingFolder(m_doc.m_strBasketFolder);
    else if (m_names.isEmpty())
        text = m_loading ? FolderSheetTexts::loading() : FolderSheetTexts::noFiles();
    else
        text = FolderSheetTexts::fileCount(int(m_names.size()));
    m_status->setText(text);
    m_status->setToolTip(text);
}

QString CFT::statusText() const
{
    return m_status->text();
}

// selectedIndexes() promises no order, and one file can be in it twice, by its picture cell and by
// its name cell. chosenFiles() leaves it to FolderSheet::filesAt() to make names of these cells.
QList<QPair<int, int>> CFT::selectedCells() const
{
    QList<QPair<int, int>> cells;
    const QModelIndexList indexes = m_grid->selectionModel()->selectedIndexes();
    for (const QModelIndex &index : indexes)
        cells.append({index.row(), index.column()});
    return cells;
}

// The focused file also steps in when cells are selected but none of them holds a file, such as
// the blank cells after the last name.
QStringList CFT::chosenFiles() const
{
    const QStringList chosen = FolderSheet::filesAt(m_names, selectedCells());
    if (!chosen.isEmpty())
        return chosen;
    const QString focused = focusedFile();
    return focused.isEmpty() ? QStringList() : QStringList{focused};
}

// With six files, row 3 and column 3 stand for index 7, which is past the end and gives an empty
// name. With no current cell Qt reports -1 for both, which the lower bound is there to catch.
QString CFT::focusedFile() const
{
    const int index = FolderSheet::fileIndex(m_grid->currentRow(), m_grid->currentColumn());
    return index >= 0 && index < m_names.size() ? m_names.at(index) : QString();
}

// Each name is resolved at the time of the command, not at the listing, since the folder may have
// changed in between. refused must not be null. When both the result and refused are empty,
// nothing was chosen; the callers use this to tell "no file chosen" from "all refused".
QStringList CFT::chosenPaths(QStringList *refused) const
{
    QStringList paths;
    for (const QString &name : chosenFiles()) {
        const ContainedFile::Resolved file = m_sheet.resolve(name);
        if (file.isRefused())
            refused->append(file.refusal);
        else
            paths.append(file.path);
    }
    return paths;
}

// The opener must not be null: openWithDesktop() calls it without a test.
void CFT::setDesktopOpener(std::unique_ptr<DesktopOpener> opener)
{
    m_desktopOpener = std::move(opener);
}

void CFT::openWithDesktop(const QString &path)
{
    if (const QString problem = m_desktopOpener->open(path); !problem.isEmpty())
        showMessage(problem);
}

// Hands over the files that can go and gathers what went wrong with the others into one message.
// One missing or refused file does not hold back the rest.
void CFT::archiveChosen()
{
    const QStringList names = chosenFiles();
    if (names.isEmpty()) {
        showMessage(FolderSheetTexts::noFileChosen());
        return;
    }
    const FolderSheet::CardRows card = m_sheet.cardRows(names);
    QStringList problems;
    // Calling an empty std::function throws, so the hand-off is tested first.
    if (!card.rows.isEmpty() && m_archiveHandOff)
        problems.append(m_archiveHandOff(card.rows));
    if (!card.missing.isEmpty())
        problems.append(FolderSheetTexts::filesGone(card.missing));
    if (!card.refused.isEmpty())
        problems.append(FolderSheetTexts::filesRefused(card.refused));
    // The hand-off answers with an empty text when it took the rows, and that text is in the list
    // by now. Left there, it would bring up an empty box after a success.
    problems.removeAll(QString());
    if (!problems.isEmpty())
        showMessage(problems.join(QStringLiteral("\n\n")));
}

// Works on the file of the focused cell, not on the selection. The name is resolved before the
// choice between viewer and desktop, so both get the checked path.
void CFT::viewFocused()
{
    const QString name = focusedFile();
    if (name.isEmpty()) {
        showMessage(FolderSheetTexts::noFileChosen());
        return;
    }
    const ContainedFile::Resolved file = m_sheet.resolve(name);
    if (file.isRefused()) {
        showMessage(file.refusal);
        return;
    }
    const QString path = file.path;
    // The image viewer connects to imageViewRequested; until one listens, the desktop's own
    // program for the file shows it.
    if (FolderSheet::isViewerPicture(FolderSheet::extensionOf(name))
        && isSignalConnected(QMetaMethod::fromSignal(&CFT::imageViewRequested))) {
        emit imageViewRequested(path);
        return;
    }
    openWithDesktop(path);
}

// Takes the file from the cell that was double-clicked, not from the focus. A double-click on a
// blank cell is ignored without a message, unlike a menu command with no file.
void CFT::openCell(int row, int column)
{
    const int index = FolderSheet::fileIndex(row, column);
    if (index < 0 || index >= m_names.size() || m_names.at(index).isEmpty())
        return;
    const QString name = m_names.at(index);
    const ContainedFile::Resolved file = m_sheet.resolve(name);
    if (file.isRefused()) {
        showMessage(file.refusal);
        return;
    }
    const QString path = file.path;
    if (FolderSheet::isViewerPicture(FolderSheet::extensionOf(name))
        && isSignalConnected(QMetaMethod::fromSignal(&CFT::fileInfoRequested))) {
        emit fileInfoRequested(path, name);
        return;
    }
    openWithDesktop(path);
}

// Refused files are reported and the rest still go: with three chosen and one refused, the message
// comes first and then the dialog with two paths.
void CFT::transferChosen()
{
    QStringList refused;
    const QStringList paths = chosenPaths(&refused);
    if (!refused.isEmpty())
        showMessage(FolderSheetTexts::filesRefused(refused));
    // When all were refused the message above has already said so; noFileChosen() is kept for an
    // empty choice.
    if (paths.isEmpty()) {
        if (refused.isEmpty())
            showMessage(FolderSheetTexts::noFileChosen());
        return;
    }
    runTransferDialog(paths);
}

void CFT::runTransferDialog(const QStringList &paths)
{
    CTransferDlg dialog(m_dataDir, paths, this);
    dialog.exec();
}

void CFT::deleteAll()
{
    if (!canDeleteAll())
        return;
    if (m_names.isEmpty()) {
        showMessage(FolderSheetTexts::noFiles());
        return;
    }
    if (!confirm(FolderSheetTexts::deleteAllQuestion(int(m_names.size()))))
        return;
    // The loader is asked to stop first, so that it does not go on reading files that are about to
    // be deleted.
    stopLoading();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // m_sheet calls back when it needs an answer. The wait cursor is taken off while the question
    // is open and put back afterwards; override cursors stack, so each set needs its restore, and
    // the one after the call takes off the last.
    const FolderSheet::DeleteOutcome outcome
        = m_sheet.deleteShown(m_names, [this](const QString &question) {
              QApplication::restoreOverrideCursor();
              const CFileOps::Answer answer = askReadOnly(question);
              QApplication::setOverrideCursor(Qt::WaitCursor);
              return answer;
          });
    QApplication::restoreOverrideCursor();
    // The sheet shows the folder as it is now: what could not be deleted, and what arrived.
    m_names.clear();
    // Names and rows go before start(), so no command can pick a deleted file while the new
    // listing is on its way. The outcome is shown last: the box runs its own event loop, in which
    // the loader's signals can still fill the sheet.
    m_grid->setRowCount(0);
    start();
    if (const QString text = FolderSheetTexts::deleteOutcome(outcome); !text.isEmpty())
        showMessage(text);
}

// The names are taken before the question is asked, so the files deleted are those the question
// named. No wait cursor is set here, so the read-only question needs no switching of cursors.
void CFT::deleteChosen()
{
    if (!canDeleteAll())
        return;
    const QStringList chosen = chosenFiles();
    if (chosen.isEmpty()) {
        showMessage(FolderSheetTexts::noFileChosen());
        return;
    }
    if (!confirm(FolderSheetTexts::deleteChosenQuestion(chosen)))
        return;
    stopLoading();
    const FolderSheet::DeleteOutcome outcome = m_sheet.deleteChosen(chosen, [this](const QString &question) {
        return askReadOnly(question);
    });
    // Listed afresh: the other files keep their places in the folder's order.
    m_names.clear();
    m_grid->setRowCount(0);
    start();
    if (const QString text = FolderSheetTexts::deleteOutcome(outcome); !text.isEmpty())
        showMessage(text);
}

void CFT::printChosen()
{
    if (!canPrint())
        return;
    QStringList refused;
    const QStringList paths = chosenPaths(&refused);
    if (!refused.isEmpty())
        showMessage(FolderSheetTexts::filesRefused(refused));
    if (paths.isEmpty()) {
        if (refused.isEmpty())
            showMessage(FolderSheetTexts::noFileChosen());
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    // The title travels with the printer: printTo() reads it back through docName().
    printer.setDocName(windowTitle());
    if (PrintTarget::choose(&printer, this, QAbstractPrintDialog::PrintShowPageSize) == PrintTarget::Choice::Cancelled)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problems = printTo(&printer, paths);
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        showMessage(problems);
}

// Both parts of the result are empty when nothing went wrong, so the joined text is empty as well,
// which the caller takes as success. The progress window is also where a cancel is noted.
QString CFT::printTo(QPrinter *printer, const QStringList &paths)
{
    CProgressDlg progress(ReportPrinting::PrintCaption, this);
    const QString problems = ReportPrinting::printFiles(*printer, printer->printerName(), printer->docName(), paths,
                                                        m_spoolerProgram, &ReportPrinting::drawPages, &progress);
    return problems + PrintTarget::cancelledFile(*printer, progress.isCancelled());
}

void CFT::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

// No is the default button, so pressing Enter by habit deletes nothing. Closing the box with
// Escape counts as No too.
bool CFT::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, FolderSheetTexts::confirmCaption(), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("نعم"));
    box.button(QMessageBox::No)->setText(QStringLiteral("لا"));
    return box.exec() == QMessageBox::Yes;
}

// The answer goes back to the deletion running in m_sheet, which waits for it. Cancel is the third
// answer, which a plain yes or no could not give.
CFileOps::Answer CFT::askReadOnly(const QString &question)
{
    return QuestionBox::yesNoCancel(this, QString::fromLatin1(CFileOps::ReadOnlyCaption), question);
}
