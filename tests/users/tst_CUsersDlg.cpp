/*
 * Drives the user administration dialog with simulated mouse and key input, then checks both what
 * its widgets show and what reached the database. Before each test a new fixture database and a
 * new dialog are built, so tests do not see each other's users. Tests find widgets by object name,
 * act through the double-click and context-menu helpers, and read results back through
 * LoginService, UserAdmin or the fixture. A mark in a grid is recognised by the background colour
 * of its name cell. Messages are collected in a list, and one that a test did not announce
 * beforehand fails it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "CClaSet.h"
#include "CGridCtrl.h"
#include "CRightsDlg.h"
#include "CUsersDlg.h"
#include "ClassMarks.h"
#include "LoginService.h"
#include "UserAdmin.h"
#include "UserFixture.h"
#include "../WidgetFit.h"

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingUsersDlg final : public CUsersDlg
{
public:
    using CUsersDlg::CUsersDlg;
    // Kept in order of arrival. Tests compare the whole list, so a message shown twice fails just
    // like a wrong one.
    QStringList messages;

protected:
    // Returns at once, so the dialog code behind a message finishes within the same click and its
    // outcome can be checked right after it.
    void showMessage(const QString &text) override { messages << text; }
};

// Shared by all three grids: the helpers click in this column and read the marks from it. Column 0
// of the classes grid holds the class code instead.
constexpr int NameColumn = 2;
// Zero-based rows of the permissions grid. They must follow its order:
// newStartsWithoutMarksAndSaves() expects row 2 to store Permission::Users and row 7
// Permission::Add.
constexpr int UsersRow = 2;  // "المستخدمين", FilesBask
constexpr int AddDocRow = 7; // "اضافة وثيقة", docadd

} // namespace

// The users dialog driven with clicks and double-clicks over a real database.
// The database holds MASTER (every right, no class), CLERK (no permission, classes 3 and 7,
// password "pw") and three classes in the order 3, 12, 7.
class tst_CUsersDlg final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first dialog exists. The direction is application-wide, and controls()
    // relies on it when it compares the x positions of the grids.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        // The previous fixture lives until this assignment, since cleanup() drops only the dialog.
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        // "@3@7@" stands for classes 3 and 7. With the class order below they land in rows 0 and 2
        // of the classes grid, the rows the tests expect to be marked for CLERK.
        QVERIFY(m_fixture->addUser({QStringLiteral("CLERK"), PasswordHash::hash("pw"), 0, "@3@7@"}));
        // The order 3, 12, 7 is sorted neither as numbers (3, 7, 12) nor as text (12, 3, 7), so
        // controls() notices a grid that sorts the classes instead of keeping their stored order.
        for (const auto &[code, name] : {std::pair{"3", "مراسلات"}, std::pair{"12", "عقود"},
                                         std::pair{"7", "تقارير الادارة العامة"}}) {
            CClaSet classes(m_fixture->dataDir());
            QVERIFY(classes.open() && classes.addNew());
            // The fields are filled between addNew() and update(): the first opens the new record,
            // the second stores it.
            classes.m_s1 = QString::fromUtf8(code);
            classes.m_s2 = QString::fromUtf8(name);
            QVERIFY2(classes.update(), qPrintable(classes.lastError()));
        }
        // Built only after the users and classes are stored, because the tests expect to find
        // those rows in the grids from the start.
        m_dlg = std::make_unique<RecordingUsersDlg>(m_fixture->dataDir());
        // show() returns to the test although the dialog is modal; exec() would block here until
        // it is closed. The exposed window is needed for real geometry, clicks and visibility
        // checks.
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void cleanup()
    {
        // A test that does not expect a message must not have caused one.
        const QStringList messages = m_dlg ? m_dlg->messages : QStringList();
        // The messages and the flag are copied and the flag is reset before the check, because
        // QVERIFY2 returns on failure. A flag left set would let the next test pass with an
        // unexpected message.
        const bool expected = m_expectMessages;
        m_expectMessages = false;
        m_dlg.reset();
        QVERIFY2(expected || messages.isEmpty(), qPrintable(messages.join('\n')));
    }

    // Checks the state right after opening, before any user is chosen: Modify is disabled and
    // neither grid carries a mark.
    void controls()
    {
        CUsersDlg &dlg = *m_dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("dialog192"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("المستخدمين"));
        QVERIFY(dlg.isModal());
        const QList<std::pair<QString, QString>> buttons = {
            {"button1058", "جديد"}, {"button3", "حفظ"}, {"button1059", "تعديل"}, {"button4", "اغلاق"}};
        for (const auto &[name, text] : buttons)
            QCOMPARE(button(name)->text(), text);
        QVERIFY(button("button3")->isDefault());
        QVERIFY(!button("button1059")->isEnabled());
        QVERIFY(!button("buttonRights")->text().isEmpty());
        QCOMPARE(password()->echoMode(), QLineEdit::Password);
        QVERIFY(oldName()->isReadOnly());

        // Sorting makes the comparison independent of the order in which the labels were created.
        // Each of the three edits must be the buddy of exactly one label, as a second one would
        // add a duplicate name.
        QStringList buddies;
        for (const QLabel *label : dlg.findChildren<QLabel *>())
            if (label->buddy())
                buddies << label->buddy()->objectName();
        buddies.sort();
        QCOMPARE(buddies, (QStringList{"edit1000", "edit1001", "edit1002"}));

        QCOMPARE(usersGrid()->horizontalHeaderItem(NameColumn)->text(), QStringLiteral("المستخدم"));
        QCOMPARE(permissionsGrid()->horizontalHeaderItem(NameColumn)->text(), QStringLiteral("الصلاحيات"));
        QCOMPARE(classesGrid()->horizontalHeaderItem(NameColumn)->text(),
                 QStringLiteral("التصنيفات / الارشيف"));
        for (const CGridCtrl *grid : {usersGrid(), permissionsGrid(), classesGrid()}) {
            QVERIFY(!grid->accessibleName().isEmpty());
            QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        }
        // MASTER comes with the fixture and CLERK was added after it, which fixes the rows used
        // throughout: 0 for MASTER, 1 for CLERK.
        QCOMPARE(columnTexts(usersGrid(), NameColumn), (QStringList{"MASTER", "CLERK"}));
        QCOMPARE(columnTexts(classesGrid(), 0), (QStringList{"3", "12", "7"}));
        QCOMPARE(columnTexts(permissionsGrid(), NameColumn).size(), 12);
        QCOMPARE(permissionsGrid()->cellText(0, NameColumn), QStringLiteral("السكانر"));
        QCOMPARE(permissionsGrid()->cellText(11, NameColumn), QStringLiteral("تمكين الطباعة"));
        QCOMPARE(markedRows(permissionsGrid()), QList<int>());
        QCOMPARE(markedRows(classesGrid()), QList<int>());

        // Right to left: users at the right, permissions at the left.
        QVERIFY(usersGrid()->x() > classesGrid()->x());
        QVERIFY(classesGrid()->x() > permissionsGrid()->x());
        // All twelve permissions are in view without scrolling.
        const QRect last = permissionsGrid()->visualItemRect(permissionsGrid()->item(11, NameColumn));
        // Both rectangles are in viewport coordinates, and contains() asks for the whole cell, so
        // a last row that is only partly visible fails too.
        QVERIFY(permissionsGrid()->viewport()->rect().contains(last));
    }

    // Shows MASTER first and CLERK second, so that anything carried over from one user to the next
    // becomes visible.
    void selectUser()
    {
        doubleClick(usersGrid(), 0);
        QCOMPARE(userName()->text(), QStringLiteral("MASTER"));
        QCOMPARE(oldName()->text(), QStringLiteral("MASTER"));
        // The name of MASTER cannot be edited, while that of CLERK can; the second half checks
        // that the field is enabled again.
        QVERIFY(!userName()->isEnabled());
        QCOMPARE(markedRows(permissionsGrid()).size(), 12);
        QCOMPARE(markedRows(classesGrid()), QList<int>());
        QVERIFY(button("button1059")->isEnabled());
        QVERIFY(button("button1058")->isEnabled());

        // Text typed for one user must be gone when another is shown. Modify stores a typed
        // password, so a leftover would become the password of CLERK.
        QTest::keyClicks(password(), "typed");
        doubleClick(usersGrid(), 1);
        QCOMPARE(userName()->text(), QStringLiteral("CLERK"));
        QVERIFY(userName()->isEnabled());
        QVERIFY(password()->text().isEmpty());
        QCOMPARE(markedRows(permissionsGrid()), QList<int>());
        QCOMPARE(markedRows(classesGrid()), (QList<int>{0, 2}));
        // An optional picture for a human reader, written only when the variable holds a path. The
        // rights dialog test adds its own suffix to the same path.
        if (const QString path = qEnvironmentVariable("USERSDLG_SCREENSHOT"); !path.isEmpty())
            QVERIFY(m_dlg->grab().save(path));
    }

    void toggleTwiceIsNoOp_data()
    {
        // Qt Test runs the data function before init(), so a row carries the object name of the
        // grid; the grid itself belongs to a dialog that does not exist yet.
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("row");
        QTest::newRow("permission") << "permissionsGrid" << 4;
        QTest::newRow("class") << "classesGrid" << 1;
    }

    void toggleTwiceIsNoOp()
    {
        QFETCH(QString, grid);
        QFETCH(int, row);
        auto *target = m_dlg->findChild<CGridCtrl *>(grid);
        QVERIFY(target);
        // No user has been chosen, so the grid starts without marks: the first double-click must
        // mark exactly this row and the second must restore plain white.
        doubleClick(target, row);
        QCOMPARE(markedRows(target), QList<int>{row});
        QCOMPARE(target->cellBackground(row, NameColumn), ClassMarks::MarkColour);
        doubleClick(target, row);
        QCOMPARE(markedRows(target), QList<int>());
        QCOMPARE(target->cellBackground(row, NameColumn), QColor(Qt::white));
    }

    // What the double-clicks do is also in each grid's context menu, and the grid's tooltip
    // names both ways.
    void contextMenuDoesWhatTheDoubleClickDoes()
    {
        QVERIFY(usersGrid()->toolTip().contains(QStringLiteral("نقرًا مزدوجًا")));
        QVERIFY(usersGrid()->toolTip().contains(CUsersDlg::ShowUserText));
        for (const CGridCtrl *grid : {permissionsGrid(), classesGrid()}) {
            QVERIFY(grid->toolTip().contains(QStringLiteral("نقرًا مزدوجًا")));
            QVERIFY(grid->toolTip().contains(CUsersDlg::GrantText));
        }

        // CLERK is shown through the menu alone, with no double-click before it, so the marks in
        // rows 0 and 2 prove that the menu entry does the loading.
        QCOMPARE(chooseFromMenu(usersGrid(), 1, "showUserAction"), CUsersDlg::ShowUserText);
        QCOMPARE(userName()->text(), QStringLiteral("CLERK"));
        QCOMPARE(markedRows(classesGrid()), (QList<int>{0, 2}));
        QVERIFY(button("button1059")->isEnabled());

        // One action serves both directions and its text follows the row. Row 2 is marked, so it
        // offers withdrawal and {0, 2} becomes {0}; row 1 is unmarked, so it offers a grant and
        // {0} becomes {0, 1}.
        QCOMPARE(chooseFromMenu(classesGrid(), 2, "toggleMarkAction"), CUsersDlg::WithdrawText);
        QCOMPARE(markedRows(classesGrid()), QList<int>{0});
        QCOMPARE(chooseFromMenu(classesGrid(), 1, "toggleMarkAction"), CUsersDlg::GrantText);
        QCOMPARE(markedRows(classesGrid()), (QList<int>{0, 1}));
        QCOMPARE(chooseFromMenu(permissionsGrid(), AddDocRow, "toggleMarkAction"), CUsersDlg::GrantText);
        QCOMPARE(markedRows(permissionsGrid()), QList<int>{AddDocRow});
    }

    // At the size it opens with, every caption, header and button text is whole.
    void nothingIsCut()
    {
        // The helper returns the texts that do not fit, so a failure lists them by line.
        const QStringList cut = WidgetFit::cutTexts(m_dlg.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // New starts from no mark at all, whoever was shown before (CLERK holds classes 3 and 7,
    // MASTER every workflow right); the saved user logs in with the typed password and holds
    // exactly what was marked. The status line says what was stored, and the user has his
    // received-files folder under the database folder.
    void newStartsWithoutMarksAndSaves_data()
    {
        QTest::addColumn<int>("shownRow");
        QTest::newRow("after CLERK") << 1;
        // MASTER also leaves the name field disabled, so this row checks that New enables it
        // again.
        QTest::newRow("after MASTER") << 0;
    }
    void newStartsWithoutMarksAndSaves()
    {
        // Marks two permissions and the class in row 2, which has code 7. The stored user must
        // therefore hold Users and Add, and the class list "@7@".
        QFETCH(int, shownRow);
        doubleClick(usersGrid(), shownRow);
        QTest::mouseClick(button("button1058"), Qt::LeftButton);
        QVERIFY(userName()->text().isEmpty());
        QVERIFY(userName()->isEnabled());
        QCOMPARE(markedRows(permissionsGrid()), QList<int>());
        QCOMPARE(markedRows(classesGrid()), QList<int>());
        QCOMPARE(m_dlg->workflowRights(), WorkflowRights{});
        // While a new user is being entered, both New and Modify are disabled and Save ends the
        // entry. New is enabled again afterwards, and saveRefused() expects the same when the save
        // is turned down.
        QVERIFY(!button("button1058")->isEnabled());
        QVERIFY(!button("button1059")->isEnabled());

        QTest::keyClicks(userName(), "salem");
        QCOMPARE(userName()->text(), QStringLiteral("SALEM"));
        QTest::keyClicks(password(), "pw2");
        doubleClick(permissionsGrid(), UsersRow);
        doubleClick(permissionsGrid(), AddDocRow);
        doubleClick(classesGrid(), 2);
        QTest::mouseClick(button("button3"), Qt::LeftButton);

        QCOMPARE(columnTexts(usersGrid(), NameColumn), (QStringList{"MASTER", "CLERK", "SALEM"}));
        QVERIFY(button("button1058")->isEnabled());
        // Logging in goes through the stored row, so it checks the name, the password and the
        // permissions independently of what the dialog displays.
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "SALEM", "pw2");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QCOMPARE(login.user.classList, QStringLiteral("@7@"));
        QVERIFY(login.user.isGranted(Permission::Users));
        QVERIFY(login.user.isGranted(Permission::Add));
        // A mark stored under the wrong permission would show up here, not just as a missing grant
        // above.
        for (Permission p : {Permission::Constant, Permission::Classes, Permission::Search,
                             Permission::Print, Permission::Delete, Permission::Modify})
            QVERIFY(!login.user.isGranted(p));
        StoredUser salem;
        bool found = false;
        QString error;
        QVERIFY(UserAdmin(m_fixture->dataDir()).loadUser("SALEM", &salem, &found, &error));
        // In the row that shows MASTER first, this fails if his workflow rights survive the click
        // on New and are saved with the new user.
        QCOMPARE(salem.workflow, WorkflowRights{});

        const QString folder = QDir(m_fixture->dataDir()).filePath(QStringLiteral("USERS/SALEM"));
        QVERIFY(QFileInfo(folder).isDir());
        const QString status = statusLine()->text();
        // "2 من 12" counts the two marked permissions out of twelve; the marked class is not part
        // of the count.
        QVERIFY2(status.contains(QStringLiteral("SALEM")) && status.contains(QStringLiteral("حُفظ"))
                     && status.contains(QStringLiteral("2 من 12")) && status.contains(QStringLiteral("USERS")),
                 qPrintable(status));
        QVERIFY(statusLine()->isVisible());
    }

    // Saves without pressing New first, so a dialog that has just been opened must accept a new
    // user directly. With no class marked the list is a lone "@", where one class gives "@7@".
    void userWithoutClassGetsAtSign()
    {
        QTest::keyClicks(userName(), "NOUR");
        QTest::keyClicks(password(), "pw3");
        QTest::mouseClick(button("button3"), Qt::LeftButton);
        const LoginResult login = LoginService::check(m_fixture->dataDir(), "NOUR", "pw3");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QCOMPARE(login.user.classList, QStringLiteral("@"));
    }

    void saveRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Typed in lower case on purpose: the field turns it into CLERK, which then collides with
        // the stored user. The leading space belongs to the expected message, as the comparison is
        // exact.
        QTest::newRow("same name") << "clerk" << QStringLiteral(" يوجد مستخدم بنفس الاسم");
        // The expected text is taken from the name check itself, so a change of wording needs no
        // change here.
        QTest::newRow("folder-unsafe name") << "A/B" << UserAdmin::nameProblem("A/B");
    }

    void saveRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        // Set before the first check, since a failing check leaves the function early and
        // cleanup() still reads the flag.
        m_expectMessages = true;
        QTest::mouseClick(button("button1058"), Qt::LeftButton);
        QTest::keyClicks(userName(), name);
        QTest::keyClicks(password(), "pw");
        QTest::mouseClick(button("button3"), Qt::LeftButton);
        QCOMPARE(m_dlg->messages, QStringList{message});
        QCOMPARE(columnTexts(usersGrid(), NameColumn), (QStringList{"MASTER", "CLERK"}));
        QVERIFY(button("button1058")->isEnabled());
        QCOMPARE(LoginService::check(m_fixture->dataDir(), "CLERK", "pw").status,
                 LoginResult::Status::Ok);
    }

    void modify_data()
    {
        QTest::addColumn<QString>("typedPassword");
        // The first row types the old name again and leaves the password empty; the second changes
        // both in a single Modify.
        QTest::addColumn<QString>("newName");
        QTest::newRow("empty password keeps it") << "" << "CLERK";
        QTest::newRow("typed password, renamed") << "pw9" << "SALEM";
    }

    void modify()
    {
        QFETCH(QString, typedPassword);
        QFETCH(QString, newName);
        // Read before anything is changed and under the old name, because the second row renames
        // the user.
        const QString storedBefore = m_fixture->storedPassword("CLERK");
        doubleClick(usersGrid(), 1);
        // The field still holds CLERK, so without clearing it the typed name would be appended.
        userName()->clear();
        QTest::keyClicks(userName(), newName);
        QTest::keyClicks(password(), typedPassword);
        doubleClick(permissionsGrid(), UsersRow);
        // CLERK starts with rows 0 and 2 marked; unmarking row 0 leaves code 7, hence "@7@" below.
        doubleClick(classesGrid(), 0); // drops class 3
        QTest::mouseClick(button("button1059"), Qt::LeftButton);

        // A rename must keep the user in his row. A list of three names would mean that Modify had
        // added a user instead.
        QCOMPARE(columnTexts(usersGrid(), NameColumn), (QStringList{"MASTER", newName}));
        QCOMPARE(oldName()->text(), newName);
        const QString storedAfter = m_fixture->storedPassword(newName);
        // One comparison covers both data rows. With nothing typed the stored text must be
        // unchanged (true == true); with "pw9" typed it must differ (false == false).
        QCOMPARE(storedAfter == storedBefore, typedPassword.isEmpty());
        const QString works = typedPassword.isEmpty() ? QStringLiteral("pw") : typedPassword;
        const LoginResult login = LoginService::check(m_fixture->dataDir(), newName, works);
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QVERIFY(login.user.isGranted(Permission::Users));
        QCOMPARE(login.user.classList, QStringLiteral("@7@"));
        QVERIFY2(statusLine()->text().contains(newName) && statusLine()->text().contains(QStringLiteral("حُفظت")),
                 qPrintable(statusLine()->text()));
        QVERIFY(QFileInfo(QDir(m_fixture->dataDir()).filePath(QStringLiteral("USERS/") + newName)).isDir());
    }

    // A user stored before names were upper-cased keeps his name through Modify, even one
    // that would be refused as a new name today.
    void modifyKeepsStoredName_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case") << "salem";
        QTest::newRow("lower case, refused as a new name") << "ali.";
    }

    void modifyKeepsStoredName()
    {
        QFETCH(QString, stored);
        // Written straight into the database, since a name typed into the dialog would be
        // upper-cased.
        QVERIFY(m_fixture->addUser({stored, PasswordHash::hash("pw"), 0, "@"}));
        // The dialog from init() was built before this user was stored. Its replacement reads the
        // users again and starts with an empty message list.
        m_dlg = std::make_unique<RecordingUsersDlg>(m_fixture->dataDir());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));

        doubleClick(usersGrid(), 2);
        // A stored name is shown as it is; the upper-casing applies to typed text, as the end of
        // this test checks.
        QCOMPARE(userName()->text(), stored);
        doubleClick(permissionsGrid(), UsersRow);
        QTest::mouseClick(button("button1059"), Qt::LeftButton);

        QCOMPARE(m_dlg->messages, QStringList());
        // Compared in the database and in the grid separately, so a name changed in just one of
        // them is noticed.
        QCOMPARE(userNames(), (QStringList{"MASTER", "CLERK", stored}));
        QCOMPARE(columnTexts(usersGrid(), NameColumn), (QStringList{"MASTER", "CLERK", stored}));
        // The login uses the upper-case spelling and must still find the row, while storedName
        // returns the spelling kept in the table.
        const LoginResult login = LoginService::check(m_fixture->dataDir(), stored.toUpper(), "pw");
        QCOMPARE(login.status, LoginResult::Status::Ok);
        QCOMPARE(login.user.storedName, stored);
        QVERIFY(login.user.isGranted(Permission::Users));

        // Typing in the field is still upper-cased.
        userName()->clear();
        QTest::keyClicks(userName(), "nour");
        QCOMPARE(userName()->text(), QStringLiteral("NOUR"));
    }

    // The rights dialog shows the selected user's eight workflow rights; what it accepts is
    // written by Modify, what it cancels is not.
    void workflowRightsRoundTrip_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void workflowRightsRoundTrip()
    {
        QFETCH(bool, accept);
        doubleClick(usersGrid(), 0); // MASTER: all eight rights
        QStringList shown;
        // Queued before the click because the click on the rights button does not return until
        // that dialog is closed. The timer fires inside the dialog's own event loop, and capturing
        // locals by reference works because that loop ends before this function does.
        QTimer::singleShot(0, m_dlg.get(), [&] {
            // If the dialog is not found, the list stays empty and the comparison after the click
            // fails.
            auto *rights = m_dlg->findChild<CRightsDlg *>();
            if (!rights)
                return;
            for (int id = 1003; id <= 1010; ++id) {
                // A missing box adds an empty string, so the later texts keep their positions. The
                // states are recorded before the clicks below change them.
                auto *box = rights->findChild<QCheckBox *>(QStringLiteral("check%1").arg(id));
                shown << (box ? box->text() + (box->isChecked() ? "+" : "-") : QString());
            }
            if (const QString path = qEnvironmentVariable("USERSDLG_SCREENSHOT"); !path.isEmpty())
                rights->grab().save(path + QStringLiteral(".rights.png"));
            // Toggles the first and the last of the eight boxes, so a shift by one when the rights
            // are copied cannot go unnoticed.
            QTest::mouseClick(rights->findChild<QCheckBox *>("check1003"), Qt::LeftButton);
            QTest::mouseClick(rights->findChild<QCheckBox *>("check1010"), Qt::LeftButton);
            QTest::mouseClick(rights->findChild<QPushButton *>(accept ? "button1" : "button2"),
                              Qt::LeftButton);
        });
        QTest::mouseClick(button("buttonRights"), Qt::LeftButton);
        QCOMPARE(shown, (QStringList{"الجهة+", "الطبع+", "التجليد+", "المستودع+", "جديد+",
                                     "تعديل+", "انهاء+", "حذف+"}));

        // Modify is pressed in both cases, since accepting the rights dialog alone is not expected
        // to store anything.
        QTest::mouseClick(button("button1059"), Qt::LeftButton);
        StoredUser master;
        bool found = false;
        QString error;
        QVERIFY(UserAdmin(m_fixture->dataDir()).loadUser("MASTER", &master, &found, &error));
        QVERIFY(found);
        // MASTER starts with all eight rights. Accepting drops the first and the eighth;
        // cancelling must leave every one in place, even though Modify writes the user again.
        const WorkflowRights expected = accept
            ? WorkflowRights{false, true, true, true, true, true, true, false}
            : WorkflowRights{true, true, true, true, true, true, true, true};
        QCOMPARE(master.workflow, expected);
        QCOMPARE(userNames(), (QStringList{"MASTER", "CLERK"}));
    }

    void missingDatabaseIsReported()
    {
        m_expectMessages = true;
        QTemporaryDir dir;
        // The folder is never created, and this dialog is separate from the one init() made.
        RecordingUsersDlg dlg(dir.filePath("missing"));
        // Waits in the event loop because the message cannot arrive during construction: a virtual
        // call made by the base constructor would not reach the recording override.
        QTRY_COMPARE(dlg.messages.size(), 1);
        QVERIFY(!dlg.messages.constFirst().isEmpty());
        QCOMPARE(dlg.findChild<CGridCtrl *>("usersGrid")->rowCount(), 0);
    }

private:
    // The lookups go by object name and give null when a name is unknown, so renaming a widget in
    // the dialog breaks the tests that use it.
    QPushButton *button(const QString &name) const { return m_dlg->findChild<QPushButton *>(name); }
    QLineEdit *userName() const { return m_dlg->findChild<QLineEdit *>("edit1001"); }
    QLineEdit *password() const { return m_dlg->findChild<QLineEdit *>("edit1000"); }
    QLineEdit *oldName() const { return m_dlg->findChild<QLineEdit *>("edit1002"); }
    CGridCtrl *usersGrid() const { return m_dlg->findChild<CGridCtrl *>("usersGrid"); }
    CGridCtrl *permissionsGrid() const { return m_dlg->findChild<CGridCtrl *>("permissionsGrid"); }
    CGridCtrl *classesGrid() const { return m_dlg->findChild<CGridCtrl *>("classesGrid"); }
    QLabel *statusLine() const { return m_dlg->findChild<QLabel *>("statusLine"); }

    static void doubleClick(CGridCtrl *grid, int row)
    {
        const QModelIndex index = grid->model()->index(row, NameColumn);
        // Scrolling comes first: the rectangle of a row outside the viewport would put the click
        // where no cell can receive it.
        grid->scrollTo(index);
        // The event sequence of a real double-click: QTest's double-click alone lacks the
        // first press, which the view needs to see.
        const QPoint centre = grid->visualRect(index).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }

    // Right-clicks the row's name, chooses the named entry of the menu that opens and
    // returns the entry's text (empty when there was no such entry).
    static QString chooseFromMenu(CGridCtrl *grid, int row, const char *actionName)
    {
        const QModelIndex index = grid->model()->index(row, NameColumn);
        grid->scrollTo(index);
        const QPoint centre = grid->visualRect(index).center();
        QString text;
        // Opening the menu blocks until it is closed, so the choice is queued beforehand and runs
        // while the menu is open.
        QTimer::singleShot(0, grid, [&text, actionName] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // A disabled entry is treated like a missing one: it is not triggered and the returned
            // text stays empty.
            if (auto *action = menu->findChild<QAction *>(QLatin1String(actionName)); action && action->isEnabled()) {
                text = action->text();
                action->trigger();
            }
            // Needed in either case, because trigger() called from code does not close the menu
            // and sendEvent() below would never return.
            menu->close();
        });
        // The event goes to the viewport, so it needs the point in viewport coordinates, plus the
        // same point on the screen for placing the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, grid->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(grid->viewport(), &event);
        return text;
    }

    // Rows come out in ascending order, so results compare directly with literal lists, whatever
    // order the marks were set in.
    static QList<int> markedRows(const CGridCtrl *grid)
    {
        QList<int> rows;
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellBackground(row, NameColumn) == ClassMarks::MarkColour)
                rows << row;
        return rows;
    }

    static QStringList columnTexts(const CGridCtrl *grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < grid->rowCount(); ++row)
            texts << grid->cellText(row, column);
        return texts;
    }

    // Reads the names from the database again, which separates what was stored from what the grid
    // shows.
    QStringList userNames() const
    {
        QStringList names;
        QString error;
        UserAdmin(m_fixture->dataDir()).loadUserNames(&names, &error);
        return names;
    }

    // Declared before the dialog, so that the dialog is destroyed first and the fixture outlives
    // it.
    std::unique_ptr<UserFixture> m_fixture;
    std::unique_ptr<RecordingUsersDlg> m_dlg;
    bool m_expectMessages = false;
};

// Creates a full QApplication, which widgets need. The include below pulls in the moc output,
// required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(tst_CUsersDlg)
#include "tst_CUsersDlg.moc"
