#include "CMainFrame.h"

#include "CCardDlg.h"
#include "CClassDlg.h"
#include "CClassPickerDlg.h"
#include "CFileInfoDlg.h"
#include "CLoginDlg.h"
#include "CWorkspaceBar.h"
#include "CardTypes.h"
#include "CommandIds.h"
#include "FrameActions.h"
#include "FrameBars.h"
#include "FrameDialogs.h"
#include "FrameWindowState.h"
#include "LoginUser.h"
#include "Profile.h"
#include "ReceivedFolders.h"
#include "ScannerCommands.h"
#include "TextOnlyButtonsStyle.h"
#include "ViewerCommands.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QStyleFactory>
#include <QTimer>

// Builds no widgets. That waits for create(), which can still stop at the login and report it.
CMainFrame::CMainFrame(const QString &appDir, const QString &dataDir, Profile &profile,
                       LoginUser &currentUser, QWidget *parent)
    : QMainWindow(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_profile(profile)
    , m_currentUser(currentUser)
{
    setObjectName(QStringLiteral("mainFrame128"));
}

CMainFrame::~CMainFrame()
{
    // Children are destroyed after this body; their focus changes must not reach a frame
    // that is half gone.
    disconnect(qApp, &QApplication::focusChanged, this, &CMainFrame::refreshCommandStates);
    // Nor may the report tabs, which a frame destroyed while shown hides (and so deactivates)
    // after the command table is gone.
    if (m_mdiArea)
        disconnect(m_mdiArea, nullptr, this, nullptr);
    // The class picker and the file-information window are shown as windows of the frame
    // (the picker of the card's) but belong to whoever handed them in: they are let go before
    // the children are deleted.
    for (QWidget *lent : {static_cast<QWidget *>(m_classPicker), static_cast<QWidget *>(m_fileInfoDlg)}) {
        if (lent) {
            lent->hide();
            lent->setParent(nullptr, lent->windowFlags());
        }
    }
    // The scanner first: it stops a running scan, whose pages go to the viewer.
    delete m_scanner;
    m_scanner = nullptr;
    // Nor the image viewer, which would write to status panes that are already gone.
    delete m_viewer;
    m_viewer = nullptr;
}

void CMainFrame::setClassPicker(CClassPickerDlg *picker)
{
    m_classPicker = picker;
}

void CMainFrame::setFileInfoDialog(CFileInfoDlg *dialog)
{
    m_fileInfoDlg = dialog;
}

bool CMainFrame::create()
{
    m_loginDlg = new CLoginDlg(m_appDir, m_dataDir, this);
    // The frame is not on the screen yet (or, when the user changes, no longer): the login
    // stands in the middle of the screen instead of over a window that is not there, wide
    // enough for the window manager to show its whole title.
    m_loginDlg->adjustSize();
    const QFontMetrics metrics = m_loginDlg->fontMetrics();
    const int title = metrics.horizontalAdvance(m_loginDlg->windowTitle() + QStringLiteral(" — ")
                                                + QGuiApplication::applicationDisplayName());
    m_loginDlg->resize(qMax(m_loginDlg->width(), title * 3 / 2 + 8 * metrics.height()), m_loginDlg->height());
    if (const QScreen *screen = QGuiApplication::screenAt(QCursor::pos()) ? QGuiApplication::screenAt(QCursor::pos())
                                                                           : QGuiApplication::primaryScreen())
        m_loginDlg->move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, m_loginDlg->size(),
                                             screen->availableGeometry())
                             .topLeft());
    if (m_loginDlg->exec() != QDialog::Accepted)
        return false;
    m_currentUser = m_loginDlg->user();

    createMdiArea();
    m_actions = new FrameActions(m_commands, this);
    registerCommands();
    createFrameDialogs();
    createImageViewer();
    createDocumentWindows();
    connect(m_dialogs, &FrameDialogs::reportRequested, m_documents, &DocumentWindows::openReport);

    setMenuStyle(QStringLiteral("Fusion")); // the XP-like look is the default
    createWorkspaceBar();
    m_bars = new FrameBars(this, *m_actions);
    m_bars->createMenus(m_viewer);
    m_bars->createToolbars();
    m_bars->createStatusBar(m_currentUser.name);
    makeMissingReceivedFolders();

    m_windowState = new FrameWindowState(this, m_profile);
    m_windowState->restore(m_workspaceBar);
    // The bar stays hidden until the window is up; showAtStart() brings the stored state back.
    m_workspaceBar->hide();

    setWindowTitle(QStringLiteral("Marqelo"));

    m_dialogs->createDialogs();
    connect(m_dialogs->classDialog(), &CClassDlg::archiveTreeRefreshRequested, m_workspaceBar,
            &CWorkspaceBar::refreshArchiveTree);
    createScanner();
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::refreshCommandStates);
    refreshCommandStates();
    return true;
}

