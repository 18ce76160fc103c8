#include "CCardDlg.h"
#include "CMainFrame.h"
#include "CardClassList.h"
#include "CMarqeloApp.h"
#include "CGridCtrl.h"
#include "UnsavedPictures.h"
#include "UserAdmin.h"
#include "ViewerCommands.h"
#include "CUserSet.h"
#include "CWorkspaceBar.h"
#include "CommandIds.h"
#include "ImageFile.h"
#include "InstallationChoice.h"
#include "Profile.h"

#include <Magick++.h>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QWindow>

// Start-up of the real program against an installation laid out by the setup program:
// the login comes first, cancelling it ends start-up with nothing written, and a
// successful login shows the frame "Marqelo" with the archive toolbar governed by the
// user's permissions. Closing writes the profile.
namespace {

const QString kPassword = QStringLiteral("s3cret-Pw");
const QString kClerkPassword = QStringLiteral("clerk-Pw-2");
// The manual of the source tree, not one installed on the machine.
const QString kManualDir = QStringLiteral(MARQELO_TEST_MANUAL_DIR);

// Answers the next modal login dialog with the given name and password, or cancels it;
// withHelp ticks "عرض ملف المساعدة".
void answerLogin(const QString &name, const QString &password, bool cancel = false, bool withHelp = false)
{
    QTimer::singleShot(0, [=] {
        QDialog *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("dialog196")) {
            answerLogin(name, password, cancel, withHelp); // not shown yet
            return;
        }
        dialog->findChild<QCheckBox *>(QStringLiteral("check1002"))->setChecked(withHelp);
        if (cancel) {
            dialog->findChild<QPushButton *>(QStringLiteral("button2"))->click();
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(password);
        dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
    });
}

} // namespace

