#include "CMarqeloApp.h"

#include "TextOnlyButtonsStyle.h"

#include "OcrBackground.h"
#include "OcrEngineLoader.h"
#include "OcrReader.h"

#include "BrowserAddress.h"
#include "BrowserLoader.h"
#include "BrowserPlugin.h"
#include "CCardDlg.h"
#include "CClassPickerDlg.h"
#include "CFileInfoDlg.h"
#include "CMainFrame.h"
#include "CFirstRunDlg.h"
#include "CSettingsDlg.h"
#include "CWorkspaceBar.h"
#include "CommandLineFile.h"
#include "HelpKeyFilter.h"
#include "HelpTopics.h"
#include "CommandIds.h"
#include "Cp1256.h"
#include "ImageFormats.h"
#include "InstallLayout.h"
#include "InstallationChoice.h"
#include "PathsRecord.h"
#include "Profile.h"
#include "ToolkitTranslation.h"

#include <QCommandLineParser>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>

namespace {
const QString kDefaultBrowserAddress = QStringLiteral("https://www.wikipedia.org/");
}

int &CMarqeloApp::beforeApplication(int &argc)
{
    // The web engine, loaded as a plugin once the application exists, draws with a Qt Quick
    // scene graph on OpenGL, which is chosen before the application is made (the engine does
    // it itself only when linked). Its shared OpenGL context is made when the plugin is loaded
    // (BrowserLoader): made here, it would load the OpenGL drivers at every start.
    if (qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        qputenv("QSG_RHI_BACKEND", "opengl");
    return argc;
}

CMarqeloApp::CMarqeloApp(int &argc, char **argv)
    : QApplication(beforeApplication(argc), argv)
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_pluginDir(applicationDirPath())
    , m_browser(std::make_unique<BrowserLoader>(m_pluginDir))
    , m_manualFolders(HelpTopics::manualFolders())
{
    setApplicationName(QStringLiteral("marqelo"));
    setApplicationDisplayName(QStringLiteral("Marqelo"));
    setLayoutDirection(Qt::RightToLeft);
    ToolkitTranslation::install(*this);
    // Message boxes and dialog buttons show their Arabic captions without the desktop's icons.
    setStyle(new TextOnlyButtonsStyle(QStyleFactory::create(style()->name())));
    // F1 in every window, dialogs included, opens the manual at that window's section.
    installEventFilter(new HelpKeyFilter([this](const QString &anchor) { openManual(anchor); }, this));
}

CMarqeloApp::~CMarqeloApp()
{
    m_ocr.reset(); // stops the reading; the picture being read goes back to the queue
    delete m_mainFrame; // it lets go of the class picker and the file-information window first
    delete m_classPicker;
    delete m_fileInfoDlg;
}

bool CMarqeloApp::construct(QString *error)
{
    m_strBrowserAddress = kDefaultBrowserAddress;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Marqelo: أرشفة الوثائق"));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"),
                                        QStringLiteral("مجلد التثبيت (المجلد الحالي إن لم يذكر)."),
                                        QStringLiteral("DIR"));
    parser.addOption(homeOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("ملف يفتح بعد ظهور النافذة الرئيسية: الصورة في عارض الصور، وغيرها ببرنامج سطح المكتب."),
                                 QStringLiteral("[file]"));
    parser.process(arguments());

    // Relative file names are the launcher's, taken before --home changes the current folder.
    const QString launchDir = QDir::currentPath();
    QString home = parser.isSet(homeOption) ? parser.value(homeOption) : QString();
    for (const QString &file : parser.positionalArguments()) {
        const QString path = CommandLineFile::absolutePath(file, launchDir);
        // An installation's paths file opened from the file manager: run in that installation.
        const QString installation = InstallationChoice::installationOfPathsFile(path);
        if (home.isEmpty() && !installation.isEmpty()) {
            home = installation;
            continue;
        }
        m_commandLineFiles.append(path);
    }

    // Started from the desktop's menu the current folder is the user's home: the installation
    // opened last, or the user's choice of one.
    const QString profilePath = Profile::defaultPath();
    InstallationChoice::Decision decision =
        InstallationChoice::decide(home, launchDir, InstallationChoice::remembered(profilePath));
    if (decision.askUser) {
        CFirstRunDlg dialog(CFirstRunDlg::setupBesideProgram(), CFirstRunDlg::systemFolderPicker());
        if (dialog.exec() != QDialog::Accepted) {
            error->clear(); // the user chose not to go on: nothing to report
            return false;
        }
        decision.folder = dialog.folder();
    }
    if (decision.folder != launchDir) {
        // The outside programs and the hand-off files are found from the current folder.
        if (!QDir::setCurrent(decision.folder)) {
            *error = QStringLiteral("المجلد غير موجود: %1").arg(decision.folder);
            return false;
        }
    }
    m_strAppDir = QDir::currentPath();

    if (!Cp1256::isAvailable()) {
        *error = QStringLiteral("ترميز الحروف العربية 1256 غير متوفر على هذا الجهاز");
        return false;
    }

    const QString pathsFile = InstallLayout::pathsFile(m_strAppDir);
    QString readError;
    const PathsRecord paths = PathsRecord::read(pathsFile, &readError);
    if (paths.isConfigured()) {
        m_strDataDir = paths.field(PathsRecord::DataDir);
        m_strServerDir = paths.field(PathsRecord::ServerDir);
        m_strScanDir = paths.field(PathsRecord::ScanDir);
        m_strFaxDir = paths.field(PathsRecord::FaxDir);
        m_strSpareDir = paths.field(PathsRecord::SpareDir);
        return true;
    }

    // First run on this workstation: default folders, and the administrator fills in the
    // paths; what the dialog saves takes effect at the next start.
    m_strDataDir = InstallLayout::defaultDataDir(m_strAppDir);
    m_strServerDir = InstallLayout::defaultServerDir(m_strAppDir);
    if (QFileInfo::exists(pathsFile) && !readError.isEmpty()) {
        QMessageBox::warning(nullptr, QStringLiteral("Marqelo"),
                             QStringLiteral("ملف المسارات تالف ولن يستعمل: %1\n%2")
                                 .arg(QDir::toNativeSeparators(pathsFile), readError));
    }
    runSettingsDialog(nullptr);
    return true;
}

