#include "CMainFrame.h"

#include "BrowserAddress.h"
#include "CArchiveSearchDlg.h"
#include "CCardDlg.h"
#include "CClassDlg.h"
#include "CFReport.h"
#include "CFT.h"
#include "CFV.h"
#include "CFVDoc.h"
#include "FolderSheet.h"
#include "CFileInfoDlg.h"
#include "CFindInComputerDlg.h"
#include "CardFilesGrid.h"
#include "CardTextsGrid.h"
#include "CGridCtrl.h"
#include "CLoginDlg.h"
#include "CMemoDlg.h"
#include "CWorkspaceBar.h"
#include "ScannerCommands.h"
#include "FilePicker.h"
#include "ReportRequest.h"
#include "CUsersDlg.h"
#include "CWorkflowDlg.h"
#include "WorkspaceSources.h"
#include "CommandIds.h"
#include "CDemoView.h"
#include "CardTypes.h"
#include "ViewerCommands.h"
#include "TextOnlyButtonsStyle.h"
#include "LoginUser.h"
#include "Profile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStyleFactory>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

#include <memory>

namespace {

// Buttons of the archive toolbar in their fixed order; 0 is a separator. Commands that no
// owner has registered yet are left out.
constexpr int kArchiveToolbar[] = {CommandId::Settings, 0, 32934, 32935, 32936, 32920, 32921,
                                   32933, 32948, CommandId::TextEditor, 32954, 32962};

QIcon iconFor(int id)
{
    QStyle *style = QApplication::style();
    switch (id) {
    case CommandId::Settings:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case CommandId::Classification:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case CommandId::Users:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case CommandId::Search:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case CommandId::TextEditor:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case CommandId::WorkspaceBar:
        return style->standardIcon(QStyle::SP_FileDialogListView);
    case CommandId::ReceivedFiles:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case CommandId::OpenWebPage:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case CommandId::SavePageToCard:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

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
    // The scanner first: it stops a running scan, whose pages go to the viewer.
    delete m_scanner;
    m_scanner = nullptr;
    // Nor the image viewer, which would write to status panes that are already gone.
    delete m_viewer;
    m_viewer = nullptr;
}

bool CMainFrame::create()
{
    m_loginDlg = new CLoginDlg(m_appDir, m_dataDir, this);
    if (m_loginDlg->exec() != QDialog::Accepted)
        return false;
    m_currentUser = m_loginDlg->user();

    m_mdiArea = new QMdiArea(this);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_mdiArea->setViewMode(QMdiArea::TabbedView);
    m_mdiArea->setTabsClosable(true);
    m_mdiArea->setTabsMovable(true);
    m_mdiArea->setDocumentMode(true);
    m_mdiArea->setAccessibleName(QStringLiteral("مساحة المستندات"));
    setCentralWidget(m_mdiArea);
    connect(m_mdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::refreshCommandStates);

    registerCommands();
    createImageViewer();
    setMenuStyle(QStringLiteral("Fusion")); // the XP-like look is the default
    createWorkspaceBar();
    wireFolderSheets();
    createMenus();
    createToolbars();
    createStatusBar();

    if (const auto rect = m_profile.readPlacement()) {
        setGeometry(*rect);
        m_placementStored = true;
    } else {
        placeByDefault();
    }
    const QByteArray layout = m_profile.readFrameLayout();
    if (!layout.isEmpty() && restoreState(layout))
        m_bWorkspaceBarStored = !m_workspaceBar->isHidden();
    // The bar stays hidden until the window is up; showAtStart() brings the stored state back.
    m_workspaceBar->hide();

    setWindowTitle(QStringLiteral("Marqelo"));

    // Long-lived modeless dialog, created hidden and only shown and hidden afterwards.
    m_classDlg = new CClassDlg(m_dataDir, m_currentUser, this);
    m_classDlg->hide();
    connect(m_classDlg, &CClassDlg::archiveTreeRefreshRequested, m_workspaceBar,
            &CWorkspaceBar::refreshArchiveTree);
    createCardDialog();
    addFileFinder();
    createScanner();
    connect(qApp, &QApplication::focusChanged, this, &CMainFrame::refreshCommandStates);
    refreshCommandStates();
    return true;
}

void CMainFrame::createImageViewer()
{
    ViewerCommands::Services services;
    services.frame = this;
    services.mdiArea = m_mdiArea;
    services.commands = &m_commands;
    services.showPane = [this](int pane, const QString &text) {
        if (QLabel *label = m_statusPanes.value(pane - 1))
            label->setText(text);
    };
    services.showMessage = [this](const QString &text) { statusBar()->showMessage(text); };
    services.action = [this](int id) { return actionFor(id); };
    services.refresh = [this] { refreshCommandStates(); };
    services.canPrint = [this] { return m_currentUser.isGranted(Permission::Print); };
    services.handOver = [this](const QString &folder, const QString &name, qint64 size) {
        AttachmentRow row;
        row.sourceFolder = folder;
        row.name = name;
        row.size = size;
        row.withIcon = true; // image 3 in column 0
        return m_cardDlg && m_cardDlg->appendAttachments({row});
    };
    services.leaveFullScreen = [this] {
        if (m_bFullScreen)
            toggleFullScreen();
    };
    services.textTool = m_textTool;
    services.jpegQuality = m_jpegQuality;
    m_viewer = new ViewerCommands(std::move(services), this);
    m_viewer->registerCommands();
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
    if (auto *file = menuBar()->findChild<QMenu *>(QStringLiteral("menuFile"))) {
        QAction *exit = actionFor(CommandId::Exit);
        file->insertAction(exit, actionFor(ScannerCommands::SelectSource));
        file->insertAction(exit, actionFor(ScannerCommands::Acquire));
        file->insertSeparator(exit);
    }
    // Toolbar 128 holds Acquire after Print, before the next of its commands that is there.
    const QList<int> order = ViewerCommands::toolbarCommands();
    QAction *before = nullptr;
    for (qsizetype i = order.indexOf(ScannerCommands::Acquire) + 1; i > 0 && i < order.size() && !before; ++i) {
        QAction *next = actionFor(order.at(i));
        if (m_mainToolbar->actions().contains(next))
            before = next;
    }
    actionFor(ScannerCommands::Acquire)->setIcon(ScannerCommands::acquireIcon());
    m_mainToolbar->insertAction(before, actionFor(ScannerCommands::Acquire));
    if (QWidget *button = m_mainToolbar->widgetForAction(actionFor(ScannerCommands::Acquire)))
        button->setAccessibleName(actionFor(ScannerCommands::Acquire)->toolTip());
    connect(m_cardDlg, &CCardDlg::scannerRequested, this, [this] {
        m_commands.invoke(ScannerCommands::Acquire);
        refreshCommandStates();
    });
}

CDemoView *CMainFrame::openImageDocument(const QString &path)
{
    return m_viewer ? m_viewer->openImageDocument(path) : nullptr;
}

QString CMainFrame::statusPaneText(int pane) const
{
    const QLabel *label = m_statusPanes.value(pane - 1);
    return label ? label->text() : QString();
}

void CMainFrame::placeByDefault()
{
    // Nothing stored: most of the screen, centred, so the archive toolbar, the workspace bar
    // and a report fit side by side on an office screen.
    const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s) {
        resize(850, 650);
        return;
    }
    const QRect available = s->availableGeometry();
    QRect frame(QPoint(), available.size() * 0.9);
    frame.moveCenter(available.center());
    setGeometry(frame);
}

void CMainFrame::showAtStart(bool maximized)
{
    // Nothing stored: the whole screen, so that the toolbar, the workspace bar and a report
    // fit side by side; the placement set meanwhile is what "restore" goes back to.
    if (maximized || !m_placementStored)
        showMaximized();
    else
        show();
    m_workspaceBar->setVisible(m_bWorkspaceBarStored);
    activateWindow();
    setFocus();
    // A copy list that an earlier run wrote and never handed to the copy program (it stopped
    // in between) is handed over now, once the window is up to carry a message about it.
    QTimer::singleShot(0, this, [this] {
        if (const QString message = m_cardDlg->handOverLeftCopies(); !message.isEmpty())
            QMessageBox::warning(this, m_cardDlg->windowTitle(), message);
    });
}

void CMainFrame::registerCommands()
{
    m_commands.add({CommandId::Classification, QStringLiteral("التصنيفات"), QStringLiteral("التصنيفات"),
                    [this] {
                        m_classDlg->show();
                        m_classDlg->raise();
                        m_classDlg->activateWindow();
                    },
                    [this] { return m_currentUser.isGranted(Permission::Classes); }});
    m_commands.add({CommandId::Users, QStringLiteral("المستخدمين"), QStringLiteral("المستخدمين"),
                    [this] {
                        CUsersDlg dialog(m_dataDir, this);
                        dialog.exec();
                    },
                    [this] { return m_currentUser.isGranted(Permission::Users); }});
    m_commands.add({CommandId::Search, QStringLiteral("بحث"), QStringLiteral("البحث في الارشيف"),
                    [this] { showSearchDialog(); },
                    [this] { return m_currentUser.isGranted(Permission::Search); }});
    // The card dialog exists from the frame's creation on; its commands reach it through here.
    m_commands.add({CommandId::Card, QStringLiteral("بطاقة"), QStringLiteral("بطاقة الوثيقة"),
                    [this] {
                        m_cardDlg->show();
                        m_cardDlg->raise();
                        m_cardDlg->activateWindow();
                    },
                    {}});
    const auto editing = [this] { return m_cardDlg && m_cardDlg->isCardEditing(); };
    m_commands.add({CommandId::ViewAttachment, QStringLiteral("عرض"), {}, [this] { m_cardDlg->viewAttachment(); }, {}});
    m_commands.add({CommandId::DeleteAttachment, QStringLiteral("حذف"), {}, [this] { m_cardDlg->deleteAttachment(); }, editing});
    m_commands.add({CommandId::EnterText, QStringLiteral("ادخال النص"), {}, [this] { m_cardDlg->enterAttachmentText(); }, editing});
    m_commands.add({CommandId::ViewText, QStringLiteral("عرض"), {}, [this] { m_cardDlg->viewText(); }, {}});
    m_commands.add({CommandId::EditText, QStringLiteral("تحرير"), {}, [this] { m_cardDlg->editText(); }, {}});
    m_commands.add({CommandId::DeleteText, QStringLiteral("حذف"), {}, [this] { m_cardDlg->deleteText(); }, editing});
    m_commands.add({CommandId::MenuStyleDefault, QStringLiteral("عادي"), {},
                    [this] { setMenuStyle(QStringLiteral("Windows")); }, {},
                    [this] { return m_menuStyle == QStringLiteral("Windows"); }});
    m_commands.add({CommandId::MenuStyleXP, QStringLiteral("XP"), {},
                    [this] { setMenuStyle(QStringLiteral("Fusion")); }, {},
                    [this] { return m_menuStyle == QStringLiteral("Fusion"); }});
    m_commands.add({CommandId::FullScreen, QStringLiteral("ملء الشاشة"), {}, [this] { toggleFullScreen(); }, {},
                    [this] { return m_bFullScreen; }});
    m_commands.add({CommandId::PrintPreview, QStringLiteral("معاينة الطباعة"), {},
                    [this] {
                        if (CFReport *report = activeReport())
                            report->printPreview();
                    },
                    [this] {
                        const CFReport *report = activeReport();
                        return report && report->canPrint();
                    }});
    m_commands.add({CommandId::Exit, QStringLiteral("خروج"), {}, [this] { close(); }, {}});
    m_commands.add({CommandId::WorkspaceBar, QStringLiteral("مساحة العمل"), QStringLiteral("مساحة العمل"),
                    [this] { m_workspaceBar->setVisible(m_workspaceBar->isHidden()); }, {}});
    registerBrowserCommands();
    registerWorkflowCommand();
}

void CMainFrame::registerBrowserCommands()
{
    if (!m_browserWindows.create)
        return;
    m_commands.add({CommandId::OpenWebPage, QStringLiteral("صفحة ويب"), QStringLiteral("فتح صفحة ويب محفوظة"),
                    [this] {
                        std::unique_ptr<QFileDialog> dialog(FilePicker::create(this, QStringLiteral("فتح صفحة ويب")));
                        dialog->setFileMode(QFileDialog::ExistingFile);
                        dialog->setNameFilters({QStringLiteral("صفحة ويب (*.htm *.html)"),
                                                QStringLiteral("صفحة ويب (*.mhtml *.mht)"),
                                                QStringLiteral("كل الملفات (*)")});
                        if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
                            openBrowser(BrowserAddress::fromChosenPath(dialog->selectedFiles().constFirst()));
                    },
                    {}});
    m_commands.add({CommandId::SavePageToCard, QStringLiteral("حفظ الصفحة"), QStringLiteral("حفظ الصفحة في البطاقة"),
                    [this] {
                        if (QWidget *browser = activeBrowser())
                            m_browserWindows.savePage(browser);
                    },
                    [this] { return activeBrowser() != nullptr; }});
}

QWidget *CMainFrame::openBrowser(const QString &address)
{
    if (!m_browserWindows.create)
        return nullptr;
    QWidget *browser = m_browserWindows.create(address);
    if (!browser)
        return nullptr; // refused; the maker has said why
    browser->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *window = m_mdiArea->addSubWindow(browser);
    window->setProperty("browserWindow", true);
    // The address reads left to right, whole, inside the right-to-left frame.
    window->setWindowTitle(QChar(0x2066) + address + QChar(0x2069)); // LRI … PDI
    window->showMaximized();
    refreshCommandStates();
    return browser;
}

QWidget *CMainFrame::activeBrowser() const
{
    const QMdiSubWindow *window = m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr;
    return window && window->property("browserWindow").toBool() ? window->widget() : nullptr;
}

void CMainFrame::registerWorkflowCommand()
{
    // Open to every user: the rights ex1..ex8 decide inside the dialog what he sees and does.
    m_commands.add({CommandId::Workflow, QStringLiteral("الأعمال"), QStringLiteral("سجل أعمال المطبعة"),
                    [this] {
                        CWorkflowDlg dialog(m_dataDir,
                                            m_currentUser.storedName.isEmpty() ? m_currentUser.name
                                                                               : m_currentUser.storedName,
                                            this);
                        dialog.exec();
                    },
                    {}});
}

void CMainFrame::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&ملف"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(actionFor(CommandId::PrintPreview));
    file->addSeparator();
    QAction *exit = actionFor(CommandId::Exit);
    exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    file->addAction(exit);
    connect(file, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
    QMenu *view = menuBar()->addMenu(QStringLiteral("&عرض"));
    view->setObjectName(QStringLiteral("menuView"));
    QMenu *style = view->addMenu(QStringLiteral("نمط القوائم"));
    style->setObjectName(QStringLiteral("menuStyle"));
    style->addAction(actionFor(CommandId::MenuStyleDefault));
    style->addAction(actionFor(CommandId::MenuStyleXP));
    view->addAction(actionFor(CommandId::FullScreen));
    view->addAction(actionFor(CommandId::WorkspaceBar));
    connect(view, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
    connect(style, &QMenu::aboutToShow, this, &CMainFrame::refreshCommandStates);
    m_viewer->addMenus(menuBar(), file, view);
}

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
    const bool turnOn = !m_bFullScreen;
    if (turnOn) {
        m_layoutBeforeFullScreen = saveState();
        m_placementBeforeFullScreen = currentPlacement();
        setWindowFlag(Qt::FramelessWindowHint, true);
        showMaximized();
        if (QMdiSubWindow *active = m_mdiArea->activeSubWindow())
            active->showMaximized();
    } else {
        setWindowFlag(Qt::FramelessWindowHint, false);
        showNormal();
    }
    // Off: toolbars and status bar come back whatever their state was before.
    m_mainToolbar->setVisible(!turnOn);
    m_archiveToolbar->setVisible(!turnOn);
    statusBar()->setVisible(!turnOn);
    m_bFullScreen = turnOn;
}

void CMainFrame::createWorkspaceBar()
{
    m_workspaceBar = new CWorkspaceBar(m_dataDir, m_currentUser, this);
    m_workspaceBar->setObjectName(QStringLiteral("workspaceBar"));
    addDockWidget(Qt::RightDockWidgetArea, m_workspaceBar);
    // Hidden until the main window is shown; start-up then runs the toggle command.
    m_workspaceBar->hide();
    connect(m_workspaceBar, &CWorkspaceBar::reportRequested, this, &CMainFrame::openReport);
    connect(m_workspaceBar, &CWorkspaceBar::memoOpenRequested, this, &CMainFrame::openMemo);
    connect(m_workspaceBar, &CWorkspaceBar::sourceOpenRequested, this, &CMainFrame::openBasket);
}

void CMainFrame::createCardDialog()
{
    m_cardDlg = new CCardDlg(m_appDir, m_dataDir, m_serverDir, m_currentUser, m_classPicker, this);
    m_cardDlg->hide();
    // Context menus of the card's grids: menu 180 "Files" and menu 187 "Text".
    connect(m_cardDlg->filesGrid()->grid(), &CGridCtrl::contextMenuRequested, this, [this](int, const QPoint &pos) {
        showGridMenu({CommandId::ViewAttachment, CommandId::DeleteAttachment, CommandId::EnterText}, pos);
    });
    connect(m_cardDlg->textsGrid()->grid(), &CGridCtrl::contextMenuRequested, this, [this](int, const QPoint &pos) {
        showGridMenu({CommandId::ViewText, CommandId::EditText, CommandId::DeleteText}, pos);
    });
    connect(m_cardDlg, &CCardDlg::memoRequested, this, [this](int rowKey, int, int) { openMemo(rowKey); });
}

void CMainFrame::addFileFinder()
{
    // Modal; the selection it hands over becomes new rows of the card, which is then shown.
    const auto openFinder = [this](QWidget *parent) {
        CFindInComputerDlg finder(
            [this](const QStringList &paths) {
                if (!m_cardDlg->appendFiles(paths))
                    return false;
                if (!paths.isEmpty()) {
                    m_cardDlg->show();
                    m_cardDlg->raise();
                }
                return true;
            },
            parent);
        finder.exec();
    };
    m_commands.add({CommandId::FindInComputer, QStringLiteral("بحث في الكمبيوتر"), QStringLiteral("بحث في الكمبيوتر"),
                    [this, openFinder] { openFinder(this); }, {}});
    connect(m_cardDlg, &CCardDlg::finderRequested, this, [this, openFinder] { openFinder(m_cardDlg); });
    // The toolbar was built before the card dialog; the button takes its fixed place before
    // the classification button.
    QAction *action = actionFor(CommandId::FindInComputer);
    m_archiveToolbar->insertAction(actionFor(CommandId::Classification), action);
    if (QWidget *button = m_archiveToolbar->widgetForAction(action))
        button->setAccessibleName(action->toolTip());
}

void CMainFrame::showGridMenu(const QList<int> &commands, const QPoint &globalPos)
{
    QMenu menu(this);
    for (const int id : commands) {
        const CommandTable::Command *command = m_commands.find(id);
        if (!command)
            continue;
        QAction *item = menu.addAction(command->text);
        item->setObjectName(QStringLiteral("menuCommand%1").arg(id));
        item->setEnabled(m_commands.isEnabled(id));
        connect(item, &QAction::triggered, this, [this, id] { m_commands.invoke(id); });
    }
    menu.exec(globalPos);
}

CFReport *CMainFrame::openReport(const ReportRequest &request)
{
    auto *report = new CFReport(m_appDir, m_dataDir, m_serverDir, m_currentUser, request);
    report->setAttribute(Qt::WA_DeleteOnClose);
    connect(report, &CFReport::imageViewRequested, this, &CMainFrame::openImageDocument);
    connect(report, &CFReport::showCardRequested, this, [this](int number) {
        m_cardDlg->show();
        m_cardDlg->raise();
        m_cardDlg->ShowCard(number);
    });
    connect(report, &CFReport::fileInfoRequested, this,
            [this](const QString &path, const QString &title, const QString &text, const TextSpans &found) {
                if (!m_fileInfoDlg)
                    return;
                m_fileInfoDlg->show();
                m_fileInfoDlg->raise();
                m_fileInfoDlg->showPicture(path, title, CFileInfoDlg::GivenTextMode, text, found);
            });
    QMdiSubWindow *window = m_mdiArea->addSubWindow(report);
    window->setWindowTitle(report->windowTitle()); // the request's title, or a name for an untitled one
    window->showMaximized();
    report->start();
    refreshCommandStates();
    return report;
}

// The folder sheets: command 32954 opens the user's received files; a basket source without
// index file and a folder picked on the workspace bar open a sheet on their folder.
void CMainFrame::wireFolderSheets()
{
    m_commands.add({CommandId::ReceivedFiles, QStringLiteral("الملفات المستلمة"),
                    QStringLiteral("الملفات المستلمة من المستخدمين"),
                    [this] {
                        QString error;
                        if (const auto doc = FolderSheet::receivedFilesDocument(m_dataDir, m_currentUser.name, &error))
                            openFolderSheet(*doc);
                        else
                            QMessageBox::warning(this, QStringLiteral("الملفات المستلمة"), error);
                    },
                    {}});
    connect(m_workspaceBar, &CWorkspaceBar::sourceOpenRequested, this, [this](const SourceOpenRequest &request) {
        if (request.view != SourceOpenRequest::View::ReceivedFiles)
            return; // baskets are opened by their own window
        CFVDoc doc;
        doc.m_strBasketFolder = request.folder;
        doc.m_strBasketTitle = request.title;
        openFolderSheet(doc);
    });
    connect(m_workspaceBar, &CWorkspaceBar::folderViewRequested, this, [this](const QString &folder) {
        if (!folder.isEmpty()) {
            openFolderSheet(FolderSheet::pickedFolderDocument(folder));
            return;
        }
        // The picker was cancelled: the folder view opens on the previous request's title and
        // folder (the received-files sheet again when that command made the request); before
        // any request there is nothing to open.
        if (m_lastBasketRequest.m_strBasketFolder.isEmpty())
            return;
        CFVDoc doc = m_lastBasketRequest;
        doc.m_nBasketKind = CFVDoc::FolderSheet;
        doc.m_strBasketIndex.clear();
        openFolderSheet(doc);
    });
}

CFT *CMainFrame::openFolderSheet(const CFVDoc &doc)
{
    m_lastBasketRequest = doc;
    auto *sheet = new CFT(m_appDir, m_dataDir, m_currentUser, doc);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setArchiveHandOff([this](const QList<AttachmentRow> &rows) {
        if (!m_cardDlg->appendAttachments(rows))
            return CCardDlg::BusyMessage;
        m_cardDlg->show();
        m_cardDlg->raise();
        return QString();
    });
    connect(sheet, &CFT::fileInfoRequested, this, [this](const QString &path, const QString &title) {
        if (!m_fileInfoDlg)
            return;
        m_fileInfoDlg->show();
        m_fileInfoDlg->raise();
        m_fileInfoDlg->showPicture(path, title, CFileInfoDlg::BasketAnnotationMode, {});
    });
    connect(sheet, &CFT::imageViewRequested, this, &CMainFrame::openImageDocument);
    QMdiSubWindow *window = m_mdiArea->addSubWindow(sheet);
    window->setWindowTitle(sheet->windowTitle());
    window->showMaximized();
    sheet->start();
    refreshCommandStates();
    return sheet;
}

CFV *CMainFrame::openBasket(const SourceOpenRequest &request)
{
    if (request.view != SourceOpenRequest::View::Basket)
        return nullptr;
    CFVDoc doc;
    doc.m_nBasketKind = request.basketKind;
    doc.m_strBasketFolder = request.folder;
    doc.m_strBasketIndex = request.index;
    doc.m_strBasketTitle = request.title;
    m_lastBasketRequest = doc;
    auto *basket = new CFV(m_appDir, m_dataDir, m_currentUser, doc);
    basket->setAttribute(Qt::WA_DeleteOnClose);
    basket->setCardDialog(m_cardDlg);
    connect(basket, &CFV::fileInfoRequested, this, [this](const QString &path, const QString &annotation) {
        if (!m_fileInfoDlg)
            return;
        m_fileInfoDlg->show();
        m_fileInfoDlg->raise();
        m_fileInfoDlg->showPicture(path, annotation, CFileInfoDlg::BasketAnnotationMode, QString());
    });
    connect(basket, &CFV::imageViewRequested, this, &CMainFrame::openImageDocument);
    QMdiSubWindow *window = m_mdiArea->addSubWindow(basket);
    window->setWindowTitle(basket->windowTitle());
    window->showMaximized();
    basket->start();
    refreshCommandStates();
    return basket;
}

CFReport *CMainFrame::activeReport() const
{
    const QMdiSubWindow *window = m_mdiArea ? m_mdiArea->currentSubWindow() : nullptr;
    return window ? qobject_cast<CFReport *>(window->widget()) : nullptr;
}

void CMainFrame::showSearchDialog()
{
    if (!m_searchDlg) {
        m_searchDlg = new CArchiveSearchDlg(m_appDir, m_dataDir, m_currentUser, this);
        connect(m_searchDlg, &CArchiveSearchDlg::reportRequested, this, &CMainFrame::openReport);
        m_searchDlg->setFlexibleArabic(m_profile.readFlexibleArabicSearch());
        connect(m_searchDlg, &CArchiveSearchDlg::flexibleArabicToggled, this,
                [this](bool on) { m_profile.writeFlexibleArabicSearch(on); });
        m_searchDlg->setPictureText(m_profile.readSearchPictureText());
        connect(m_searchDlg, &CArchiveSearchDlg::pictureTextChanged, this,
                [this](bool on) { m_profile.writeSearchPictureText(on); });
    }
    m_searchDlg->show();
    m_searchDlg->raise();
    m_searchDlg->activateWindow();
}

void CMainFrame::openMemo(int rowKey)
{
    CMemoDlg dialog(m_dataDir, rowKey,
                    m_currentUser.storedName.isEmpty() ? m_currentUser.name : m_currentUser.storedName, this);
    dialog.exec();
}

QAction *CMainFrame::commandAction(int id) const
{
    return m_actions.value(id);
}

QAction *CMainFrame::actionFor(int id)
{
    if (QAction *existing = m_actions.value(id))
        return existing;
    const CommandTable::Command *command = m_commands.find(id);
    if (!command)
        return nullptr;
    auto *action = new QAction(iconFor(id), command->text, this);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setToolTip(command->toolTip.isEmpty() ? command->text : command->toolTip);
    action->setStatusTip(action->toolTip());
    connect(action, &QAction::triggered, this, [this, id] {
        m_commands.invoke(id);
        refreshCommandStates();
    });
    m_actions.insert(id, action);
    return action;
}

void CMainFrame::createToolbars()
{
    m_mainToolbar = new QToolBar(QStringLiteral("الشريط الرئيسي"), this);
    m_mainToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Main));
    if (QAction *action = actionFor(CommandId::WorkspaceBar)) {
        m_mainToolbar->addAction(action);
        if (QWidget *button = m_mainToolbar->widgetForAction(action))
            button->setAccessibleName(action->toolTip());
    }
    // The image viewer's buttons; commands nobody registered are left out.
    for (const int id : ViewerCommands::toolbarCommands()) {
        QAction *action = actionFor(id);
        if (!action)
            continue;
        m_mainToolbar->addAction(action);
        if (QWidget *button = m_mainToolbar->widgetForAction(action))
            button->setAccessibleName(action->toolTip());
    }
    addToolBar(Qt::TopToolBarArea, m_mainToolbar);

    m_archiveToolbar = new QToolBar(QStringLiteral("شريط الارشيف"), this);
    m_archiveToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Archive));
    m_archiveToolbar->setAllowedAreas(Qt::RightToolBarArea);
    m_archiveToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bool separatorPending = false;
    for (const int id : kArchiveToolbar) {
        if (id == 0) {
            separatorPending = !m_archiveToolbar->actions().isEmpty();
            continue;
        }
        QAction *action = actionFor(id);
        if (!action)
            continue;
        if (separatorPending)
            m_archiveToolbar->addSeparator();
        separatorPending = false;
        m_archiveToolbar->addAction(action);
        // Screen readers read the button by its accessible name: the window it opens.
        if (QWidget *button = m_archiveToolbar->widgetForAction(action))
            button->setAccessibleName(action->toolTip());
    }
    addToolBar(Qt::RightToolBarArea, m_archiveToolbar);
}