class TestMarqeloApp : public QObject
{
    Q_OBJECT

public:
    // The file named on the command line, relative to the folder the program started in.
    QString m_launchedFile;
    // What the program asked the desktop to open, and the desktop's answer.
    QList<QUrl> m_opened;
    bool m_acceptOpen = true;

private Q_SLOTS:
    // The program speaks Arabic in the toolkit's own windows too: a confirmation's buttons.
    void toolkitButtonsReadArabic()
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("تأكيد"), QStringLiteral("؟"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("نعم"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("لا"));
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("ألغِ"));
    }

    void cancelledLoginEndsWithStatusZero()
    {
        auto *app = CMarqeloApp::instance();
        QFile remembered(app->m_strAppDir + QStringLiteral("/COM/CUSR.txt"));
        QVERIFY(remembered.open(QIODevice::ReadOnly));
        const QByteArray before = remembered.readAll();
        remembered.close();
        // A user table written before passwords were hashed is not touched before a login.
        {
            CUserSet users(app->m_strDataDir);
            QVERIFY(users.open() && users.addNew());
            users.m_user = QStringLiteral("LEGACY");
            users.m_password = QStringLiteral("plain-pw");
            QVERIFY2(users.update(), qPrintable(users.lastError()));
        }
        answerLogin({}, {}, true);
        int exitCode = -1;
        QVERIFY(!app->initInstance(&exitCode));
        QCOMPARE(exitCode, 0);
        QVERIFY(!app->mainFrame());
        QVERIFY(m_opened.isEmpty());
        QVERIFY(!QFile::exists(Profile::defaultPath()));
        QVERIFY(remembered.open(QIODevice::ReadOnly));
        QCOMPARE(remembered.readAll(), before);
        CUserSet users(app->m_strDataDir);
        QVERIFY(users.open(QStringLiteral("SELECT * FROM USERS WHERE \"user\" = ?"), {QStringLiteral("LEGACY")}));
        QCOMPARE(users.m_password, QStringLiteral("plain-pw"));
    }

    void loginShowsFrameWithArchiveToolbar()
    {
        auto *app = CMarqeloApp::instance();
        answerLogin(QStringLiteral("master"), kPassword);
        int exitCode = -1;
        QVERIFY(app->initInstance(&exitCode));
        CMainFrame *frame = app->mainFrame();
        QVERIFY(frame);
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Marqelo"));
        QCOMPARE(app->CurrentUser.name, QStringLiteral("MASTER"));
        QCOMPARE(frame->mdiArea()->viewMode(), QMdiArea::TabbedView);
        QCOMPARE(frame->layoutDirection(), Qt::RightToLeft);

        auto *toolbar = frame->findChild<QToolBar *>(QStringLiteral("toolbar178"));
        QVERIFY(toolbar);
        QCOMPARE(frame->toolBarArea(toolbar), Qt::RightToolBarArea);
        QAction *settings = frame->commandAction(CommandId::Settings);
        QVERIFY(settings);
        QVERIFY(toolbar->actions().contains(settings));
        QVERIFY(settings->isEnabled()); // MASTER holds every permission
        QCOMPARE(settings->toolTip(), QStringLiteral("اعدادات النظام"));
        QCOMPARE(toolbar->widgetForAction(settings)->accessibleName(), QStringLiteral("اعدادات النظام"));

        // The help box was not ticked: no help page; the only window is the command line's
        // picture, which opened in the image viewer once the window was up.
        QVERIFY(m_opened.isEmpty());
        const QList<QMdiSubWindow *> windows = frame->mdiArea()->subWindowList();
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.constFirst()->windowTitle(), QStringLiteral("scan.jpg"));
    }

    // The libraries of the browser windows, of the picture reader and of the thumbnails are
    // loaded when first needed: the program starts and shows its window without them.
    void startsWithoutTheLibrariesItLoadsLater()
    {
        QVERIFY(CMarqeloApp::instance()->mainFrame());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // Leptonica comes with the picture reader's engine (its decoding of the pages too).
        for (const char *library : {"libQt6WebEngineCore", "libtesseract", "liblept", "libvips"})
            QVERIFY2(!mapped.contains(library), library);
    }

    void unopenableFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("desktopAccepts");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing file") << "missing.tif" << true << QStringLiteral("الملف غير موجود");
        QTest::newRow("a folder") << "COM" << true << QStringLiteral("ليس ملفاً يمكن فتحه");
        QTest::newRow("no application for it") << "COM/Text.txt" << false << QStringLiteral("تعذر فتح الملف");
        QTest::newRow("picture that cannot be read") << "COM/Text.jpg" << true << QStringLiteral("");
    }

    // A file that cannot be opened gives a message naming it; nothing is silently dropped.
    void unopenableFileIsRefused()
    {
        QFETCH(QString, name);
        QFETCH(bool, desktopAccepts);
        QFETCH(QString, message);
        auto *app = CMarqeloApp::instance();
        const QString path = app->m_strAppDir + QLatin1Char('/') + name;
        m_opened.clear();
        m_acceptOpen = desktopAccepts;
        const auto restore = qScopeGuard([this] { m_acceptOpen = true; });

        QString shown;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        closer.start(10);
        app->openDocumentFile(path);
        closer.stop();
        QVERIFY2(shown.startsWith(message), qPrintable(shown));
        QVERIFY2(shown.contains(QDir::toNativeSeparators(path)), qPrintable(shown));
        // Only a file that exists is handed on, a picture to the viewer and not the desktop.
        const bool picture = name.endsWith(QLatin1String(".jpg"));
        QCOMPARE(m_opened.isEmpty(), desktopAccepts || picture);
    }

    void settingsCommandOpensDialog()
    {
        CMainFrame *frame = CMarqeloApp::instance()->mainFrame();
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            seen = dialog && dialog->objectName() == QStringLiteral("dialog181");
            if (dialog)
                dialog->close();
        });
        frame->commandAction(CommandId::Settings)->trigger();
        QVERIFY(seen);
    }

    // The class picker and the file-information window are windows of the frame: the picker
    // stays above the card it serves, and leaving the frame takes both along, so that the
    // program ends with its main window even while they are open.
    void pickerAndFileInformationGoWithTheFrame()
    {
        CMainFrame *frame = CMarqeloApp::instance()->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const auto topLevel = [](const QString &name) -> QWidget * {
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == name)
                    return widget;
            return nullptr;
        };
        CCardDlg *card = frame->cardDialog();
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card));
        emit card->classList()->pickerRequested();
        QWidget *picker = topLevel(QStringLiteral("dialog177"));
        QVERIFY(picker && picker->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(picker));
        QCOMPARE(picker->windowHandle()->transientParent(), card->windowHandle());
        QWidget *info = topLevel(QStringLiteral("dialog169"));
        QVERIFY(info);
        info->show();
        QVERIFY(QTest::qWaitForWindowExposed(info));
        QCOMPARE(info->windowHandle()->transientParent(), frame->windowHandle());

        QVERIFY(frame->close());
        QVERIFY(!picker->isVisible());
        QVERIFY(!info->isVisible());
        // What would keep the program running after its main window closed: a visible window
        // that belongs to no other window.
        QStringList left;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->isVisible() && !window->transientParent() && window->type() != Qt::ToolTip
                && window->type() != Qt::Popup)
                left << window->objectName() + QLatin1Char(' ') + window->title();
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QStringLiteral(", "))));
        frame->show(); // as it was for the tests after this one
        QVERIFY(QTest::qWaitForWindowExposed(frame));
    }

    // A source entered and saved in the settings is in the workspace bar's sources as soon as
    // the dialog closes, without a restart; the dialog's status line says what was stored.
    void savedSourceAppearsInTheWorkspaceBar()
    {
        CMainFrame *frame = CMarqeloApp::instance()->mainFrame();
        CGridCtrl *sources = frame->workspaceBar()->sourcesGrid();
        QTemporaryDir faxes;
        QString status;
        QTimer::singleShot(0, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            auto *grid = dialog ? dialog->findChild<CGridCtrl *>(QStringLiteral("grid200")) : nullptr;
            if (!grid)
                return;
            grid->setCellText(4, 1, faxes.path());
            grid->setCellText(4, 2, QStringLiteral("فاكسات الفرع"));
            grid->setCellText(4, 3, QStringLiteral("صور"));
            dialog->findChild<QPushButton *>(QStringLiteral("button1042"))->click();
            status = dialog->findChild<QLabel *>(QStringLiteral("statusLine"))->text();
            dialog->close();
        });
        frame->commandAction(CommandId::Settings)->trigger();
        QVERIFY2(status.contains(QStringLiteral("حُفظت")), qPrintable(status));
        QCOMPARE(sources->cellText(4, 1), faxes.path());
        QCOMPARE(sources->cellText(4, 3), QStringLiteral("فاكسات الفرع"));
        QCOMPARE(sources->cellText(4, 4), QStringLiteral("صور"));
    }

    void closeWritesProfile()
    {
        CMainFrame *frame = CMarqeloApp::instance()->mainFrame();
        frame->showNormal();
        frame->setGeometry(QRect(QPoint(60, 70), QSize(700, 500)));
        CMarqeloApp::instance()->m_nJpegQuality = 77;
        frame->close();
        Profile profile(Profile::defaultPath());
        QCOMPARE(profile.readJpegQuality(), 77);
        QCOMPARE(profile.readMaximized(), false);
        QVERIFY(profile.readPlacement());
        QCOMPARE(profile.readPlacement()->topLeft(), QPoint(60, 70));
        QVERIFY(!profile.readFrameLayout().isEmpty());
        // The installation logged into is the one a start from the desktop's menu opens.
        QCOMPARE(InstallationChoice::remembered(Profile::defaultPath()), CMarqeloApp::instance()->m_strAppDir);
    }

    // The login's help box and the Help menu's first item open the Arabic manual at its
    // beginning in the desktop's browser; F1 in the main window opens it at the main window's
    // section.
    void helpMenuOpensTheManual()
    {
        auto *app = CMarqeloApp::instance();
        m_opened.clear();
        answerLogin(QStringLiteral("master"), kPassword, false, true);
        int exitCode = -1;
        QVERIFY(app->initInstance(&exitCode));
        CMainFrame *frame = app->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QUrl manual = QUrl::fromLocalFile(kManualDir + QStringLiteral("/ar/index.html"));
        QCOMPARE(m_opened, QList<QUrl>({manual}));
        m_opened.clear();
        frame->commandAction(CommandId::HelpPage)->trigger();
        QCOMPARE(m_opened, QList<QUrl>({manual}));
        QApplication::setActiveWindow(frame);
        frame->setFocus();
        QTest::keyClick(frame, Qt::Key_F1);
        QCOMPARE(m_opened.size(), 2); // once: the frame's F1 action does not fire besides
        QCOMPARE(m_opened.constLast().fragment(), QStringLiteral("main-window"));
        QCOMPARE(m_opened.constLast().adjusted(QUrl::RemoveFragment), manual);
        frame->close();
    }

    // F1 in a dialog, modeless or modal, opens the manual at that dialog's section.
    void helpKeyInADialogOpensItsSection_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("anchor");
        QTest::newRow("classes, modeless") << CommandId::Classification << QStringLiteral("classification");
        QTest::newRow("search, modeless") << CommandId::Search << QStringLiteral("search");
        QTest::newRow("card, modeless") << CommandId::Card << QStringLiteral("card");
        QTest::newRow("users, modal") << CommandId::Users << QStringLiteral("users");
        QTest::newRow("print jobs, modal") << CommandId::Workflow << QStringLiteral("workflow");
    }

    void helpKeyInADialogOpensItsSection()
    {
        QFETCH(int, command);
        QFETCH(QString, anchor);
        auto *app = CMarqeloApp::instance();
        answerLogin(QStringLiteral("master"), kPassword);
        int exitCode = -1;
        QVERIFY(app->initInstance(&exitCode));
        CMainFrame *frame = app->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        m_opened.clear();
        QString pressedIn;
        // A modal dialog gets the key from inside its own loop; a modeless one once shown.
        const auto pressF1 = [&pressedIn, frame] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog) {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top != frame && top->isVisible() && qobject_cast<QDialog *>(top))
                        dialog = top;
            }
            if (!dialog)
                return;
            QApplication::setActiveWindow(dialog);
            QWidget *target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
            pressedIn = QString::fromLatin1(dialog->metaObject()->className());
            QTest::keyClick(target, Qt::Key_F1);
            if (auto *box = qobject_cast<QDialog *>(dialog))
                box->reject();
        };
        QTimer::singleShot(200, frame, pressF1);
        frame->commandAction(command)->trigger();
        QTRY_VERIFY(!pressedIn.isEmpty());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.constFirst().fragment(), anchor);
        QCOMPARE(m_opened.constFirst().adjusted(QUrl::RemoveFragment),
                 QUrl::fromLocalFile(kManualDir + QStringLiteral("/ar/index.html")));
        frame->close();
    }

    // With the login's help box ticked, start-up opens the installation's help page in a
    // browser window: maximized, titled with its path, and the page shows.
    void helpBoxOpensTheHelpPageAtStart()
    {
        auto *app = CMarqeloApp::instance();
        // Without the manual: the installation's own help page, as the program did before it.
        app->setManualFolders({});
        const auto manualBack = qScopeGuard([app] { app->setManualFolders({kManualDir}); });
        answerLogin(QStringLiteral("master"), kPassword, false, true);
        int exitCode = -1;
        QVERIFY(app->initInstance(&exitCode));
        CMainFrame *frame = app->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        const QString help = app->m_strAppDir + QStringLiteral("/Read me.mht");
        // The command line's picture opens in the viewer beside it; one window is the help's.
        QList<QMdiSubWindow *> windows = frame->mdiArea()->subWindowList();
        // The browser library is loaded as a plugin: its windows are known by name.
        windows.removeIf([](const QMdiSubWindow *window) {
            return window->widget()->objectName() != QStringLiteral("browserView");
        });
        QCOMPARE(windows.size(), 1);
        QCOMPARE(windows.constFirst()->windowTitle(), QChar(0x2066) + help + QChar(0x2069)); // read left to right
        frame->mdiArea()->setActiveSubWindow(windows.constFirst());
        QVERIFY(windows.constFirst()->isMaximized());
        QWidget *browser = windows.constFirst()->widget();
        QCOMPARE(browser->property("address").toString(), help);
        QCOMPARE(app->m_strBrowserAddress, help);
        // The page by its class name: this program links no web engine of its own either.
        QObject *page = nullptr;
        for (QObject *child : browser->findChildren<QObject *>())
            if (child->inherits("QWebEnginePage"))
                page = child;
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("title").toString().contains(QStringLiteral("دليل")), 60000);
        frame->close();
    }

    // F1, the Help menu's first item, opens the help page in a browser window.
    void helpKeyOpensTheHelpPage()
    {
        auto *app = CMarqeloApp::instance();
        app->setManualFolders({});
        const auto manualBack = qScopeGuard([app] { app->setManualFolders({kManualDir}); });
        answerLogin(QStringLiteral("master"), kPassword);
        int exitCode = -1;
        QVERIFY(app->initInstance(&exitCode));
        CMainFrame *frame = app->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QAction *help = frame->commandAction(CommandId::HelpPage);
        QVERIFY(help);
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        auto *menu = frame->menuBar()->findChild<QMenu *>(QStringLiteral("menuHelp"));
        QVERIFY(menu && menu->actions().value(0) == help);
        help->trigger();
        const auto browsers = [frame] {
            int count = 0;
            for (QMdiSubWindow *window : frame->mdiArea()->subWindowList())
                count += window->widget()->objectName() == QStringLiteral("browserView");
            return count;
        };
        QCOMPARE(browsers(), 1);
        QCOMPARE(frame->mdiArea()->currentSubWindow()->widget()->property("address").toString(),
                 app->m_strAppDir + QStringLiteral("/Read me.mht"));
    }

    // «تبديل المستخدم»: the windows of the user leaving go (a picture with unsaved work is asked
    // about first, and cancelling keeps everything), the login runs again, and the next user
    // works in a frame of his own, with his rights and his name on the status bar; a cancelled
    // login gives the last user his frame back.
    void switchingUserLogsInAgain()
    {
        auto *app = CMarqeloApp::instance();
        {
            UserEntry clerk;
            clerk.name = QStringLiteral("CLERK");
            clerk.password = kClerkPassword;
            clerk.permissions[6] = true; // search only
            QString error;
            QVERIFY2(UserAdmin(app->m_strDataDir).addUser(clerk, &error), qPrintable(error));
        }
        QPointer<CMainFrame> leaving = app->mainFrame();
        QVERIFY(leaving && leaving->isVisible());
        QAction *switchUser = leaving->commandAction(CommandId::SwitchUser);
        QVERIFY(switchUser);
        auto *file = leaving->menuBar()->findChild<QMenu *>(QStringLiteral("menuFile"));
        QVERIFY(file->actions().contains(switchUser));

        // A changed picture: the question comes first, and Cancel keeps the user where he is.
        QImage page(20, 20, QImage::Format_RGB32);
        page.fill(Qt::white);
        leaving->imageViewer()->newDocument(page, QStringLiteral("Acquired Image 1"));
        int asked = 0;
        leaving->imageViewer()->askUnsaved = [&asked](const QString &, bool) {
            ++asked;
            return UnsavedPictures::Choice::Cancel;
        };
        switchUser->trigger();
        QTRY_COMPARE(asked, 1);
        QTest::qWait(50);
        QCOMPARE(app->mainFrame(), leaving.data());
        QVERIFY(leaving->isVisible());
        QCOMPARE(app->CurrentUser.name, QStringLiteral("MASTER"));

        leaving->imageViewer()->askUnsaved = [](const QString &, bool) { return UnsavedPictures::Choice::Discard; };
        answerLogin(QStringLiteral("clerk"), kClerkPassword);
        switchUser->trigger();
        QTRY_VERIFY(app->mainFrame() != leaving.data());
        QTRY_VERIFY(leaving.isNull()); // gone, with his windows
        CMainFrame *frame = app->mainFrame();
        QVERIFY(QTest::qWaitForWindowExposed(frame));
        QCOMPARE(app->CurrentUser.name, QStringLiteral("CLERK"));
        QVERIFY(frame->mdiArea()->subWindowList().isEmpty());
        QVERIFY(!frame->commandAction(CommandId::Users)->isEnabled());
        QVERIFY(frame->commandAction(CommandId::Search)->isEnabled());
        auto *pane = frame->statusBar()->findChild<QLabel *>(QStringLiteral("userPane"));
        QVERIFY(pane && pane->text().contains(QStringLiteral("CLERK")));

        // Cancelled: the same frame comes back, the same user in it.
        answerLogin({}, {}, true);
        frame->commandAction(CommandId::SwitchUser)->trigger();
        QTRY_VERIFY(frame->isVisible() && !QApplication::activeModalWidget());
        QTest::qWait(50);
        QCOMPARE(app->mainFrame(), frame);
        QVERIFY(frame->isVisible());
        QCOMPARE(app->CurrentUser.name, QStringLiteral("CLERK"));
        frame->close();
    }
};

