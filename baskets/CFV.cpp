/*
 * Shows one basket, of pictures or of texts, and keeps it up to date while the window is open.
 * m_live turns the index file into changes, and apply() puts them into the grid, whether they come
 * from start(), a timer tick or a page button. Texts and archived marks arrive later through
 * signals and find their row by position or by path, since rows move in the meantime. Menu
 * commands work on the rows fixed when the menu opened and pass the files to the card dialog, a
 * viewer, the transfer dialog or the printer. stopWork() ends the timer and the background
 * helpers, on closing and again on destruction.
 */
#include "CFV.h"

#include "BasketCommands.h"
#include "BasketDrop.h"
#include "BasketPrinting.h"
#include "CCardDlg.h"
#include "CGridCtrl.h"
#include "CProgressDlg.h"
#include "CTransferDlg.h"
#include "CViewPrintPreview.h"
#include "PrintTarget.h"
#include "ContainedFile.h"
#include "DesktopOpener.h"
#include "DroppedFiles.h"
#include "LeftToRight.h"
#include "ReportPrinting.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A temporary message hides the label in the status bar while it shows, so the basket's own status
// is covered for these 10 seconds.
constexpr int StatusMessageMs = 10000;

} // namespace

// m_live is built from m_reader, and members are initialised in the order of their declaration, so
// m_reader has to be declared before m_live. The constructor does not open the basket; start()
// does.
CFV::CFV(const QString &appDir, const QString &dataDir, const LoginUser &currentUser, const CFVDoc &doc,
         QWidget *parent)
    : QWidget(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_currentUser(currentUser)
    , m_doc(doc)
    , m_reader(doc.m_strBasketFolder, doc.m_strBasketIndex)
    , m_live(m_reader, doc.m_nBasketKind == CFVDoc::TextBasket ? BasketPager::Kind::Text : BasketPager::Kind::Image)
{
    setObjectName(QStringLiteral("basket101"));
    // A title of nothing but spaces counts as none and gets the general word for a basket.
    setWindowTitle(doc.m_strBasketTitle.trimmed().isEmpty() ? QStringLiteral("سلة") : doc.m_strBasketTitle);

    buildButtons();
    m_grids = new BasketGrids(m_live.pager(), this);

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
    layout->addWidget(imageGrid(), 1);
    layout->addWidget(textGrid(), 1);
    layout->addWidget(m_statusBar);

    // Only one kind's widgets take part.
    m_strip->setVisible(isImageBasket());
    // Both grids are in the layout, but a hidden widget takes no room there, so the visible one
    // gets the full height.
    imageGrid()->setVisible(isImageBasket());
    textGrid()->setVisible(!isImageBasket());

    buildMenus();
    m_desktopOpener = std::make_unique<DesktopOpener>();
    m_imageRows = new BasketImageRows(*m_grids, m_live.pager(), this);
    // Texts are read on their own thread, which tries a file a few times, pausing in between.
    // This thread reads the index once per look and never pauses: the next tick is its retry.
    m_texts = new BasketTexts(m_reader, this);
    m_reader.setRetry(1, 0);
    // For a text basket m_marks stays null, so the code that uses it tests it first.
    if (isImageBasket()) {
        m_marks = new BasketArchivedMarks(dataDir, this);
        connect(m_marks, &BasketArchivedMarks::found, this, &CFV::showArchived);
    }
    m_timer = new QTimer(this);
    m_timer->setInterval(LiveUpdateMs);

    connect(m_texts, &BasketTexts::changed, this, &CFV::showText);
    connect(m_timer, &QTimer::timeout, this, &CFV::checkIndex);
    connect(imageGrid(), &QTableWidget::cellDoubleClicked, this, [this](int row, int) { onImageDoubleClicked(row); });
    connect(imageGrid(), &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { popUpMenu(imageGrid(), m_imageMenu, globalPos); });
    connect(textGrid(), &CGridCtrl::contextMenuRequested, this,
            [this](int, QPoint globalPos) { popUpMenu(textGrid(), m_textMenu, globalPos); });
    // Drops from the file manager on either grid; their own drag and drop stays off.
    for (CGridCtrl *grid : {imageGrid(), textGrid()}) {
        // In an item view the drag events go to the viewport, not to the grid itself, so both the
        // permission and the filter are set there. eventFilter() compares against the same two
        // viewports.
        grid->viewport()->setAcceptDrops(true);
        grid->viewport()->installEventFilter(this);
    }
    updateButtons();
    updateStatus();
}

CFV::~CFV()
{
    stopWork();
}

// The timer stops first, so that no tick hands new work to helpers that are ending. The
// thumbnailer serves no request made after its stop(), so this is for the end of the window and
// not for a pause. It runs twice when a window is closed and then destroyed. The two waits follow
// one another, each with its own StopWaitMs.
void CFV::stopWork()
{
    m_timer->stop();
    if (m_marks)
        m_marks->stop();
    thumbnailer()->stop(StopWaitMs);
    m_texts->stop(StopWaitMs);
}

void CFV::closeEvent(QCloseEvent *event)
{
    stopWork();
    event->accept();
}

// Returning true keeps the event from the grid; returning false, or what the base class answers,
// lets it go on. Drag enter and drag move have to be accepted as well as the drop, or the drop
// would never be offered.
bool CFV::eventFilter(QObject *watched, QEvent *event)
{
    const bool onGrid = watched == imageGrid()->viewport() || watched == textGrid()->viewport();
    if (!onGrid || (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove
                    && event->type() != QEvent::Drop))
        return QWidget::eventFilter(watched, event);
    // The cast holds for all three event types, because Qt derives the enter and move events from
    // QDropEvent.
    auto *drop = static_cast<QDropEvent *>(event);
    const QStringList paths = DroppedFiles::localPaths(drop->mimeData());
    // A drag without local files, such as selected text, is left to the grid.
    if (paths.isEmpty())
        return false;
    // Copied, never moved: the file manager keeps its file.
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    // paths is captured by value, because the event and its data are gone when the queued call
    // runs. With this object as its context, the call is discarded if the window is destroyed
    // first.
    if (event->type() == QEvent::Drop) {
        // After the drop has returned: the copying and its messages are not the drop's.
        QMetaObject::invokeMethod(this, [this, paths] { copyDropped(paths); }, Qt::QueuedConnection);
    }
    return true;
}

// Success and problems do not exclude each other: of five files four may be copied, and then both
// the status message and the box appear. The index is read at once, so that new files show without
// waiting for the next tick and before the box blocks.
void CFV::copyDropped(const QStringList &paths)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const BasketDrop::Result result = BasketDrop::copyIn(m_doc.m_strBasketFolder, m_doc.m_strBasketIndex, paths);
    QApplication::restoreOverrideCursor();
    if (!result.copied.isEmpty()) {
        m_statusBar->showMessage(QStringLiteral("نسخت %1 من الملفات الى السلة").arg(result.copied.size()),
                                 StatusMessageMs);
        checkIndex();
    }
    if (!result.problems.isEmpty())
        showMessage(result.problems);
}

