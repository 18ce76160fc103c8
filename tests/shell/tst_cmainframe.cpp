/*
 * Drives the real main frame through Qt Test against a throwaway data directory, checking what
 * each user may do and what a run leaves for the next one. initTestCase() creates the database and
 * the two users, MASTER and CLERK, that the later tests share. A test then gets its frame from
 * loggedIn(), which answers the login dialog and creates the frame without showing it, or from
 * startedAs(), which also shows it as a program start does. Both return a Session that owns the
 * profile, the login record and the frame, and naming the same profile twice is how a restart is
 * simulated. Modal dialogs block the code that opens them, so whatever must happen inside one is
 * queued on a zero timer before the command is triggered.
 */
#include "CCardDlg.h"
#include "CClassDlg.h"
#include "ReportRequest.h"
#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "ReceivedFilesWatch.h"
#include "CommandIds.h"
#include "CFReport.h"
#include "CardFilesGrid.h"
#include "ImageCommands.h"
#include "ViewerCommands.h"
#include "UnsavedPictures.h"
#include "ScannerCommands.h"
#include "../scanner/SaneTestBackend.h"
#include "Database.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "Profile.h"
#include "UserAdmin.h"
#include "UserPasswords.h"
#include "../WidgetFit.h"

#include <Magick++.h>

#include <QAction>
#include <QFileInfo>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QKeySequence>
#include <QAbstractButton>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QScopeGuard>
#include <QWindow>
#include <optional>
#include <QSignalSpy>
#include <functional>
#include <memory>
#include <QStatusBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

// The frame's creation and command routing: login first, then the archive toolbar whose
// buttons follow the logged-in user's permissions; the classification dialog exists hidden
// from the start and command 32920 shows it.
namespace {

// A report of card 1's rows, titled.
ReportRequest cardOneReport()
{
    // Callers that need another title or none change the returned copy before handing it to
    // openReport(). The single entry in params fills the one placeholder of the query, so the two
    // must be kept in step.
    ReportRequest request;
    request.query = QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ?");
    request.params = {1};
    request.title = QStringLiteral("تقرير");
    request.mode = 2;
    return request;
}

} // namespace

