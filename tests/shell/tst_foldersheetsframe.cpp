/*
 * Runs a real main frame on a temporary installation and checks which MDI window each way of
 * opening files leads to, and what a sheet passes on. initTestCase() builds one database with two
 * accounts that all tests share, so a file left in a user's folder would turn up in later sheets.
 * Each test gets its own frame from loggedIn(), which answers the login dialog through a queued
 * timer, then acts through commands or workspace bar signals and finds the current sheet with
 * activeSheet(). Sheets fill in asynchronously, so names and cells are used only after isLoading()
 * has turned false.
 */
#include "CCardDlg.h"
#include "CFT.h"
#include "CFV.h"
#include "CDemoView.h"
#include "CGridCtrl.h"
#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "CardFilesGrid.h"
#include "CommandIds.h"
#include "Database.h"
#include "FolderSheet.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "Profile.h"
#include "TransferFiles.h"
#include "UserAdmin.h"
#include "UserPasswords.h"
#include "WorkspaceSources.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

// How the main frame opens folder sheets: command 32954 on the logged-in user's received
// files, a basket source without index file and a folder picked on the workspace bar; and how
// a sheet hands files to the frame's card dialog.
class TestFolderSheetsFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // Must come before the first password is stored: both accounts below are hashed, and every
        // test logs in again.
        PasswordHash::useMinimumCost(true);
        QVERIFY(m_dir.isValid());
        m_dataDir = m_dir.filePath(QStringLiteral("DataBase"));
        QVERIFY(QDir().mkpath(m_dataDir));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("COM/ICONS"))));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));
        // Both accounts get the password that answerLogin() types, so one helper can log in either
        // of them.
        QVERIFY2(UserPasswords::setPasswordIfEmpty(m_dataDir, QStringLiteral("MASTER"), QStringLiteral("pw"), &error),
                 qPrintable(error));
        UserEntry clerk;
        clerk.name = QStringLiteral("CLERK");
        clerk.password = QStringLiteral("pw");
        QVERIFY2(UserAdmin(m_dataDir).addUser(clerk, &error), qPrintable(error));
        // These are the folders that command 32954 opens and that transfers to these users write
        // into.
        for (const char *user : {"MASTER", "CLERK"})
            QVERIFY(QDir(m_dataDir).mkpath(QStringLiteral("USERS/") + QLatin1String(user)));
    }

    // A colleague transfers a file to CLERK; CLERK's command 32954 then shows it.
    void receivedFilesCommandShowsTransferredFile()
    {
        const QString letter = m_dir.filePath(QStringLiteral("letter.txt"));
        QVERIFY(writeFile(letter, "text"));
        TransferFiles transfer(m_dataDir);
        transfer.setPause({});
        QVERIFY(transfer.copy(letter, QStringLiteral("CLERK")).copied());

        // Typed in lower case on purpose: the account is CLERK, and the folder expected below is
        // USERS/CLERK, so the path has to follow the account's name and not the text typed at
        // login.
        auto session = loggedIn(QStringLiteral("clerk"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        auto *toolbar = frame.findChild<QToolBar *>(QStringLiteral("toolbar178"));
        QVERIFY(toolbar);
        QAction *command = frame.commandAction(CommandId::ReceivedFiles);
        QVERIFY(command);
        // The toolbar must hold the very QAction that commandAction() returns, so that enabling or
        // triggering it acts on both at once.
        QVERIFY(toolbar->actions().contains(command));
        QVERIFY(command->isEnabled());

        command->trigger();
        CFT *sheet = activeSheet(frame);
        QVERIFY(sheet);
        QCOMPARE(sheet->document().m_strBasketFolder, QDir(m_dataDir).filePath(QStringLiteral("USERS/CLERK")));
        QVERIFY(sheet->document().isReceivedFiles());
        QCOMPARE(frame.mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("الملفات المستلمة"));
        // The sheet exists as soon as the command returns, but its file names arrive later, so the
        // test runs the event loop until loading ends.
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->names(), QStringList{QStringLiteral("letter.txt")});
        // Enabled here, on the user's own received files; workspaceBarOpensSheets() expects the
        // same command disabled on a sheet over another folder.
        QVERIFY(sheet->menu()->findChild<QAction *>(QStringLiteral("command32955"))->isEnabled());
    }

    void workspaceBarOpensSheets()
    {
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        QTemporaryDir basket;
        QVERIFY(writeFile(QDir(basket.path()).filePath(QStringLiteral("fax.tif")), "x"));
        // A cancelled folder picker before any basket or folder was opened has nothing to reopen.
        emit frame.workspaceBar()->folderViewRequested(QString());
        // The signal is emitted directly, so its slots have run by the time emit returns and the
        // window count can be checked at once.
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 0);

        SourceOpenRequest request;
        request.view = SourceOpenRequest::View::ReceivedFiles;
        request.title = QStringLiteral("الفاكس");
        request.folder = basket.path();
        // Without an index the request leads to a plain sheet; the same request with an index file
        // opens a CFV further down.
        request.index = WorkspaceSources::NoIndex;
        emit frame.workspaceBar()->sourceOpenRequested(request);
        CFT *sheet = activeSheet(frame);
        QVERIFY(sheet);
        QCOMPARE(frame.mdiArea()->currentSubWindow()->windowTitle(), QStringLiteral("الفاكس"));
        QCOMPARE(sheet->document().m_strBasketFolder, basket.path());
        QVERIFY(!sheet->menu()->findChild<QAction *>(QStringLiteral("command32955"))->isEnabled());
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->names(), QStringList{QStringLiteral("fax.tif")});

        // A basket with an index file opens the basket window, not a sheet.
        request.view = SourceOpenRequest::View::Basket;
        // Title and folder stay as set for the first request; only the view, the kind and the
        // index change. The later cancelled picker is checked against these kept values.
        request.basketKind = WorkspaceSources::FileBasketKind;
        request.index = QStringLiteral("fax.idx");
        emit frame.workspaceBar()->sourceOpenRequested(request);
        // The first sheet stays open beside the new window, so the counts in this test run 1, 2,
        // 3, 4.
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        // activeSheet() gives null here although a window is current, because that window's widget
        // is not a CFT.
        QVERIFY(!activeSheet(frame));
        QVERIFY(qobject_cast<CFV *>(frame.mdiArea()->currentSubWindow()->widget()));
        // A cancelled folder picker opens the folder view on the previous request's title and
        // folder (here the basket's); a picked folder opens a sheet titled with it.
        emit frame.workspaceBar()->folderViewRequested(QString());
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 3);
        sheet = activeSheet(frame);
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("الفاكس"));
        QCOMPARE(sheet->document().m_strBasketFolder, basket.path());
        // Same folder and title as the first sheet, but opened as a folder view, so the document
        // must not count as received files.
        QVERIFY(!sheet->document().isReceivedFiles());
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->names(), QStringList{QStringLiteral("fax.tif")});
        emit frame.workspaceBar()->folderViewRequested(basket.path());
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 4);
        sheet = activeSheet(frame);
        QVERIFY(sheet);
        QCOMPARE(sheet->windowTitle(), QDir::toNativeSeparators(basket.path()));
        QVERIFY(!sheet->document().isReceivedFiles());
        QTRY_VERIFY(!sheet->isLoading());
        // Closes the windows while the basket folder still exists: basket is declared after
        // session and is therefore destroyed before the frame.
        frame.mdiArea()->closeAllSubWindows();
        QTRY_COMPARE(frame.mdiArea()->subWindowList().size(), 0);
    }

    // Archiving two files of the sheet appends two rows to the card dialog and shows it.
    void archiveReachesTheCard()
    {
        const QDir folder(QDir(m_dataDir).filePath(QStringLiteral("USERS/MASTER")));
        // Written before the sheet opens, so the first load finds them. The lengths 10 and 20
        // differ, so the size check on the first row would notice if the two files were swapped.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("a.jpg")), QByteArray(10, 'a')));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("b.jpg")), QByteArray(20, 'b')));
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        frame.commandAction(CommandId::ReceivedFiles)->trigger();
        CFT *sheet = activeSheet(frame);
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        // The card's grid may already hold rows; the new ones are expected after them, at before
        // and before + 1.
        const int before = frame.cardDialog()->filesGrid()->rows().size();
        // The arguments are first row, first column, last row, last column. The sheet places files
        // side by side, so row 0, columns 0 to 1 covers a.jpg and b.jpg.
        sheet->grid()->selectRange(0, 0, 0, 1);
        sheet->archiveChosen();
        const QList<AttachmentRow> rows = frame.cardDialog()->filesGrid()->rows();
        QCOMPARE(rows.size(), before + 2);
        QCOMPARE(rows[before].name, QStringLiteral("a.jpg"));
        QCOMPARE(rows[before].size, 10);
        QCOMPARE(rows[before + 1].name, QStringLiteral("b.jpg"));
        // The source folder carries a trailing slash, which QDir::path() leaves out.
        QCOMPARE(rows[before + 1].sourceFolder, folder.path() + QLatin1Char('/'));
        QVERIFY(frame.cardDialog()->isVisible());
        // MASTER's folder outlives this test. A leftover a.jpg would take cell (0, 0), where
        // viewOpensTheImageViewer() expects v.jpg.
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("a.jpg"))));
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("b.jpg"))));
    }

    // "عرض" on a picture of the sheet opens it as a document of the image viewer.
    void viewOpensTheImageViewer()
    {
        const QDir folder(QDir(m_dataDir).filePath(QStringLiteral("USERS/MASTER")));
        // A real encoded picture, unlike the filler bytes of the archive test, since the viewer
        // has to open it.
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(folder.filePath(QStringLiteral("v.jpg"))));
        auto session = loggedIn(QStringLiteral("MASTER"));
        QVERIFY(session);
        CMainFrame &frame = session->frame;
        frame.commandAction(CommandId::ReceivedFiles)->trigger();
        CFT *sheet = activeSheet(frame);
        QVERIFY(sheet);
        QTRY_VERIFY(!sheet->isLoading());
        // v.jpg is the only file in the folder, so it sits in the first cell; viewFocused() works
        // on the current cell.
        sheet->grid()->setCurrentCell(0, 0);
        sheet->viewFocused();
        const QMdiSubWindow *window = frame.mdiArea()->currentSubWindow();
        QVERIFY(window);
        QVERIFY(qobject_cast<CDemoView *>(window->widget()));
        QCOMPARE(window->windowTitle(), QStringLiteral("v.jpg"));
        frame.mdiArea()->closeAllSubWindows();
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("v.jpg"))));
    }