void CFV::buildButtons()
{
    // Name and accessible text are separate because the caption can be just an arrow; the
    // accessible text also serves as the tooltip.
    const auto makeButton = [this](const char *name, const QString &text, const QString &accessible,
                                   void (CFV::*slot)()) {
        // Captions with arrows, isolated left to right: in a right-to-left line the arrows
        // would otherwise move to the other end and turn round.
        auto *button = new QPushButton(leftToRight(text), this);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(accessible);
        button->setToolTip(accessible);
        connect(button, &QPushButton::clicked, this, slot);
        return button;
    };
    // The template's captions in Arabic, their arrows as they were; the accessible names say
    // what they do.
    m_newestButton = makeButton("button1036", BasketLiveUpdate::newestCaption(), QStringLiteral("أحدث الملفات"), &CFV::showNewest);
    m_oldestButton = makeButton("button1035", QStringLiteral("الأقدم >>"), QStringLiteral("أقدم الملفات"), &CFV::showOldest);
    m_olderButton = makeButton("button1033", QStringLiteral(">"), QStringLiteral("الصفحة الأقدم"), &CFV::showOlder);
    m_newerButton = makeButton("button1034", QStringLiteral("<"), QStringLiteral("الصفحة الأحدث"), &CFV::showNewer);
    m_strip = new QWidget(this);
    m_strip->setMinimumHeight(30);
    auto *strip = new QHBoxLayout(m_strip);
    strip->setContentsMargins(4, 2, 4, 2);
    for (QPushButton *button : {m_newestButton, m_oldestButton, m_olderButton, m_newerButton})
        strip->addWidget(button);
    strip->addStretch();
}