// Users added before the users dialog made their received-files folders have none, and
// transfers to them fail: an administrator's login makes what is missing and says so.
void CMainFrame::makeMissingReceivedFolders()
{
    if (!m_currentUser.isGranted(Permission::Users))
        return;
    const QString made = ReceivedFolders::summaryText(ReceivedFolders(m_dataDir).ensureAll());
    if (!made.isEmpty())
        statusBar()->showMessage(made);
}

void CMainFrame::createMdiArea()
{
    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setAccessibleName(QStringLiteral("مساحة المستندات"));
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::refreshCommandStates);
}

// The frame's own commands: its look, full screen, the workspace bar and leaving.
void CMainFrame::registerCommands()
{
    m_commands.add({CommandId::MenuStyleDefault, QStringLiteral("عادي"), {},
                    [this] { setMenuStyle(QStringLiteral("Windows")); }, {},
                    [this] { return m_menuStyle == QStringLiteral("Windows"); }});
    m_commands.add({CommandId::MenuStyleXP, QStringLiteral("XP"), {},
                    [this] { setMenuStyle(QStringLiteral("Fusion")); }, {},
                    [this] { return m_menuStyle == QStringLiteral("Fusion"); }});
    m_commands.add({CommandId::FullScreen, QStringLiteral("ملء الشاشة"), {}, [this] { toggleFullScreen(); }, {},
                    [this] { return isFullScreenOn(); }});
    m_commands.add({CommandId::Exit, QStringLiteral("خروج"), {}, [this] { close(); }, {}});
    m_commands.add({CommandId::WorkspaceBar, QStringLiteral("مساحة العمل"), QStringLiteral("مساحة العمل"),
                    [this] { m_workspaceBar->setVisible(m_workspaceBar->isHidden()); }, {}});
}

void CMainFrame::createFrameDialogs()
{
    FrameDialogs::Services dialogs;
    dialogs.frame = this;
    dialogs.commands = &m_commands;
    dialogs.actions = m_actions;
    dialogs.appDir = m_appDir;
    dialogs.dataDir = m_dataDir;
    dialogs.serverDir = m_serverDir;
    dialogs.currentUser = &m_currentUser;
    dialogs.profile = &m_profile;
    dialogs.classPicker = m_classPicker;
    m_dialogs = new FrameDialogs(std::move(dialogs), this);
    m_dialogs->registerCommands();
}

void CMainFrame::createDocumentWindows()
{
    DocumentWindows::Services documents;
    documents.frame = this;
    documents.mdiArea = m_mdiArea;
    documents.commands = &m_commands;
    documents.actions = m_actions;
    documents.appDir = m_appDir;
    documents.dataDir = m_dataDir;
    documents.serverDir = m_serverDir;
    documents.currentUser = &m_currentUser;
    documents.cardDialog = [this] { return m_dialogs->cardDialog(); };
    documents.fileInfoDialog = m_fileInfoDlg;
    documents.viewer = m_viewer;
    documents.browserWindows = m_browserWindows;
    m_documents = new DocumentWindows(std::move(documents), this);
    m_documents->registerCommands();
}

void CMainFrame::createImageViewer()
{
    ViewerCommands::Services services;
    services.frame = this;
    services.mdiArea = m_mdiArea;
    services.commands = &m_commands;
    services.showPane = [this](int pane, const QString &text) {
        if (m_bars) // made after the viewer
            m_bars->setPaneText(pane, text);
    };
    services.showMessage = [this](const QString &text) { statusBar()->showMessage(text); };
    services.action = [this](int id) { return m_actions->action(id); };
    services.refresh = [this] { refreshCommandStates(); };
    services.canPrint = [this] { return m_currentUser.isGranted(Permission::Print); };
    services.handOver = [this](const QString &folder, const QString &name, qint64 size) {
        AttachmentRow row;
        row.sourceFolder = folder;
        row.name = name;
        row.size = size;
        row.withIcon = true; // image 3 in column 0
        CCardDlg *card = m_dialogs->cardDialog();
        if (!card)
            return QStringLiteral("بطاقة الوثيقة غير متاحة الآن");
        return card->appendAttachments({row}) ? QString() : card->handOverRefusal();
    };
    services.leaveFullScreen = [this] {
        if (isFullScreenOn())
            toggleFullScreen();
    };
    services.textTool = m_textTool;
    services.jpegQuality = m_jpegQuality;
    m_viewer = new ViewerCommands(std::move(services), this);
    m_viewer->registerCommands();
}