// The tests run in the order they are declared and share m_dir, so files, profiles and users
// written by one are seen by the next. Each test builds its own frame, and a failing QVERIFY or
// QCOMPARE leaves only the function it stands in, which is why clean-up that must happen is tied
// to destructors or scope guards.
class TestMainFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. A failed check here makes Qt Test skip all the tests, since
    // none of them could log in without the database and its users.
    void initTestCase()
    {
        // Set on the application, so frames and dialogs created later inherit the right-to-left
        // direction unless they set their own.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // Every test logs in at least once, so the password hash is kept at its lowest cost for
        // the whole run; it has to be set before the two passwords below are hashed.
        PasswordHash::useMinimumCost(true);
        QVERIFY(m_dir.isValid());
        // Every frame's scanner link sees SANE's simulated scanners only.
        QVERIFY(useSaneTestBackend(m_saneConfig));
        // The data directory lies inside the application directory m_dir.path(), and the frame's
        // constructor is given both paths separately.
        m_dataDir = m_dir.filePath(QStringLiteral("DataBase"));
        QDir().mkpath(m_dataDir);
        QDir().mkpath(m_dir.filePath(QStringLiteral("COM")));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));
        // Gives MASTER the password that answerLogin() types. The call works on the user the new
        // database already holds, so it must follow Database::create().
        QVERIFY2(UserPasswords::setPasswordIfEmpty(m_dataDir, QStringLiteral("MASTER"), QStringLiteral("pw"), &error),
                 qPrintable(error));
        // The second user has exactly one permission, which makes it the counterpart to MASTER
        // wherever a test compares an allowed command with a refused one.
        UserEntry clerk;
        clerk.name = QStringLiteral("CLERK");
        clerk.password = QStringLiteral("pw");
        clerk.permissions[6] = true; // search only
        QVERIFY2(UserAdmin(m_dataDir).addUser(clerk, &error), qPrintable(error));
    }

    // A refused login must make create() return false before any toolbar or dialog is built, and
    // must leave the caller's login record without a name.
    void cancelledLoginBuildsNothing()
    {
        Profile profile(m_dir.filePath(QStringLiteral("cancel.ini")));
        LoginUser user;
        CMainFrame frame(m_dir.path(), m_dataDir, profile, user);
        // Queued before create(), because create() does not return while the login dialog is open.
        // The empty name is not used on the cancel path.
        answerLogin({}, true);
        QVERIFY(!frame.create());
        QVERIFY(!frame.findChild<QToolBar *>());
        QVERIFY(!frame.classDialog());
        QVERIFY(user.name.isEmpty());
    }

    // The three flags are the expected enabled states of the classification, users and search
    // commands for the user in that row.
    void toolbarFollowsPermissions_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("classification");
        QTest::addColumn<bool>("users");
        QTest::addColumn<bool>("search");
        QTest::newRow("MASTER holds every permission") << "MASTER" << true << true << true;
        // The name is typed in lower case although the user was added as CLERK, so this row also
        // covers a login that ignores case.
        QTest::newRow("CLERK with search only") << "clerk" << false << false << true;
    }

    void toolbarFollowsPermissions()
    {
        QFETCH(QString, user);
        QFETCH(bool, classification);
        QFETCH(bool, users);
        QFETCH(bool, search);

        auto session = loggedIn(user);
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // The login record holds the name in upper case whatever was typed: "clerk" ends up as
        // "CLERK".
        QCOMPARE(session->user.name, user.toUpper());

        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar178"));
        QVERIFY(toolbar);
        // All three buttons must be on the toolbar for both users; a missing permission disables a
        // button and does not remove it.
        for (const int id : {CommandId::Classification, CommandId::Users, CommandId::Search})
            QVERIFY(toolbar->actions().contains(frame.commandAction(id)));
        QCOMPARE(frame.commandAction(CommandId::Classification)->isEnabled(), classification);
        QCOMPARE(frame.commandAction(CommandId::Users)->isEnabled(), users);
        QCOMPARE(frame.commandAction(CommandId::Search)->isEnabled(), search);

        QVERIFY(frame.classDialog());
        QVERIFY(!frame.classDialog()->isVisible());
        // trigger() does nothing on a disabled action, so one comparison serves both rows: for
        // MASTER the hidden dialog appears, for CLERK it stays hidden.
        frame.commandAction(CommandId::Classification)->trigger();
        // A disabled command cannot be invoked from the toolbar.
        QCOMPARE(frame.classDialog()->isVisible(), classification);
    }

    // The print-job register is open to every user; inside it the rights ex1..ex8 apply.
    void workflowCommandOpensRegister_data()
    {
        // canAdd is the expected state of button1055 inside the register; the command that opens
        // the register is expected to be enabled in both rows.
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("canAdd");
        QTest::newRow("MASTER with every right") << "MASTER" << true;
        QTest::newRow("CLERK with no print-job right") << "clerk" << false;
    }

    void workflowCommandOpensRegister()
    {
        QFETCH(QString, user);
        QFETCH(bool, canAdd);
        auto session = loggedIn(user);
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QAction *command = frame.commandAction(32962);
        QVERIFY(command);
        QVERIFY(frame.findChild<QToolBar *>(QStringLiteral("toolbar178"))->actions().contains(command));
        QVERIFY(command->isEnabled());
        QString seen;
        QString title;
        // Starts as the opposite of the expected value, so the test fails if the dialog or its
        // button is not found. With canAdd true it starts false, and only the real button can turn
        // it true.
        bool newEnabled = !canAdd;
        // Fires inside the event loop that the modal dialog runs during trigger(). It only records
        // what it sees and closes the dialog; the comparisons wait until trigger() has returned,
        // so that a failure cannot leave the dialog open.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                seen = dialog->objectName();
                title = dialog->windowTitle();
                if (auto *button = dialog->findChild<QAbstractButton *>(QStringLiteral("button1055")))
                    newEnabled = button->isEnabled();
                dialog->close();
            }
        });
        // Returns only after the queued function has closed the dialog, so seen, title and
        // newEnabled are final on the next line.
        command->trigger();
        QCOMPARE(seen, QStringLiteral("dialog202"));
        QCOMPARE(title, user.toUpper());
        QCOMPARE(newEnabled, canAdd);
    }

    void workspaceBarToggles()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // A child widget is not visible while its window is hidden, so without this call the bar
        // would look hidden whatever the command did.
        frame.show();
        QVERIFY(frame.workspaceBar());
        QVERIFY(!frame.workspaceBar()->isVisible()); // shown by start-up once the frame is up
        auto *mainToolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar128"));
        QVERIFY(mainToolbar);
        // value(0) yields null for an empty toolbar instead of asserting, so the missing button
        // shows up as a failed comparison.
        QCOMPARE(mainToolbar->actions().value(0), frame.commandAction(CommandId::WorkspaceBar));
        frame.commandAction(CommandId::WorkspaceBar)->trigger();
        QVERIFY(frame.workspaceBar()->isVisible());
        frame.commandAction(CommandId::WorkspaceBar)->trigger();
        QVERIFY(!frame.workspaceBar()->isVisible());
    }

    // The dialog is created on first use and then kept: hiding it and asking again must reuse the
    // same object, so exactly one child named dialog184 may exist afterwards.
    void searchCommandCreatesDialogOnce()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QVERIFY(!frame.findChild<QDialog *>(QStringLiteral("dialog184")));
        frame.commandAction(CommandId::Search)->trigger();
        auto *dialog = frame.findChild<QDialog *>(QStringLiteral("dialog184"));
        QVERIFY(dialog && dialog->isVisible());
        // Hidden rather than destroyed, so the second trigger meets an existing dialog and would
        // be caught creating another.
        dialog->hide();
        frame.commandAction(CommandId::Search)->trigger();
        QCOMPARE(frame.findChildren<QDialog *>(QStringLiteral("dialog184")).size(), 1);
    }

    // Runs as CLERK, who holds the search permission only, to show that opening the card depends
    // on no permission while the row commands depend on the state of the card itself.
    void cardDialogAndItsRowCommands()
    {
        auto session = loggedIn(QStringLiteral("clerk"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QVERIFY(frame.cardDialog());
        QVERIFY(!frame.cardDialog()->isVisible());
        // No permission governs the card dialog.
        QVERIFY(frame.commands().isEnabled(CommandId::Card));
        frame.commandAction(CommandId::Card)->trigger();
        QVERIFY(frame.cardDialog()->isVisible());
        // The row-delete commands follow the dialog's editing flag.
        for (const int id : {CommandId::DeleteAttachment, CommandId::DeleteText, CommandId::EnterText})
            QCOMPARE(frame.commands().isEnabled(id), frame.cardDialog()->isCardEditing());
        // Viewing an attachment is not tied to the editing flag and is already enabled here.
        QVERIFY(frame.commands().isEnabled(CommandId::ViewAttachment));
    }

    // Search in the computer: a button of the archive toolbar, in its place before the
    // classification button, and the card's files menu item; both open the modal dialog 185,
    // over the card when asked from the card.
    void fileFinderFromToolbarAndCard()
    {
        auto session = loggedIn(QStringLiteral("clerk"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar178"));
        QAction *finder = frame.commandAction(CommandId::FindInComputer);
        QVERIFY(finder && finder->isEnabled());
        const QList<QAction *> buttons = toolbar->actions();
        // Both positions come from the same list, so this demands direct neighbours: if
        // classification stands at 5, the finder must stand at 4.
        QCOMPARE(buttons.indexOf(finder) + 1, buttons.indexOf(frame.commandAction(CommandId::Classification)));
        // The button needs an accessible name of its own, which is looked up on the widget the
        // toolbar made for the action.
        QVERIFY(!toolbar->widgetForAction(finder)->accessibleName().isEmpty());

        // Records the parent of the dialog that was opened. It stays null if no dialog185 came up,
        // so the comparisons below also prove that the dialog appeared.
        QWidget *openedOver = nullptr;
        // Used for both openings. It reacts to dialog185 only, and rejecting the dialog ends its
        // loop so that trigger() can return.
        const auto closeFinder = [&openedOver] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal->objectName() == QStringLiteral("dialog185")) {
                openedOver = modal->parentWidget();
                static_cast<QDialog *>(modal)->reject();
            }
        };
        QTimer::singleShot(0, this, closeFinder);
        finder->trigger();
        QCOMPARE(openedOver, &frame);

        // Cleared so that the second comparison cannot pass on the value left by the toolbar's
        // run.
        openedOver = nullptr;
        // The second opening starts from the card's own menu item, and the expected parent is then
        // the card and not the frame.
        frame.cardDialog()->show();
        auto *item = frame.cardDialog()->findChild<QAction *>(QStringLiteral("action32924"));
        QVERIFY(item && item->isEnabled());
        QTimer::singleShot(0, this, closeFinder);
        item->trigger();
        QCOMPARE(openedOver, static_cast<QWidget *>(frame.cardDialog()));
    }

    void reportRequestOpensTab()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QVERIFY(!frame.commands().isEnabled(CommandId::PrintPreview)); // no report open
        ReportRequest request = cardOneReport();
        // The same request is opened twice on purpose: windows are not shared between equal
        // requests, so two must result.
        frame.openReport(request);
        frame.openReport(request);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2); // every request opens a new window
        QVERIFY(frame.commands().isEnabled(CommandId::PrintPreview)); // MASTER may print
        // subWindowList() lists windows in creation order by default, so first() is the oldest
        // report and last() the newest.
        QCOMPARE(frame.mdiArea()->subWindowList().first()->windowTitle(), QStringLiteral("تقرير"));
        // A request without a title still gives its tab a name.
        request.title.clear();
        frame.openReport(request);
        QCOMPARE(frame.mdiArea()->subWindowList().last()->windowTitle(), QStringLiteral("تقرير"));
        // Closed windows are deleted later from the event loop, so the list is polled until it is
        // empty rather than read once.
        frame.mdiArea()->closeAllSubWindows();
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
    }

    // The report's "view" (32944) reaches the image viewer through the frame.
    void reportViewOpensThePictureInTheViewer()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        const QString picture = m_dir.filePath(QStringLiteral("report-item.png"));
        // A real file of 6 by 4 pixels is written, because the viewer loads it from disk and the
        // status pane must then report these dimensions.
        Magick::Image(Magick::Geometry(6, 4), Magick::Color("blue")).write(picture.toStdString());
        CFReport *report = frame.openReport(cardOneReport());
        // The signal is emitted directly in place of the report's own command, so what is tested
        // is the frame's connection from the report to the viewer.
        emit report->imageViewRequested(picture);
        // One window for the report and one for the picture; the picture is the active one and is
        // titled with the file name without its folder.
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QCOMPARE(frame.mdiArea()->activeSubWindow()->windowTitle(), QStringLiteral("report-item.png"));
        QVERIFY(frame.statusPaneText(4).startsWith(QStringLiteral("(6x4x")));
        // A picture window shows the image menu; a report window does not.
        auto *imageMenu = frame.menuBar()->findChild<QMenu *>(QStringLiteral("menuImage"));
        QVERIFY(imageMenu && imageMenu->menuAction()->isVisible());
        // Activating the report, the first window created, must hide the image menu and empty the
        // size pane again, since both follow the active window.
        frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().first());
        QVERIFY(!imageMenu->menuAction()->isVisible());
        QVERIFY(frame.statusPaneText(4).isEmpty());
    }

    // Only printing is governed by the permission; the test expects the image preview to be
    // enabled for both users as soon as a picture is open.
    void imagePrintingNeedsThePrintPermission_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("print");
        QTest::newRow("MASTER") << "MASTER" << true;
        QTest::newRow("CLERK without print") << "clerk" << false;
    }
    void imagePrintingNeedsThePrintPermission()
    {
        QFETCH(QString, user);
        QFETCH(bool, print);
        auto session = loggedIn(user);
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // Without a picture the command is disabled even for MASTER, so the permission alone is
        // not enough.
        QVERIFY(!frame.commands().isEnabled(ImageCommandId::Print)); // no picture yet
        // newDocument() opens a picture straight from memory, so no file or scanner is needed for
        // the command to have something to act on.
        frame.imageViewer()->newDocument(Magick::Image(Magick::Geometry(4, 4), Magick::Color("white")), QStringLiteral("p"));
        QCOMPARE(frame.commands().isEnabled(ImageCommandId::Print), print);
        QVERIFY(frame.commands().isEnabled(ImageCommandId::PrintPreview));
        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar128"));
        QVERIFY(toolbar->actions().contains(frame.commandAction(ImageCommandId::Print)));
        // The toolbar action must agree with the command state checked above, for the refused user
        // as well as for the permitted one.
        QCOMPARE(frame.commandAction(ImageCommandId::Print)->isEnabled(), print);
    }

    // Handing the picture to the card stores it as a JPEG and adds one row with image 3.
    void handOverAddsOneRowToTheCard()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        frame.imageViewer()->newDocument(Magick::Image(Magick::Geometry(8, 6), Magick::Color("red")), QStringLiteral("x"));
        // The path is given without an extension on purpose: the command has to add it, turning
        // "scan" into "scan.jpg" both on disk and in the card's row.
        const QString chosen = m_dir.filePath(QStringLiteral("scan"));
        // pickSavePath is the hook through which the viewer asks for a file name. Replacing it
        // answers at once, where a file dialog would block the test.
        frame.imageViewer()->pickSavePath = [&chosen](const QString &, const QString &, QString *, const QString &) {
            return chosen;
        };
        CardFilesGrid *files = frame.cardDialog()->filesGrid();
        // Counted first so that the test checks for exactly one added row and does not depend on
        // how many the grid starts with.
        const int before = files->rowCount();
        frame.commandAction(ImageCommandId::HandOver)->trigger();
        QCOMPARE(files->rowCount(), before + 1);
        const int row = files->rowCount() - 1;
        QCOMPARE(files->rowAt(row).name, QStringLiteral("scan.jpg"));
        // The size in the row is compared with that of the written file, which also proves that
        // the JPEG exists before the row is added.
        QCOMPARE(files->rowAt(row).size, QFileInfo(chosen + QStringLiteral(".jpg")).size());
        QCOMPARE(files->pathAt(row), chosen + QStringLiteral(".jpg"));
        // An item handed over with an icon (image 3), not a folder row (image 1).
        QVERIFY(files->rowAt(row).withIcon);
        QVERIFY(!files->rowAt(row).folderRow);
    }

    void fullScreenTwiceRestoresBars()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // The frame has to be on the screen, since the test reads the visibility of its child
        // bars.
        frame.show();
        auto *archive = frame.findChild<QToolBar *>(QStringLiteral("toolbar178"));
        // Full screen does not bring back the previous state of the bars: a toolbar hidden
        // beforehand is visible after leaving it.
        archive->hide(); // whatever the state was before, both come back
        QAction *fullScreen = frame.commandAction(CommandId::FullScreen);
        // The same command enters and leaves full screen. Its check mark, the status bar and the
        // frameless window flag must all change together in both directions.
        fullScreen->trigger();
        QVERIFY(frame.isFullScreenOn());
        QVERIFY(fullScreen->isChecked());
        QVERIFY(!frame.statusBar()->isVisible());
        QVERIFY(frame.windowFlags().testFlag(Qt::FramelessWindowHint));
        fullScreen->trigger();
        QVERIFY(!frame.isFullScreenOn());
        QVERIFY(!fullScreen->isChecked());
        QVERIFY(frame.statusBar()->isVisible());
        QVERIFY(archive->isVisible());
        QVERIFY(frame.findChild<QToolBar *>(QStringLiteral("toolbar128"))->isVisible());
        QVERIFY(!frame.windowFlags().testFlag(Qt::FramelessWindowHint));
    }

    // What the user sees after a restart is what he left: the workspace bar shown or hidden
    // as at the last close, over several restarts.
    void workspaceBarKeepsItsStateOverRestarts_data()
    {
        // One row for each state the bar can have when the frame closes.
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown at close") << true;
        QTest::newRow("hidden at close") << false;
    }

    void workspaceBarKeepsItsStateOverRestarts()
    {
        QFETCH(bool, shown);
        // Gives each row a profile of its own, bar-1 or bar-0, so that the state stored by one row
        // cannot reach the other.
        const QString ini = QStringLiteral("bar-%1").arg(shown);
        {
            // The first session lives in its own block and is destroyed before the loop opens the
            // same profile again, as the end of a program run would do.
            auto session = startedAs(QStringLiteral("MASTER"), ini);
            QVERIFY(session);
            CMainFrame &frame = session->frame;
            QVERIFY(frame.workspaceBar()->isVisible()); // nothing stored yet: shown
            // The bar starts visible, so one toggle is enough to hide it; in the other row it is
            // left alone.
            if (!shown)
                frame.commandAction(CommandId::WorkspaceBar)->trigger();
            QCOMPARE(frame.workspaceBar()->isVisible(), shown);
            // Closing is what stores the state, so each run has to end with it before the next one
            // starts.
            frame.close();
        }
        // Two restarts are needed because each run also stores the state again when it closes. A
        // state that is restored correctly but written back wrongly would only show in the second
        // run.
        for (int restart = 1; restart <= 2; ++restart) {
            auto session = startedAs(QStringLiteral("MASTER"), ini);
            QVERIFY(session);
            CMainFrame &frame = session->frame;
            QVERIFY2(frame.workspaceBar()->isVisible() == shown, qPrintable(QStringLiteral("restart %1").arg(restart)));
            frame.close();
        }
    }

    // Full screen belongs to one run: closing in it stores the frame as it was before, so
    // the next start shows the normal window with its toolbars and workspace bar.
    void closingInFullScreenStoresTheLayoutBefore()
    {
        const QString ini = QStringLiteral("full-screen");
        {
            auto session = startedAs(QStringLiteral("MASTER"), ini);
            QVERIFY(session);
            CMainFrame &frame = session->frame;
            // A position and size unlike a default placement, so the comparison of the top left
            // corner after the restart can only succeed through the stored geometry.
            frame.setGeometry(QRect(QPoint(60, 70), QSize(700, 500)));
            frame.commandAction(CommandId::FullScreen)->trigger();
            QVERIFY(frame.isFullScreenOn());
            // Makes sure the bars really are hidden at the moment of closing; otherwise the checks
            // after the restart would prove nothing.
            QVERIFY(!frame.findChild<QToolBar *>(QStringLiteral("toolbar178"))->isVisible());
            frame.close();
        }
        // Same profile as in the block above, whose frame is already gone. The stored layout must
        // be the one from before full screen: position 60, 70, with both toolbars, the status bar
        // and the workspace bar.
        auto session = startedAs(QStringLiteral("MASTER"), ini);
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QVERIFY(!frame.isFullScreenOn());
        QVERIFY(!frame.isMaximized());
        QVERIFY(!frame.windowFlags().testFlag(Qt::FramelessWindowHint));
        QCOMPARE(frame.geometry().topLeft(), QPoint(60, 70));
        QVERIFY(frame.findChild<QToolBar *>(QStringLiteral("toolbar178"))->isVisible());
        QVERIFY(frame.findChild<QToolBar *>(QStringLiteral("toolbar128"))->isVisible());
        QVERIFY(frame.statusBar()->isVisible());
        QVERIFY(frame.workspaceBar()->isVisible());
    }

    // The two menu style commands behave as alternatives: choosing one checks it and unchecks the
    // other. A new frame starts with Fusion, so the test begins and ends in the same style.
    void menuStyleSwitches()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QCOMPARE(frame.menuStyle(), QStringLiteral("Fusion"));
        frame.commandAction(CommandId::MenuStyleDefault)->trigger();
        QCOMPARE(frame.menuStyle(), QStringLiteral("Windows"));
        QVERIFY(frame.commandAction(CommandId::MenuStyleDefault)->isChecked());
        QVERIFY(!frame.commandAction(CommandId::MenuStyleXP)->isChecked());
        frame.commandAction(CommandId::MenuStyleXP)->trigger();
        QCOMPARE(frame.menuStyle(), QStringLiteral("Fusion"));
    }

    // With nothing stored the frame takes most of the screen, not a small window in a corner.
    // Under the frame's style a message box's buttons show their Arabic caption whole: the
    // standard icons that ran over the caption in a right-to-left button are left out.
    void messageBoxButtonsShowTheirCaptionWhole()
    {
        // Declared before the session and the box and installed before the box is built, because
        // standard buttons take their captions from the translator in force when they are created.
        QTranslator arabic;
        QVERIFY(arabic.load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        QCoreApplication::installTranslator(&arabic);
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        QMessageBox box(QMessageBox::Information, QStringLiteral("Marqelo"), QStringLiteral("اختر تصنيف واحد على الاقل"),
                        QMessageBox::Ok | QMessageBox::Cancel, &session->frame);
        box.setLayoutDirection(Qt::RightToLeft);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        // Proves that the Arabic translation is active, without which the width check below would
        // measure English captions.
        QCOMPARE(ok->text(), QStringLiteral("حسنًا"));
        for (QAbstractButton *button : box.buttons())
            QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
        // cutTexts() returns the texts that do not fit their widgets, so an empty list is the
        // passing result and the failure message names the texts concerned.
        const QStringList cut = WidgetFit::cutTexts(&box);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Takes the translation out again so that later tests see untranslated Qt texts. After an
        // early return the translator's destructor does the same.
        QCoreApplication::removeTranslator(&arabic);
    }

    void opensOverMostOfTheScreenWhenNothingIsStored()
    {
        // No other test uses this profile name, so there is no stored layout and the frame has to
        // choose its own placement.
        auto session = startedAs(QStringLiteral("MASTER"), QStringLiteral("nothing-stored"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        const QRect available = frame.screen()->availableGeometry();
        const QRect placed = frame.frameGeometry();
        // Either maximized or at least nine tenths of the available area in both directions: on
        // 1920 by 1080 available pixels, that means 1728 by 972 or more.
        QVERIFY2(frame.isMaximized()
                     || (placed.width() >= available.width() * 0.9 && placed.height() >= available.height() * 0.9),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                .arg(placed.width()).arg(placed.height()).arg(available.width()).arg(available.height())));
        // The outer frame is checked, title bar included, so the window may not reach beyond the
        // usable part of the screen.
        QVERIFY(available.contains(placed));
        const QStringList cut = WidgetFit::cutTexts(&frame);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // A report fits beside the toolbar and the workspace bar: its status line and its
        // grids' headers are whole.
        QVERIFY(frame.workspaceBar()->isVisible());
        ReportRequest request = cardOneReport();
        frame.openReport(request);
        // value(0) gives null when no window was opened, which the next check reports instead of
        // an assertion in the list.
        QMdiSubWindow *report = frame.mdiArea()->subWindowList().value(0);
        QVERIFY(report);
        QTRY_VERIFY(report->isVisible());
        // Compared with the viewport, which is the part of the MDI area that really shows windows,
        // after the toolbars and the workspace bar have taken their share.
        QVERIFY2(report->width() <= frame.mdiArea()->viewport()->width(),
                 qPrintable(QStringLiteral("report %1 px in an area of %2 px")
                                .arg(report->width()).arg(frame.mdiArea()->viewport()->width())));
        const QStringList reportCut = WidgetFit::cutTexts(report);
        QVERIFY2(reportCut.isEmpty(), qPrintable(reportCut.join(QLatin1Char('\n'))));
        // Restored to its default placement (most of the screen), the report still fits.
        frame.showNormal();
        QTRY_VERIFY(!frame.isMaximized());
        // Polled, because the new window size reaches the MDI area and its windows through later
        // events and not within showNormal().
        QTRY_VERIFY2(report->width() <= frame.mdiArea()->viewport()->width(),
                     qPrintable(QStringLiteral("report %1 px in an area of %2 px")
                                    .arg(report->width()).arg(frame.mdiArea()->viewport()->width())));
        frame.mdiArea()->closeAllSubWindows();
    }

    // Select Source and Acquire stand in the File menu before Exit; the card's scanner item
    // acquires too, and the pages open as image documents of the frame.
    void scannerCommandsInFileAndCardMenus()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        auto *file = frame.findChild<QMenu *>(QStringLiteral("menuFile"));
        QVERIFY(file);
        const QList<QAction *> items = file->actions();
        // indexOf() gives -1 for an action that is not in the menu. The check that select is not
        // negative therefore has to come before the neighbour check, which would otherwise accept
        // a missing entry followed by position 0.
        const qsizetype select = items.indexOf(frame.commandAction(ScannerCommands::SelectSource));
        const qsizetype acquire = items.indexOf(frame.commandAction(ScannerCommands::Acquire));
        QVERIFY(select >= 0);
        QCOMPARE(acquire, select + 1);
        QVERIFY(acquire < items.indexOf(frame.commandAction(CommandId::Exit)));
        // On the main toolbar, Acquire follows Print and has a picture of its own.
        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar128"));
        QVERIFY(toolbar);
        const QList<QAction *> buttons = toolbar->actions();
        QCOMPARE(buttons.indexOf(frame.commandAction(ScannerCommands::Acquire)),
                 buttons.indexOf(frame.commandAction(ImageCommandId::Print)) + 1);
        QVERIFY(!frame.commandAction(ScannerCommands::Acquire)->icon().isNull());
        // True here because initTestCase() has set up SANE's simulated scanners; the acquisition
        // below relies on that.
        QVERIFY(frame.scanner()->link()->isAvailable());
        // The card has its own menu item for scanning, separate from the frame's action, and both
        // must lead to the same scanner object.
        auto *item = frame.cardDialog()->findChild<QAction *>(QStringLiteral("action32825"));
        QVERIFY(item);
        QVERIFY(item->isEnabled());
        // Connected before the trigger so that no signal can be missed. The acquisition runs on
        // while the event loop turns, and up to 60 seconds are allowed for it.
        QSignalSpy done(frame.scanner(), &ScannerCommands::acquisitionDone);
        item->trigger();
        QVERIFY(done.wait(60000));
        QStringList titles;
        for (QMdiSubWindow *window : frame.mdiArea()->subWindowList())
            titles << window->windowTitle();
        // The simulated scanner delivers ten pages, each opened in a window of its own and
        // numbered from 1 in creation order.
        QCOMPARE(titles.size(), 10);
        QCOMPARE(titles.first(), QStringLiteral("صورة ممسوحة 1"));
        QCOMPARE(titles.last(), QStringLiteral("صورة ممسوحة 10"));
        // The pages were never saved: their tabs ask before they close.
        frame.imageViewer()->askUnsaved = [](const QString &, bool) { return UnsavedPictures::Choice::Discard; };
        frame.mdiArea()->closeAllSubWindows();
    }

    // The File menu ends with Exit, also on Ctrl+Q; leaving that way stores the frame as
    // closing it does.
    void exitClosesTheFrame()
    {
        // startedAs() and not loggedIn(), because a shortcut pressed on the keyboard needs a frame
        // that is shown and active.
        auto session = startedAs(QStringLiteral("MASTER"), QStringLiteral("exit"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QAction *exit = frame.commandAction(CommandId::Exit);
        QVERIFY(exit);
        auto *file = frame.findChild<QMenu *>(QStringLiteral("menuFile"));
        QVERIFY(file);
        QCOMPARE(file->actions().constLast(), exit);
        QCOMPARE(exit->text(), QStringLiteral("خروج"));
        QCOMPARE(exit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        // Key events reach a window's shortcuts only while the window is active, so the key is not
        // sent before that.
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        // Counts the frame's closing signal, which must be sent exactly once for one exit.
        QSignalSpy closing(&frame, &CMainFrame::closing);
        QTest::keyClick(&frame, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(closing.count(), 1);
        // The layout is read back from the session's own profile, which shows that leaving through
        // Exit has stored it.
        QVERIFY(!session->profile.readFrameLayout().isEmpty());
    }

    // Leaving with pictures that hold unsaved work asks once about all of them; cancelling
    // keeps the program running with the pictures as they were, and nothing is stored.
    void exitAsksAboutUnsavedPictures()
    {
        auto session = startedAs(QStringLiteral("MASTER"), QStringLiteral("unsaved"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // A picture made in memory and never saved counts as unsaved work, which is what makes
        // Exit ask.
        QImage page(30, 20, QImage::Format_RGB32);
        page.fill(Qt::white);
        frame.imageViewer()->newDocument(page, QStringLiteral("Acquired Image 1"));
        QStringList asked;
        // Captured by reference below, so changing this variable later changes the reply to the
        // next question without replacing the hook.
        UnsavedPictures::Choice answer = UnsavedPictures::Choice::Cancel;
        // The configured answer is given only when several is true; a question asked with false is
        // cancelled. The second exit can therefore succeed only if the frame asks its question
        // about all the pictures together.
        frame.imageViewer()->askUnsaved = [&](const QString &question, bool several) {
            asked << question;
            return several ? answer : UnsavedPictures::Choice::Cancel;
        };
        QSignalSpy closing(&frame, &CMainFrame::closing);
        frame.commandAction(CommandId::Exit)->trigger();
        // The question must name the picture concerned, and after Cancel the frame is still
        // visible, has sent no closing signal and still holds its one window.
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.first().contains(QStringLiteral("Acquired Image 1")));
        QVERIFY(frame.isVisible());
        QCOMPARE(closing.count(), 0);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);

        answer = UnsavedPictures::Choice::Discard;
        // The same command with the other answer: a second question is asked, and this time the
        // frame closes. Both counts are totals over the two attempts, hence two questions but one
        // closing signal.
        frame.commandAction(CommandId::Exit)->trigger();
        QCOMPARE(asked.size(), 2);
        QTRY_VERIFY(!frame.isVisible());
        QCOMPARE(closing.count(), 1);
    }

    // Files waiting in the user's received-files folder at start are announced once the main
    // window is on the screen, over it (owned by it), not behind it while it is being built.
    void startUpAnnouncementOpensOverTheShownFrame()
    {
        // The folder is found through the same function the program uses, with the user's name in
        // upper case as it is stored.
        const QString folder = ReceivedFilesWatch::folderOf(m_dataDir, QStringLiteral("CLERK"));
        QVERIFY(QDir().mkpath(folder));
        // Runs on every way out of the test, including a failed check, so the two files are not
        // announced to CLERK in a later test.
        const auto removeFolder = qScopeGuard([folder] { QDir(folder).removeRecursively(); });
        for (const char *name : {"a.pdf", "b.jpg"}) {
            QFile file(folder + QLatin1Char('/') + QLatin1String(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        // What the main window looked like when the box came on the screen.
        struct Seen
        {
            QString text;
            bool frameOnScreen = false;
            bool overTheFrame = false;
        };
        // Empty until the box appears, which lets the test wait for it and also tells a box that
        // never came from one that came too early.
        std::optional<Seen> seen;
        // An event filter is used because the state has to be captured at the instant the box is
        // shown. Reading it after start-up would no longer tell whether the frame was already on
        // the screen.
        struct Watch final : QObject
        {
            std::function<void(QMessageBox *)> onShow;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Show && watched->objectName() == QStringLiteral("announcement"))
                    if (auto *box = qobject_cast<QMessageBox *>(watched))
                        onShow(box);
                // The event is only observed; returning false lets it continue to its receiver, so
                // the box is shown as usual.
                return false;
            }
        } watch;
        // Only the first showing is recorded, so a later one cannot overwrite what was true when
        // the box first appeared.
        watch.onShow = [&seen](QMessageBox *box) {
            if (seen)
                return;
            // Looks for the frame among the visible top-level windows, since the session variable
            // has not been assigned yet if the box appears while startedAs() is still running. If
            // the frame is not visible it stays null and both flags become false.
            QWidget *frame = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QStringLiteral("mainFrame128") && widget->isVisible())
                    frame = widget;
            // Exposed means that the window system really shows the window, which is stricter than
            // isVisible(). For ownership the window of the parent is compared, so a parent that is
            // a child widget of the frame counts as well.
            seen = Seen{box->text(), frame && frame->windowHandle() && frame->windowHandle()->isExposed(),
                        frame && box->parentWidget() && box->parentWidget()->window() == frame};
        };
        // Installed on the application before the start, because startedAs() processes events and
        // the box may already be shown before it returns.
        qApp->installEventFilter(&watch);
        auto session = startedAs(QStringLiteral("clerk"), QStringLiteral("announce"));
        QVERIFY(session);
        QTRY_VERIFY(seen.has_value());
        qApp->removeEventFilter(&watch);
        // Two files were created, so the text must be the one made for a count of 2.
        QCOMPARE(seen->text, ReceivedFilesWatch::firstLookMessage(2));
        QVERIFY(seen->frameOnScreen);
        QVERIFY(seen->overTheFrame);
        QMessageBox *box = session->frame.workspaceBar()->announcementBox();
        QVERIFY(box && box->isVisible());
        // The window system has its own notion of ownership, separate from the widget parent. It
        // is set up with some delay, hence the repeated comparison.
        QTRY_COMPARE(box->windowHandle()->transientParent(), session->frame.windowHandle());
        box->close();
    }

    // Every command of the archive toolbar stands in the «أرشيف» menu too, and the daily path
    // has its keys there.
    void archiveMenuHoldsTheToolbarAndTheDailyKeys_data()
    {
        // Each row pairs a command with the one shortcut its action must carry; the test itself
        // takes MASTER so that permissions play no part.
        QTest::addColumn<int>("id");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("new card") << CommandId::NewCard << QKeySequence(Qt::CTRL | Qt::Key_N);
        QTest::newRow("save card") << CommandId::SaveCard << QKeySequence(Qt::CTRL | Qt::Key_Return);
        QTest::newRow("search") << CommandId::Search << QKeySequence(Qt::CTRL | Qt::Key_F);
        QTest::newRow("archive from a basket") << CommandId::ArchiveSelected << QKeySequence(Qt::CTRL | Qt::Key_E);
        QTest::newRow("next basket page") << CommandId::NextBasketPage << QKeySequence(Qt::CTRL | Qt::Key_PageDown);
        QTest::newRow("previous basket page") << CommandId::PreviousBasketPage << QKeySequence(Qt::CTRL | Qt::Key_PageUp);
        QTest::newRow("received files") << CommandId::ReceivedFiles << QKeySequence(Qt::CTRL | Qt::Key_R);
    }

    void archiveMenuHoldsTheToolbarAndTheDailyKeys()
    {
        QFETCH(int, id);
        QFETCH(QKeySequence, key);
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        auto *archive = frame.menuBar()->findChild<QMenu *>(QStringLiteral("menuArchive"));
        QVERIFY(archive);
        QVERIFY(!archive->title().isEmpty());
        const QList<QAction *> items = archive->actions();
        // Separators are skipped because each bar or menu has its own; every other toolbar action
        // must be the very same object in the menu, not a copy with an equal caption.
        for (QAction *button : frame.findChild<QToolBar *>(QStringLiteral("toolbar178"))->actions())
            QVERIFY2(button->isSeparator() || items.contains(button), qPrintable(button->text()));
        QAction *action = frame.commandAction(id);
        QVERIFY(action);
        QVERIFY(items.contains(action));
        QCOMPARE(action->shortcut(), key);
    }

    // No key does two things in one window: the frame's commands among themselves, and the
    // card's window, where Ctrl+S stores the card.
    void keysDoNotClash()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // Returns one line for each key that has more than one owner, listing the owners. Actions
        // are identified by caption and shortcuts by object name, so an empty result means every
        // key has a single owner.
        const auto clashes = [](const QList<QAction *> &actions, const QList<QShortcut *> &shortcuts) {
            QMultiHash<QKeySequence, QString> owners;
            // The same action may be met several times, since it can be attached to more than one
            // widget. The test for an existing pair of key and caption keeps it from clashing with
            // itself: "Save" on a menu and a toolbar counts once for its key.
            for (QAction *action : actions)
                for (const QKeySequence &key : action->shortcuts())
                    if (!owners.contains(key, action->text()))
                        owners.insert(key, action->text());
            for (QShortcut *shortcut : shortcuts)
                owners.insert(shortcut->key(), shortcut->objectName());
            QStringList found;
            for (const QKeySequence &key : owners.uniqueKeys())
                if (owners.count(key) > 1)
                    found << key.toString() + QLatin1String(": ") + QStringList(owners.values(key)).join(QLatin1String(", "));
            return found;
        };
        // findChildren() also reaches the actions of dialogs that belong to the frame. Only those
        // attached to the frame or directly parented by it are kept, because only they compete for
        // keys in the frame's window.
        QList<QAction *> frameActions = frame.findChildren<QAction *>();
        frameActions.removeIf([&frame](QAction *action) { return !action->associatedObjects().contains(&frame)
                                                                 && action->parent() != &frame; });
        QStringList found = clashes(frameActions, {});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(" | "))));
        CCardDlg *card = frame.cardDialog();
        // An action can be attached to the card or to one of its child widgets, so both are
        // gathered. Duplicates are harmless here, as clashes() counts each pair of key and caption
        // once.
        QList<QAction *> cardActions = card->actions();
        for (QWidget *child : card->findChildren<QWidget *>())
            cardActions += child->actions();
        // Only the card's own window: a progress window it opens has its own Esc.
        QList<QShortcut *> cardShortcuts = card->findChildren<QShortcut *>();
        cardShortcuts.removeIf([card](QShortcut *shortcut) {
            return !shortcut->parentWidget() || shortcut->parentWidget()->window() != card;
        });
        found = clashes(cardActions, cardShortcuts);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1String(" | "))));
        // Checked separately because an empty clash list would also result if the shortcut did not
        // exist at all.
        QVERIFY(card->findChild<QShortcut *>(QStringLiteral("saveCardShortcut")));
        QCOMPARE(card->findChild<QShortcut *>(QStringLiteral("saveCardShortcut"))->key(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    // The keys work from the keyboard: Ctrl+N gives a new card in front, Ctrl+F the search.
    void dailyKeysOpenTheirWindows()
    {
        auto session = startedAs(QStringLiteral("MASTER"), QStringLiteral("keys"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // Shortcuts work only in the active window, so the frame is activated before each key
        // press and the test waits until that has taken effect.
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(frame.cardDialog()->isVisible());
        // Visible alone is not enough: the card must be in its composing state, ready for a new
        // entry.
        QCOMPARE(frame.cardDialog()->state(), CCardDlg::State::Composing);
        // Puts the card away so that the frame can become active again and receive the second key.
        frame.cardDialog()->hide();
        QApplication::setActiveWindow(&frame);
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(frame.findChild<QDialog *>(QStringLiteral("dialog184")));
        QVERIFY(frame.findChild<QDialog *>(QStringLiteral("dialog184"))->isVisible());
    }

    // The Window menu lists the open windows, the active one checked; choosing one brings it up.
    void windowMenuListsTheOpenWindows()
    {
        auto session = startedAs(QStringLiteral("MASTER"), QStringLiteral("windows"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        // One request is used for both windows; only the title changes in between, which is how
        // the two menu entries are told apart.
        ReportRequest request = cardOneReport();
        request.title = QStringLiteral("الوارد");
        frame.openReport(request);
        request.title = QStringLiteral("الصادر");
        frame.openReport(request);
        auto *window = frame.menuBar()->findChild<QMenu *>(QStringLiteral("menuWindow"));
        QVERIFY(window);
        // The second round repeats the same steps on a menu that has been filled once already, so
        // entries left over from the first round would be found.
        for (int round = 0; round < 2; ++round) { // made afresh each time, never twice
            // The list is filled when the menu is about to open. Emitting the signal triggers that
            // without showing a popup, which would wait for input.
            emit window->aboutToShow();
            QAction *first = window->findChild<QAction *>(QStringLiteral("windowItem1"));
            QAction *second = window->findChild<QAction *>(QStringLiteral("windowItem2"));
            QVERIFY(first && second);
            // findChildren() would also return an old entry still parented to the menu, so a count
            // of 1 shows that the previous list was really removed.
            QCOMPARE(window->findChildren<QAction *>(QStringLiteral("windowItem1")).size(), 1);
            // The ampersand marks the digit as the access key, and the number is the window's
            // position in the list.
            QCOMPARE(first->text(), QStringLiteral("&1 الوارد"));
            QCOMPARE(second->text(), QStringLiteral("&2 الصادر"));
            // The second report was opened last and is therefore active. Triggering the first
            // entry must then move the activation to the first window.
            QVERIFY(second->isChecked() && !first->isChecked());
            first->trigger();
            QCOMPARE(frame.mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("الوارد"));
            // Makes the second window active again, so that the next round starts from the same
            // state and its checks on the check marks hold.
            frame.mdiArea()->setActiveSubWindow(frame.mdiArea()->subWindowList().last());
        }
        frame.mdiArea()->closeAllSubWindows();
    }

    // The status bar says who is logged in.
    void statusBarNamesTheUser()
    {
        auto session = loggedIn(QStringLiteral("clerk"));
        QVERIFY(session);
        // The login was typed as "clerk", while the pane is expected to show the stored upper-case
        // name together with the Arabic word for user.
        auto *pane = session->frame.statusBar()->findChild<QLabel *>(QStringLiteral("userPane"));
        QVERIFY(pane);
        QVERIFY2(pane->text().contains(QStringLiteral("CLERK")), qPrintable(pane->text()));
        QVERIFY(pane->text().contains(QStringLiteral("المستخدم")));
    }

    // What the frame itself shows is Arabic: menus, the workspace bar's title, toolbar
    // buttons and their tips. "XP" names a look, and the product, the colour models and
    // JPEG keep their own names.
    void captionsAreArabic()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        // The word boundaries limit the exemption to whole words: "RGB" is ignored, but the
        // letters in "RGBA" would still be reported.
        const QRegularExpression names(QStringLiteral("\\b(XP|Marqelo|RGB|HSL|YUV|YIQ|XYZ|CMYK|JPEG)\\b"));
        QStringList english;
        // Works on a copy, because remove() changes the string it is called on and the full text
        // is needed for the report. Texts are collected instead of failing at once, so one run
        // lists them all.
        const auto check = [&](const QString &text) {
            if (QString(text).remove(names).contains(latin))
                english << text;
        };
        // A std::function, because a plain lambda cannot call itself by name. It follows submenus
        // to any depth.
        std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
            for (QAction *action : actions) {
                check(action->text());
                // An action without a tip of its own returns one derived from its caption, so this
                // line finds only what the caption check did not when a separate tip was set.
                check(action->toolTip());
                if (action->menu())
                    walk(action->menu()->actions());
            }
        };
        walk(frame.menuBar()->actions());
        for (QToolBar *toolbar : frame.findChildren<QToolBar *>()) {
            check(toolbar->windowTitle());
            walk(toolbar->actions());
        }
        check(frame.workspaceBar()->windowTitle());
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
    }

    void usersCommandOpensUsersDialog()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QString seen;
        // Closes the modal users dialog from inside its own event loop; without it trigger() would
        // not return. If no dialog appears, seen stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                seen = dialog->objectName();
                dialog->close();
            }
        });
        frame.commandAction(CommandId::Users)->trigger();
        QCOMPARE(seen, QStringLiteral("dialog192"));
    }

    // Users added before their received-files folders were made get them when an
    // administrator logs in, and the status bar says whose were made; a clerk's login makes
    // none.
    void administratorsLoginMakesMissingReceivedFolders()
    {
        const QString users = m_dataDir + QStringLiteral("/USERS");
        // Earlier tests have logged MASTER in and may have left these folders, so they are removed
        // to start from the state being tested.
        QDir(users).removeRecursively();
        {
            // The clerk comes first and in a block of its own: the folder must still be missing
            // after this login, and the session has ended before MASTER logs in.
            auto clerk = loggedIn(QStringLiteral("CLERK"));
            QVERIFY(clerk);
            QVERIFY(!QFileInfo::exists(users));
        }
        auto master = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(master);
        // Both users must get a folder from the one login, including the administrator who logs
        // in.
        for (const char *name : {"MASTER", "CLERK"})
            QVERIFY2(QFileInfo(users + QLatin1Char('/') + QLatin1String(name)).isDir(), name);
        // Read straight after creation, before another status message can replace it.
        const QString shown = master->frame.statusBar()->currentMessage();
        QVERIFY2(shown.contains(QStringLiteral("CLERK")) && shown.contains(QStringLiteral("MASTER")), qPrintable(shown));
    }

    void webPageCommandsOpenAndSaveBrowserWindows_data()
    {
        // The address column is what the browser window must be opened on. An empty one means that
        // the file's own path is expected.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("address");
        QTest::newRow("page saved under its site's folder") << "pages/www.example.com/index.htm"
                                                             << "http://www.example.com/index.htm";
        QTest::newRow("plain saved page") << "pages/report.htm" << "";
    }

    // 32934 asks for a page and opens a browser window on its address as a maximized tab
    // titled with it; 32935 reaches the browser window only while one is active.
    void webPageCommandsOpenAndSaveBrowserWindows()
    {
        QFETCH(QString, file);
        QFETCH(QString, address);
        const QString path = m_dir.filePath(file);
        // The rows use nested folders that do not exist yet, so they are made before the file can
        // be created in them.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // An empty file is enough, because its content is not read here; it has to exist for the
        // file dialog to accept its name.
        QFile page(path);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.close();
        if (address.isEmpty())
            address = path;

        // Built by hand because loggedIn() returns only after create(), while here the browser
        // functions are handed to the frame before it is created.
        Session session(m_dir.filePath(QStringLiteral("web.ini")), m_dir.path(), m_dataDir);
        QStringList opened;
        QList<QWidget *> saved;
        // Two functions are passed: one makes the widget for an address, the other saves the page
        // of a given widget. Here they only record their arguments, so no web engine is needed,
        // and a plain label serves as the page.
        session.frame.setBrowserWindows({[&](const QString &where) -> QWidget * {
                                             opened << where;
                                             return new QLabel(where);
                                         },
                                         [&](QWidget *window) { saved << window; }});
        answerLogin(QStringLiteral("MASTER"));
        QVERIFY(session.frame.create());
        CMainFrame &frame = session.frame;
        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar178"));
        for (const int id : {CommandId::OpenWebPage, CommandId::SavePageToCard})
            QVERIFY(toolbar->actions().contains(frame.commandAction(id)));
        QVERIFY(!frame.commandAction(CommandId::SavePageToCard)->isEnabled()); // no page shown

        // Queued before the command, since the file dialog is modal. It picks the prepared file
        // and accepts.
        QTimer::singleShot(0, this, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->selectFile(path);
                // accept() is protected in QFileDialog but public in QDialog; the call is virtual,
                // so QFileDialog's own version still runs.
                static_cast<QDialog *>(dialog)->accept(); // the dialog's own check of the name runs
            }
        });
        frame.commandAction(CommandId::OpenWebPage)->trigger();
        QCOMPARE(opened, QStringList{address});
        QMdiSubWindow *window = frame.mdiArea()->currentSubWindow();
        // Both the title and the maximized state belong to the MDI window around the page, not to
        // the widget the opener returned.
        QVERIFY(window);
        // Titled with the address, read left to right inside the right-to-left frame.
        QCOMPARE(window->windowTitle(), QChar(0x2066) + address + QChar(0x2069));
        QVERIFY(window->isMaximized());
        QVERIFY(frame.commandAction(CommandId::SavePageToCard)->isEnabled());
        frame.commandAction(CommandId::SavePageToCard)->trigger();
        // The saver must receive the widget that the opener returned, not the MDI window wrapped
        // around it.
        QCOMPARE(saved, QList<QWidget *>{window->widget()});

        // A report on top: the save command is not its to take.
        frame.openReport(cardOneReport());
        // The browser window is still open at this point, so the command depends on the active
        // window and not on whether such a window exists.
        QVERIFY(!frame.commandAction(CommandId::SavePageToCard)->isEnabled());
        frame.mdiArea()->closeAllSubWindows();
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
    }