// The print command is enabled or disabled once, here. printPreview() and printSelected() ask for
// the permission again when they run.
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

    // The ticket is read while the menu hides and used later. If ticket 1 is waiting to be dropped
    // and a second menu opens with ticket 2, the late drop still names 1 and leaves the second
    // menu's choice alone.
    for (QMenu *menu : {m_imageMenu, m_textMenu}) {
        // The chosen command is triggered right after its menu hides; the rows chosen at the
        // opening are dropped afterwards, unless another menu has been opened meanwhile.
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QMetaObject::invokeMethod(
                this, [this, ticket = m_menuChoice.lastTicket()] { m_menuChoice.drop(ticket); },
                Qt::QueuedConnection);
        });
    }
}

void CFV::popUpMenu(CGridCtrl *grid, QMenu *menu, QPoint globalPos)
{
    // While the menu is open the live update goes on adding rows at the top and removing
    // them from the bottom, so the command acts on the rows chosen now, not on those that
    // happen to be selected when it is chosen.
    m_menuChoice.opened(m_grids->choiceNow(grid));
    // popup() returns at once, before a command is chosen, so the choice has to be kept in
    // m_menuChoice and not in a local variable.
    menu->popup(globalPos);
}

// Gives a command the rows kept at the opening of this grid's menu and takes them out, so that a
// second command does not get them again. When nothing is kept for the grid, as when a slot is
// called without its menu, the present selection counts.
BasketChoice CFV::takeChoice(const CGridCtrl *grid)
{
    if (std::optional<BasketChoice> choice = m_menuChoice.take(grid->gridId()))
        return *std::move(choice);
    return m_grids->choiceNow(grid);
}

// The dialog may be null; the archive commands test for it before they hand anything over.
void CFV::setCardDialog(CCardDlg *dialog)
{
    m_cardDlg = dialog;
}

void CFV::setDesktopOpener(std::unique_ptr<DesktopOpener> opener)
{
    m_desktopOpener = std::move(opener);
}

// The first page is put up before the timer starts, so the first tick comes a whole interval after
// the opening.
void CFV::start()
{
    apply(m_live.open());
    m_timer->start();
}

// Runs on each tick and after a drop that copied files. No value from tick() is not the same as an
// empty change: without a value only the status is refreshed, while an empty change still goes
// through apply() and gives the owed thumbnails and the texts another try.
void CFV::checkIndex()
{
    const std::optional<BasketLiveUpdate::Change> change = m_live.tick();
    if (!change) {
        updateStatus();
        return;
    }
    apply(change);
    m_imageRows->retryOwed();
    m_texts->check();
}

// Asks about the paths on show after each apply(); the answer comes back to showArchived().
void CFV::lookForArchived()
{
    if (m_marks)
        m_marks->look(m_grids->imagePaths());
}