bool CMarqeloApp::initInstance(int *exitCode)
{
    *exitCode = 0;
    m_profile = std::make_unique<Profile>(Profile::defaultPath());
    if (!buildFrame())
        return false; // login cancelled: end with status 0, nothing written
    // Opened from the desktop's menu next time without asking; a profile that cannot be
    // written only means the question comes again.
    if (InstallationChoice::isInstallation(m_strAppDir))
        InstallationChoice::remember(m_profile->path(), m_strAppDir);

    m_textTool = m_profile->readTextTool();
    m_nJpegQuality = m_profile->readJpegQuality();

    // The workspace bar comes back as it was at the last close once the window is visible.
    m_mainFrame->showAtStart(m_profile->readMaximized());
    // Pictures are read on a thread of their own; the status bar shows how far it got.
    // The engine's library is loaded when the first picture waits, from the program's folder.
    m_ocr = std::make_unique<OcrBackground>(m_strDataDir, m_strServerDir, [folder = m_pluginDir](QString *error) {
        return OcrEngineLoader::create(folder, error);
    });
    connect(m_ocr.get(), &OcrBackground::progressChanged, m_mainFrame, &CMainFrame::setOcrStatus);
    m_ocr->start();
    if (CurrentUser.showHelp)
        openHelpPage();
    for (const QString &file : std::as_const(m_commandLineFiles))
        openDocumentFile(file);
    return true;
}