private:
    // Keeps the frame together with the profile and user it is given. Members are constructed in
    // the order declared and destroyed in reverse, so frame has to stay last for the other two to
    // exist before it and outlive it.
    struct Session
    {
        Session(const QString &ini, const QString &appDir, const QString &dataDir)
            : profile(ini)
            , frame(appDir, dataDir, profile, user)
        {
        }
        Profile profile;
        LoginUser user;
        CMainFrame frame;
    };

    // Replaces any existing file and returns false if opening fails or fewer bytes are accepted.
    // The file is closed on return, so a sheet opened afterwards sees the full content.
    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // Null both when no subwindow is current and when the current one shows something other than a
    // sheet.
    static CFT *activeSheet(CMainFrame &frame)
    {
        const QMdiSubWindow *window = frame.mdiArea()->currentSubWindow();
        return window ? qobject_cast<CFT *>(window->widget()) : nullptr;
    }

    // Queues the login answer first, because create() runs the modal login dialog and returns only
    // once that is closed; the other way round nobody would answer it. Returns null if create()
    // fails. The settings file is named after the typed name, so all MASTER sessions share one.
    std::unique_ptr<Session> loggedIn(const QString &name)
    {
        auto session = std::make_unique<Session>(m_dir.filePath(name + QStringLiteral(".ini")), m_dir.path(), m_dataDir);
        answerLogin(name);
        if (!session->frame.create())
            return nullptr;
        return session;
    }

    // Waits for the login dialog by queueing itself again on each pass of the event loop until a
    // modal dialog is active, then fills in name and password and clicks the button. The dialog's
    // own event loop is what runs the timer.
    void answerLogin(const QString &name)
    {
        QTimer::singleShot(0, this, [this, name] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog) {
                answerLogin(name);
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(QStringLiteral("pw"));
            dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
        });
    }

    // Application folder of every session; created with the test object and removed, with all its
    // files, when that object is destroyed.
    QTemporaryDir m_dir;
    QString m_dataDir;
};

QTEST_MAIN(TestFolderSheetsFrame)
#include "tst_foldersheetsframe.moc"