void CMainFrame::createStatusBar()
{
    // Four text panes after the message pane; their widths come from runs of spaces.
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    for (const int spaces : {1, 28, 8, 28}) {
        auto *pane = new QLabel(QString(spaces, QLatin1Char(' ')), bar);
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString(spaces, QLatin1Char('x'))) / 2);
        pane->setObjectName(QStringLiteral("statusPane%1").arg(m_statusPanes.size() + 1));
        bar->addPermanentWidget(pane);
        m_statusPanes.append(pane);
    }
    m_ocrStatus = new QLabel(bar);
    m_ocrStatus->setObjectName(QStringLiteral("ocrStatus"));
    m_ocrStatus->setAccessibleName(QStringLiteral("قراءة الصور"));
    m_ocrStatus->hide();
    bar->addWidget(m_ocrStatus);
}

void CMainFrame::setOcrStatus(const QString &text)
{
    if (!m_ocrStatus)
        return;
    m_ocrStatus->setText(text);
    m_ocrStatus->setVisible(!text.isEmpty());
}

void CMainFrame::refreshCommandStates()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(m_commands.isEnabled(it.key()));
        if (m_commands.isCheckable(it.key())) {
            it.value()->setCheckable(true);
            it.value()->setChecked(m_commands.isChecked(it.key()));
        }
    }
}

FramePlacement CMainFrame::currentPlacement() const
{
    FramePlacement placement;
    placement.maximized = isMaximized();
    placement.minimized = isMinimized();
    placement.rect = geometry();
    if (const QScreen *s = screen())
        placement.screenSize = s->geometry().size();
    return placement;
}

void CMainFrame::closeEvent(QCloseEvent *event)
{
    Q_EMIT closing();
    // Full screen is a state of this run only: store the frame as it was before it.
    m_profile.writePlacement(m_bFullScreen ? m_placementBeforeFullScreen : currentPlacement());
    m_profile.writeFrameLayout(m_bFullScreen ? m_layoutBeforeFullScreen : saveState());
    QMainWindow::closeEvent(event);
}