void CMainFrame::createWorkspaceBar()
{
    m_workspaceBar = new CWorkspaceBar(m_dataDir, m_currentUser, this);
    m_workspaceBar->setObjectName(QStringLiteral("workspaceBar"));
    addDockWidget(Qt::RightDockWidgetArea, m_workspaceBar);
    // Hidden until the main window is shown; start-up then runs the toggle command.
    m_workspaceBar->hide();
    connect(m_workspaceBar, &CWorkspaceBar::reportRequested, m_documents, &DocumentWindows::openReport);
    connect(m_workspaceBar, &CWorkspaceBar::memoOpenRequested, m_dialogs, &FrameDialogs::openMemo);
    // Baskets open as basket windows, received files and picked folders as folder sheets.
    connect(m_workspaceBar, &CWorkspaceBar::sourceOpenRequested, m_documents, &DocumentWindows::openSource);
    connect(m_workspaceBar, &CWorkspaceBar::folderViewRequested, m_documents, &DocumentWindows::openFolderView);
}

void CMainFrame::createScanner()
{
    ScannerCommands::Services services;
    services.frame = this;
    services.commands = &m_commands;
    services.viewer = m_viewer;
    services.profile = &m_profile;
    services.refresh = [this] { refreshCommandStates(); };
    m_scanner = new ScannerCommands(SaneCalls::load(), std::move(services), this);
    m_scanner->registerCommands();
    // The bars were built before the scanner; its commands take their places in them now.
    m_bars->addScannerCommands();
    connect(m_dialogs->cardDialog(), &CCardDlg::scannerRequested, this, [this] {
        m_commands.invoke(ScannerCommands::Acquire);
        refreshCommandStates();
    });
}

// For a style name the factory does not know, create() gives null and both the old style and
// m_menuStyle stay. The name is changed only together with the style, so the check mark in the
// menu matches what is drawn.
void CMainFrame::setMenuStyle(const QString &styleName)
{
    // A process-wide switch for this run only; it is not stored.
    if (QStyle *style = QStyleFactory::create(styleName)) {
        QApplication::setStyle(new TextOnlyButtonsStyle(style));
        m_menuStyle = styleName;
    }
}

void CMainFrame::toggleFullScreen()
{
    const bool on = m_windowState->toggleFullScreen(m_mdiArea);
    // Off: toolbars and status bar come back whatever their state was before.
    m_bars->setBarsVisible(!on);
}

void CMainFrame::showAtStart(bool maximized)
{
    m_windowState->showAtStart(maximized, m_workspaceBar);
    activateWindow();
    setFocus();
    // A copy list left by an earlier run is handed over once the window is up to carry a
    // message about it.
    QTimer::singleShot(0, m_dialogs, &FrameDialogs::handOverLeftCopies);
}

bool CMainFrame::prepareToClose()
{
    // Pictures with unsaved work are saved or let go first; cancelling keeps the program
    // running with everything as it was.
    if (m_viewer && !m_viewer->confirmClosingAll())
        return false;
    // The application's settings and the frame's placement and layout, saved in one go.
    m_profile.holdWrites();
    Q_EMIT closing();
    if (m_windowState)
        m_windowState->store();
    m_profile.releaseWrites();
    // The frame's own windows go with it (those lent to it, the picker and the
    // file-information window, included): none stays on the screen of a program that ended.
    for (QWidget *window : findChildren<QWidget *>()) {
        if (window->isWindow() && window->isVisible())
            window->hide();
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    if (!prepareToClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

CFReport *CMainFrame::openReport(const ReportRequest &request)
{
    return m_documents ? m_documents->openReport(request) : nullptr;
}

CFV *CMainFrame::openBasket(const SourceOpenRequest &request)
{
    return m_documents ? m_documents->openBasket(request) : nullptr;
}

CFT *CMainFrame::openFolderSheet(const CFVDoc &doc)
{
    return m_documents ? m_documents->openFolderSheet(doc) : nullptr;
}

QWidget *CMainFrame::openBrowser(const QString &address)
{
    return m_documents ? m_documents->openBrowser(address) : nullptr;
}

CDemoView *CMainFrame::openImageDocument(const QString &path)
{
    return m_documents ? m_documents->openImageDocument(path) : nullptr;
}

CClassDlg *CMainFrame::classDialog() const
{
    return m_dialogs ? m_dialogs->classDialog() : nullptr;
}

CCardDlg *CMainFrame::cardDialog() const
{
    return m_dialogs ? m_dialogs->cardDialog() : nullptr;
}

QAction *CMainFrame::commandAction(int id) const
{
    return m_actions ? m_actions->existing(id) : nullptr;
}

QString CMainFrame::statusPaneText(int pane) const
{
    return m_bars ? m_bars->paneText(pane) : QString();
}

bool CMainFrame::isFullScreenOn() const
{
    return m_windowState && m_windowState->isFullScreen();
}

void CMainFrame::setOcrStatus(const QString &text)
{
    if (m_bars)
        m_bars->setOcrStatus(text);
}

void CMainFrame::refreshCommandStates()
{
    if (m_actions)
        m_actions->refresh();
}