private:
    // A frame with the profile and login record it writes into, which must outlive it.
    struct Session
    {
        // The frame is given references to the profile and the user of this same object, so a
        // Session has to stay where it was built; the helpers therefore hand it around by pointer.
        Session(const QString &ini, const QString &appDir, const QString &dataDir)
            : profile(ini)
            , frame(appDir, dataDir, profile, user)
        {
        }
        // The order of these members matters. They are constructed from top to bottom and
        // destroyed in reverse, so profile and user exist before the frame is built and are still
        // there while it is being destroyed.
        Profile profile;
        LoginUser user;
        CMainFrame frame;
    };

    // A frame created after logging in as name (password "pw"); null when creation failed.
    // The profile is <ini>.ini, by default one per user.
    std::unique_ptr<Session> loggedIn(const QString &name, const QString &ini = {})
    {
        // Without an ini name the profile is named after the user exactly as typed, so tests that
        // log in with the same spelling share one profile file in m_dir.
        auto session = std::make_unique<Session>(m_dir.filePath((ini.isEmpty() ? name : ini) + QStringLiteral(".ini")),
                                                 m_dir.path(), m_dataDir);
        // Must come before create(), which opens the login dialog and waits in it.
        answerLogin(name);
        if (!session->frame.create())
            return nullptr;
        return session;
    }

    // A frame shown as the program's start shows it, with the profile's stored state.
    std::unique_ptr<Session> startedAs(const QString &name, const QString &ini)
    {
        auto session = loggedIn(name, ini);
        if (!session)
            return nullptr;
        // The maximized state is read from the profile by the caller and passed in, so the frame's
        // first appearance already depends on the previous run.
        session->frame.showAtStart(session->profile.readMaximized());
        // Waiting for exposure lets the tests rely on real visibility and geometry; a frame that
        // does not appear in time is reported as null, like a failed login.
        if (!QTest::qWaitForWindowExposed(&session->frame))
            return nullptr;
        return session;
    }

    // Answers the next login dialog with name and the password "pw", or cancels it.
    void answerLogin(const QString &name, bool cancel = false)
    {
        // Only queues the answer and returns at once. The function runs when an event loop next
        // turns, normally that of the login dialog opened by the create() call that follows.
        QTimer::singleShot(0, this, [this, name, cancel] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                // The loop may turn before the dialog is up, so the function queues itself again
                // with the same arguments until a modal dialog exists. Each call should therefore
                // be followed by a login.
                answerLogin(name, cancel);
                return;
            }
            if (cancel) {
                dialog->reject();
                return;
            }
            // Name and password are typed into the dialog's own fields and its button is clicked,
            // so the real login check runs, including the password comparison.
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(QStringLiteral("pw"));
            dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
        });
    }

    // Holds the database, the profiles and the pictures of all tests, and is removed with its
    // contents when the test object is destroyed.
    QTemporaryDir m_dir;
    // Kept as a member because the SANE configuration has to remain on disk for as long as frames
    // may look for scanners.
    QTemporaryDir m_saneConfig;
    QString m_dataDir;
};

// Provides main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code for the class, which is required because the class is declared in a source file
// and not in a header.
QTEST_MAIN(TestMainFrame)
#include "tst_cmainframe.moc"