// Three cases: a row that was asked about and found gets its card text, one asked about but not
// found is cleared, and one not asked about is left alone. With A and B asked and only B found, A
// is emptied, B is marked, and a row C added since the question keeps what it shows.
void CFV::showArchived(const QStringList &asked, const BasketArchivedMarks::Found &archived)
{
    const QSet<QString> looked(asked.cbegin(), asked.cend());
    // Kept for archiveImages(), which falls back on these marks when the database does not answer
    // at once.
    m_archived = archived;
    for (int row = 0; row < imageGrid()->rowCount(); ++row) {
        const QString path = m_grids->entryAt(imageGrid(), row).path;
        if (path.isEmpty() || !looked.contains(path))
            continue;
        const auto found = archived.constFind(path);
        m_grids->showArchived(row, found == archived.cend() ? QString() : ArchivedSources::cardsText(*found));
    }
}

void CFV::showNewest()
{
    apply(m_live.showNewest());
}

void CFV::showOldest()
{
    apply(m_live.showOldest());
}

void CFV::showOlder()
{
    apply(m_live.showOlder());
}

void CFV::showNewer()
{
    apply(m_live.showNewer());
}

// Puts a change into the grid in a fixed order: clear when the page is replaced, add the new rows,
// then remove from the bottom. Buttons, status and marks are refreshed even when there is no
// change to show.
void CFV::apply(const std::optional<BasketLiveUpdate::Change> &change)
{
    const bool image = isImageBasket();
    if (change && change->replaced) {
        if (image) {
            m_imageRows->clear();
        } else {
            textGrid()->setRowCount(0);
            m_texts->clear();
        }
    }
    if (change && !change->isEmpty()) {
        // New rows are laid out top down; a tick's records go to the top of the image grid
        // (the newest ends at the top) and to the bottom of the text grid (in file order).
        for (const BasketEntry &entry : change->entries) {
            if (image)
                m_imageRows->addRow(change->replaced ? imageGrid()->rowCount() : 0, entry);
            else
                addTextRow(textGrid()->rowCount(), entry);
        }
        // Removing after adding drops the oldest pictures, which are at the bottom by then: rows
        // 3, 2, 1 with a new record 4 and one removal end as 4, 3, 2.
        m_imageRows->removeFromBottom(change->removedFromBottom);
        if (image)
            m_imageRows->trim();
    }
    updateButtons();
    updateStatus();
    lookForArchived();
}

// A refused entry keeps its row but is never read. For the others add() comes before showText(),
// which asks m_texts for this position; the row shows what is known now and is filled in again
// when m_texts signals a change.
void CFV::addTextRow(int row, const BasketEntry &entry)
{
    m_grids->addTextRow(row, entry);
    if (entry.isRefused())
        return;
    m_texts->add(entry);
    showText(entry.position);
}

// The position in the index names the record, while its row may have moved since the text was
// asked for. A negative row means the record is no longer on show, and its text is dropped.
void CFV::showText(qsizetype position)
{
    const int row = m_grids->rowOf(textGrid(), position);
    if (row >= 0)
        m_grids->showText(row, m_texts->shown(position));
}

// The entry was read earlier, so its file is checked again just before it is opened; a non-empty
// answer is the reason not to. The annotation beside the picture is passed on as the title.
void CFV::onImageDoubleClicked(int row)
{
    const BasketEntry entry = m_grids->entryAt(imageGrid(), row);
    if (entry.isRefused()) {
        showMessage(entry.refusalText());
        return;
    }
    if (const QString changed = ContainedFile::recheck(entry.path); !changed.isEmpty()) {
        showMessage(changed);
        return;
    }
    if (BasketReader::isViewerPicture(entry.path))
        emit fileInfoRequested(entry.path, imageGrid()->cellText(row, AnnotationColumn));
    else
        openWithDesktop(entry.path);
}

void CFV::updateButtons()
{
    m_olderButton->setEnabled(m_live.pager().canShowOlder());
    m_newerButton->setEnabled(m_live.pager().canShowNewer());
}

QString CFV::statusText() const
{
    return m_statusLabel->text();
}