bool CMarqeloApp::buildFrame()
{
    m_mainFrame = new CMainFrame(m_strAppDir, m_strDataDir, *m_profile, CurrentUser);
    // The class picker serves the card; it reads CurrentUser when it is filled, so it may
    // exist before the login. The application keeps it, but on the screen it is a window of
    // the frame's (of the card dialog's, once that exists): it stays above its owner and goes
    // with it, so that leaving the frame ends the program even while the picker is open.
    m_classPicker = new CClassPickerDlg(m_strDataDir, CurrentUser, m_mainFrame);
    m_classPicker->hide();
    m_mainFrame->setServerDir(m_strServerDir);
    m_mainFrame->setClassPicker(m_classPicker);
    // One file-information window per frame, shown by the report and basket views; a window
    // of the frame's for the same reason.
    m_fileInfoDlg = new CFileInfoDlg(m_mainFrame);
    m_fileInfoDlg->hide();
    m_mainFrame->setFileInfoDialog(m_fileInfoDlg);
    m_mainFrame->setViewerSettings(&m_textTool, &m_nJpegQuality);
    registerCommands();
    setUpBrowserWindows();
    if (!m_mainFrame->create()) {
        delete m_mainFrame;
        m_mainFrame = nullptr;
        delete m_classPicker;
        m_classPicker = nullptr;
        delete m_fileInfoDlg;
        m_fileInfoDlg = nullptr;
        return false;
    }
    connect(m_mainFrame, &CMainFrame::closing, this, &CMarqeloApp::writeProfile);
    return true;
}

void CMarqeloApp::switchUser()
{
    // What the user leaving has open goes with him: his document windows (pictures with
    // unsaved work are asked about first; cancelling keeps everything), the card and its
    // dialogs, the workspace bar with his received files, memos and reminders, and every
    // command state that follows his rights. A new frame is built for the one who logs in. The
    // application stays, with its folders, settings and the reading of pictures.
    CMainFrame *leaving = m_mainFrame;
    if (!leaving || !leaving->prepareToClose())
        return;
    CClassPickerDlg *leavingPicker = m_classPicker;
    CFileInfoDlg *leavingInfo = m_fileInfoDlg;
    // Closing the login dialog must not end the program while no main window is on the screen.
    const bool quitOnClose = quitOnLastWindowClosed();
    setQuitOnLastWindowClosed(false);
    leaving->hide();
    const bool loggedIn = buildFrame();
    setQuitOnLastWindowClosed(quitOnClose);
    if (!loggedIn) {
        // The login was cancelled: the user who was there goes on where he left off.
        m_mainFrame = leaving;
        m_classPicker = leavingPicker;
        m_fileInfoDlg = leavingInfo;
        leaving->show();
        leaving->activateWindow();
        return;
    }
    // Deleted once the events now under way, which may still come from them, are done.
    leaving->deleteLater();
    leavingPicker->deleteLater();
    leavingInfo->deleteLater();
    m_mainFrame->showAtStart(m_profile->readMaximized());
    if (m_ocr)
        connect(m_ocr.get(), &OcrBackground::progressChanged, m_mainFrame, &CMainFrame::setOcrStatus);
    if (CurrentUser.showHelp)
        openHelpPage();
}

void CMarqeloApp::setPluginFolder(const QString &folder)
{
    m_pluginDir = folder;
    m_browser = std::make_unique<BrowserLoader>(folder);
}

void CMarqeloApp::setUrlOpener(UrlOpener opener)
{
    m_openUrl = std::move(opener);
}

void CMarqeloApp::openDocumentFile(const QString &path)
{
    QString message = CommandLineFile::problem(path);
    if (message.isEmpty() && ImageFormats::isPicturePath(path)) {
        // The viewer tells the user itself when the picture cannot be read.
        m_mainFrame->openImageDocument(path);
        return;
    }
    if (message.isEmpty() && !m_openUrl(QUrl::fromLocalFile(path)))
        message = CommandLineFile::notOpenedMessage(path);
    if (!message.isEmpty())
        QMessageBox::warning(m_mainFrame, QStringLiteral("Marqelo"), message);
}

void CMarqeloApp::registerCommands()
{
    CommandTable &commands = m_mainFrame->commands();
    commands.add({CommandId::Settings, QStringLiteral("الاعدادات"), QStringLiteral("اعدادات النظام"),
                  [this] { runSettingsDialog(m_mainFrame); },
                  [this] { return CurrentUser.isGranted(Permission::Constant); }});
    commands.add({CommandId::TextEditor, QStringLiteral("محرر النصوص"), QStringLiteral("محرر النصوص"),
                  [this] { startTextEditor(); }, {}});
    commands.add({CommandId::HelpPage, QStringLiteral("دليل الاستخدام"), QStringLiteral("دليل استخدام البرنامج"),
                  [this] { openHelpPage(); }, {}});
    // Run once the command that asked for it has returned: the frame it came from is replaced.
    commands.add({CommandId::SwitchUser, QStringLiteral("تبديل المستخدم..."), QStringLiteral("تبديل المستخدم"),
                  [this] { QTimer::singleShot(0, this, &CMarqeloApp::switchUser); }, {}});
}