int main(int argc, char *argv[])
{
    QTemporaryDir home;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());

    // Lay out a real installation with the setup program.
    const QString bin = qEnvironmentVariable("MARQELO_BIN_DIR");
    QFile passwordFile(home.filePath(QStringLiteral("pw.txt")));
    if (!passwordFile.open(QIODevice::WriteOnly))
        return 1;
    passwordFile.write(kPassword.toUtf8() + '\n');
    passwordFile.close();
    const QString target = home.filePath(QStringLiteral("inst"));
    QDir().mkpath(target);
    QProcess setup;
    setup.start(bin + QStringLiteral("/marqelo-setup"),
                {QStringLiteral("--unattended"), QStringLiteral("--medium"), qEnvironmentVariable("MARQELO_MEDIUM_DIR"),
                 QStringLiteral("--target"), target, QStringLiteral("--start-date"), QStringLiteral("1/1/2024"),
                 QStringLiteral("--admin-password-file"), passwordFile.fileName()});
    if (!setup.waitForFinished(120000) || setup.exitCode() != 0) {
        qCritical("setup failed: %s", setup.readAllStandardError().constData());
        return 1;
    }

    // Started from another folder with a picture named relative to it.
    const QString launchDir = home.filePath(QStringLiteral("launch"));
    QDir().mkpath(launchDir);
    QFile picture(launchDir + QStringLiteral("/scan.jpg"));
    ImageFile::initialise();
    Magick::Image scan(Magick::Geometry(8, 8), Magick::Color("red"));
    scan.write(picture.fileName().toStdString());
    // Not a picture, whatever its name says.
    QFile notPicture(target + QStringLiteral("/COM/Text.jpg"));
    if (!notPicture.open(QIODevice::WriteOnly))
        return 1;
    notPicture.write("plain text");
    notPicture.close();
    QDir::setCurrent(launchDir);

    QByteArray program = "marqelo";
    QByteArray homeOption = "--home";
    QByteArray homeValue = target.toUtf8();
    QByteArray file = "scan.jpg";
    char *appArgv[] = {program.data(), homeOption.data(), homeValue.data(), file.data(), nullptr};
    int appArgc = 4;
    CMarqeloApp app(appArgc, appArgv);
    app.setPluginFolder(bin);
    app.setManualFolders({kManualDir});
    TestMarqeloApp test;
    test.m_launchedFile = picture.fileName();
    app.setUrlOpener([&test](const QUrl &url) {
        test.m_opened.append(url);
        return test.m_acceptOpen;
    });
    QString error;
    if (!app.construct(&error)) {
        qCritical("construct failed: %s", qPrintable(error));
        return 1;
    }
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cmarqeloapp.moc"