void CFV::updateStatus()
{
    m_statusLabel->setText(m_live.statusText());
}

void CFV::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

bool CFV::confirm(const QString &question)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), question, QMessageBox::Yes | QMessageBox::No, this);
    // With No as the default, pressing Enter does not agree to anything.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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

// Message and path are tested apart, so a target that carries both has its message shown and the
// command still goes on. Without a path the caller does nothing further.
std::optional<QString> CFV::fileOf(const BasketChoice &choice)
{
    const BasketCommands::Target target = BasketCommands::fileOf(choice);
    if (!target.message.isEmpty())
        showMessage(target.message);
    if (target.path.isEmpty())
        return std::nullopt;
    return target.path;
}

// accepted may be true only when m_cardDlg is set, since it is then used without a test. After a
// refusal the status bar gets the first line only: for a text of two lines, section() returns what
// stands before the line break.
void CFV::handedToCard(bool accepted, const QString &done)
{
    if (accepted) {
        m_cardDlg->show();
        m_cardDlg->raise();
        if (!done.isEmpty())
            m_statusBar->showMessage(done, StatusMessageMs);
        return;
    }
    const QString refusal = m_cardDlg ? m_cardDlg->handOverRefusal() : CCardDlg::BusyMessage;
    // Its first line: what the box below says in full.
    m_statusBar->showMessage(refusal.section(QLatin1Char('\n'), 0, 0), StatusMessageMs);
    // The card dialog repeats a refusal for a card being stored in a box once its store has
    // ended; any other refusal is said here, where the files stay, and the card is brought
    // up for its "تعديل" or "جديد".
    if (refusal != CCardDlg::BusyMessage && m_cardDlg) {
        showMessage(refusal);
        m_cardDlg->show();
        m_cardDlg->raise();
    }
}

// Hands the chosen pictures to the card, first asking about those already archived. Files that
// could not be prepared are reported at the end, after the others have gone.
void CFV::archiveImages()
{
    BasketCommands::Attachments handed =
        BasketCommands::attachments(takeChoice(imageGrid()).chosen(), m_imageRows->made());
    if (!handed.rows.isEmpty() && m_cardDlg && m_marks) {
        // Asked now; when the database cannot answer at once, the marks on show say it.
        const QStringList paths = BasketCommands::pathsOf(handed.rows);
        BasketArchivedMarks::Found archived;
        if (const std::optional<BasketArchivedMarks::Found> now = m_marks->lookNow(paths)) {
            archived = *now;
        } else {
            // Only marks for the chosen paths are copied, so that the question is not about other
            // pictures on the page.
            for (const QString &path : paths) {
                if (m_archived.contains(path))
                    archived.insert(path, m_archived.value(path));
            }
        }
        const QString question = BasketCommands::archiveAgainQuestion(handed.rows, archived);
        // No leaves out just the files already archived: of five with two archived, three are
        // still handed over. If all were archived, the list is empty and the card is not called.
        if (!question.isEmpty() && !confirm(question)) {
            // The joined folder and name have to match the path used as the key, so sourceFolder
            // must end with its separator. A mismatch would leave the file in the list in spite of
            // the No.
            handed.rows.removeIf([&archived](const AttachmentRow &row) {
                return archived.contains(row.sourceFolder + row.name);
            });
        }
    }
    if (!handed.rows.isEmpty() && m_cardDlg)
        handedToCard(m_cardDlg->appendAttachments(handed.rows),
                     QStringLiteral("سلمت %1 من الملفات لبطاقة الوثيقة").arg(handed.rows.size()));
    if (!handed.problems.isEmpty())
        showMessage(handed.problems);
}

// The file goes to a connected viewer whatever its type. Without a listener the signal would be
// lost, so the desktop opens the file instead.
void CFV::viewImage()
{
    const std::optional<QString> path = fileOf(takeChoice(imageGrid()));
    if (!path)
        return;
    if (isSignalConnected(QMetaMethod::fromSignal(&CFV::imageViewRequested)))
        emit imageViewRequested(*path);
    else
        openWithDesktop(*path);
}