void CMarqeloApp::setUpBrowserWindows()
{
    const auto create = [this](const QString &address) -> QWidget * {
        QString error;
        BrowserPlugin *browser = m_browser->plugin(&error);
        if (browser)
            error = browser->prepareEngine();
        if (!error.isEmpty()) {
            QMessageBox::warning(m_mainFrame, QStringLiteral("Marqelo"), error);
            return nullptr;
        }
        // The address the window opens on, as the next window's start address.
        m_strBrowserAddress = address;
        return browser->createWindow(address, [this](const AttachmentRow &row) {
            CCardDlg *card = m_mainFrame->cardDialog();
            if (!card)
                return BrowserAddress::noCardText();
            return card->appendAttachments({row}) ? QString() : card->handOverRefusal();
        });
    };
    const auto savePage = [this](QWidget *window) {
        QString error;
        if (BrowserPlugin *browser = m_browser->plugin(&error))
            browser->savePageIntoCard(window);
    };
    m_mainFrame->setBrowserWindows({create, savePage});
}

void CMarqeloApp::openHelpPage()
{
    openManual(QString());
}

void CMarqeloApp::openManual(const QString &anchor)
{
    // The manual opens in the desktop's browser, not in a browser window of the frame's: F1
    // comes from modal dialogs too, which would keep a tab of the frame out of reach, and the
    // manual is read beside the window it explains. The interface is Arabic, so is the manual
    // it opens; each language's manual links to the other's.
    const QString manual = HelpTopics::manualFile(m_manualFolders, QStringLiteral("ar"));
    if (!manual.isEmpty()) {
        if (!m_openUrl(HelpTopics::manualUrl(manual, anchor)))
            QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Marqelo"),
                                 QStringLiteral("تعذر فتح دليل الاستخدام في المتصفح: %1")
                                     .arg(QDir::toNativeSeparators(manual)));
        return;
    }
    // Without the manual (a program copied without its documentation), the installation's
    // own help page, as before.
    const QString help = InstallLayout::join(m_strAppDir, QStringLiteral("Read me.mht"));
    if (!QFileInfo(help).isFile()) {
        QMessageBox::warning(QApplication::activeWindow(), QStringLiteral("Marqelo"),
                             QStringLiteral("ملف المساعدة غير موجود: %1").arg(QDir::toNativeSeparators(help)));
        return;
    }
    if (m_mainFrame)
        m_mainFrame->openBrowser(help);
}

void CMarqeloApp::setManualFolders(const QStringList &folders)
{
    m_manualFolders = folders;
}

void CMarqeloApp::startTextEditor()
{
    // The editor opens COM/Text.txt of its working folder; it runs on its own, not waited for.
    const QString comDir = InstallLayout::comDir(m_strAppDir);
    const QString program = InstallLayout::join(comDir, QStringLiteral("textpad"));
    if (!QProcess::startDetached(program, {}, comDir)) {
        QMessageBox::warning(m_mainFrame, QStringLiteral("Marqelo"),
                             QStringLiteral("تعذر تشغيل محرر النصوص: %1").arg(QDir::toNativeSeparators(program)));
    }
}

void CMarqeloApp::runSettingsDialog(QWidget *parent)
{
    CSettingsDlg dialog(m_strAppDir, m_strDataDir, parent);
    // A source added or changed there can be opened from the workspace bar at once.
    if (m_mainFrame && m_mainFrame->workspaceBar()) {
        connect(&dialog, &CSettingsDlg::saved, m_mainFrame->workspaceBar(), &CWorkspaceBar::reloadSources);
    }
    dialog.exec();
}

void CMarqeloApp::writeProfile()
{
    m_profile->writeTextTool(m_textTool);
    m_profile->writeJpegQuality(m_nJpegQuality);
}