void CFV::transferImage()
{
    if (const std::optional<QString> path = fileOf(takeChoice(imageGrid())))
        runTransfer({*path});
}

void CFV::archiveTexts()
{
    const BasketCommands::Texts handed =
        BasketCommands::texts(takeChoice(textGrid()).chosen(), *m_texts, m_doc.m_strBasketTitle);
    // The empty text means that no message appears in the status bar when the card accepts the
    // texts.
    if (!handed.rows.isEmpty() && m_cardDlg)
        handedToCard(m_cardDlg->appendTexts(handed.rows), {});
    if (!handed.problems.isEmpty())
        showMessage(handed.problems);
}

void CFV::editText()
{
    if (const QString problem = BasketCommands::editText(takeChoice(textGrid()), *m_texts, m_appDir);
        !problem.isEmpty())
        showMessage(problem);
}

void CFV::transferText()
{
    if (const std::optional<QString> path = fileOf(takeChoice(textGrid())))
        runTransfer({*path});
}

bool CFV::canPrint() const
{
    return m_currentUser.isGranted(Permission::Print);
}

// Reads the selection at the moment of the call. The print command does not come this way; it
// passes on the list fixed when its menu opened.
QStringList CFV::printPaths() const
{
    return BasketCommands::printPaths(m_grids->selectedEntries(imageGrid()));
}

QString CFV::printTo(QPrinter *printer)
{
    return printTo(printer, printPaths());
}

// Returns the problems followed by the note on a cancelled print; both are empty when all went
// well, and the caller then shows no box. Pictures are drawn with this basket's own page drawing,
// and m_spoolerProgram is passed along for the other files.
QString CFV::printTo(QPrinter *printer, const QStringList &paths)
{
    CProgressDlg progress(ReportPrinting::PrintCaption, this);
    const QString problems = ReportPrinting::printFiles(*printer, printer->printerName(), printer->docName(), paths,
                                                        m_spoolerProgram, &BasketPrinting::drawPages, &progress);
    return problems + PrintTarget::cancelledFile(*printer, progress.isCancelled());
}

// Runs when the preview asks to print, which can be long after the menu command, so the permission
// is tested again and the paths come as an argument instead of from the selection.
void CFV::printSelected(const QStringList &paths)
{
    if (!canPrint())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QGuiApplication::applicationDisplayName());
    if (PrintTarget::choose(&printer, this, QAbstractPrintDialog::PrintShowPageSize) == PrintTarget::Choice::Cancelled)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString problems = printTo(&printer, paths);
    QApplication::restoreOverrideCursor();
    if (!problems.isEmpty())
        showMessage(problems);
}

// The print command only opens the preview; printing starts when the user asks for it there.
void CFV::printPreview()
{
    if (!canPrint())
        return;
    openPrintPreview(BasketCommands::previewPaths(takeChoice(imageGrid()).selected));
}

void CFV::openPrintPreview(const QStringList &files)
{
    // This has to be found out before open(), after which there is a preview in either case. A
    // second connection to the same preview would print twice for one request.
    const bool alreadyOpen = CViewPrintPreview::previewOf(this) != nullptr;
    // The preview shows the pictures' pages; other files reach the printer when the user
    // prints. Both are the files chosen now, whatever rows the live update shows by then.
    CViewPrintPreview *preview = CViewPrintPreview::open(this, window(), windowTitle(), [files](QPrinter *printer) {
        // The file list is captured by value, so the drawing does not depend on the caller's list
        // still existing. The painter ends the output on this printer when it goes out of scope.
        QPainter painter(printer);
        BasketPrinting::drawPages(painter, *printer, ReportPrinting::plan(files).pictures);
    });
    if (!alreadyOpen)
        connect(preview, &CViewPrintPreview::printRequested, this, [this, files] { printSelected(files); });
}
