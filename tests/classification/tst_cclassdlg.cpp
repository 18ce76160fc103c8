/*
 * Drives the classification dialog by clicks and keys and checks what ends up in its fields, its
 * grid, its messages and the database. For each test init() creates a temporary database with
 * three classes and two users, and cleanup() takes it down again. openDialog() fills the login
 * user and builds the dialog on that database, so rows meant to be in the grid at the start have
 * to be stored before it is called. Results are read back through separate store and recordset
 * objects, so a test compares what was written with what is shown. Modal pickers and menus are
 * answered by zero timers queued before the click that opens them.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CClaSet.h"
#include "CClassDlg.h"
#include "CDFSet.h"
#include "CGridCtrl.h"
#include "CParentPickerDlg.h"
#include "ClassMarks.h"
#include "CUserSet.h"
#include "Database.h"
#include "UserLookup.h"
#include "../WidgetFit.h"

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingClassDlg final : public CClassDlg
{
public:
    using CClassDlg::CClassDlg;
    // Grows over the life of the dialog: a test expecting a second message either clears the list
    // first or compares the whole history.
    QStringList messages;
    QStringList details; // one per message

protected:
    // Both lists grow in the same call, even when the detail is empty, so an index means the same
    // message in both. A test that clears one and reads the other afterwards has to clear both.
    void showMessage(const QString &text, QMessageBox::Icon, const QString &detail) override
    {
        messages << text;
        details << detail;
    }
};

// A USERS row as another workstation would write it.
bool putUser(const QString &dataDir, const QString &name, const QString &classList, int docAdd = 0)
{
    CUserSet users(dataDir);
    // A failed search and a user who does not exist are different results: false is a failure,
    // while success at EOF means there is no such row.
    if (!UserLookup::find(users, name))
        return false;
    // No row found means a new one, a found row is edited. One call can therefore seed a user and
    // a later one overwrite him, as the grant test does.
    if (users.isEOF() ? !users.addNew() : !users.edit())
        return false;
    // All three fields are written in both cases, so leaving out docAdd sets the right back to 0
    // rather than keeping the stored one.
    users.m_user = name;
    users.m_s3 = classList;
    users.m_docadd = docAdd;
    return users.update();
}

// The stored class list and add-document right of a user.
std::pair<QString, int> storedUser(const QString &dataDir, const QString &name)
{
    // A new recordset for each call, so the values come from the database and not from the
    // dialog's CurrentUser.
    CUserSet users(dataDir);
    // Failure and a missing user both give an empty string and 0. An empty list is stored as "@",
    // so comparing with "@" also proves that the row exists.
    if (!UserLookup::find(users, name) || users.isEOF())
        return {};
    return {users.m_s3, users.m_docadd};
}

} // namespace

// The classification dialog driven through its controls over a real database.
class tst_CClassDlg final : public QObject
{
    Q_OBJECT

private:
    // Replaced for each test. It has to outlive the dialog and the database connections, which
    // work on files inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    LoginUser m_user; // the application's CurrentUser: the dialog keeps a reference to it
    std::unique_ptr<RecordingClassDlg> m_dlg;
    // The three rows as the store returned them. Their sn is assigned on saving and is not the
    // code, so tests compare with these rather than with fixed numbers.
    ClassRow m_contracts; // code 5, top level
    ClassRow m_leases;    // code 12, under 5
    ClassRow m_invoices;  // code 112, top level

    QString dataDir() const { return m_dir->path(); }
    RecordingClassDlg &dlg() { return *m_dlg; }
    // Widgets are found by object name, so renaming one in the dialog breaks the lookups here.
    QLineEdit *edit(const char *name) { return m_dlg->findChild<QLineEdit *>(QLatin1String(name)); }
    QPushButton *button(const char *name) { return m_dlg->findChild<QPushButton *>(QLatin1String(name)); }
    // Found by type and not by name, which presumes that the dialog holds a single grid.
    CGridCtrl *grid() { return m_dlg->findChild<CGridCtrl *>(); }
    // The click is delivered synchronously: on return the dialog's handler has finished, including
    // any modal picker it ran.
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // A user's double-click: the first click makes the cell current, the second is the double.
    void doubleClickRow(int row)
    {
        // Column 2 is the name; column 1 is hidden and offers nothing to click. The point is in
        // viewport coordinates, so the events go to the viewport and not to the grid itself.
        const QPoint centre = grid()->visualItemRect(grid()->item(row, 2)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    }

    QStringList gridColumn(int column)
    {
        // Reads hidden rows and columns as well; shownNames() is the one that respects the filter.
        QStringList texts;
        for (int row = 0; row < grid()->rowCount(); ++row)
            texts << grid()->cellText(row, column);
        return texts;
    }

    QStringList shownNames()
    {
        QStringList names;
        // A row counts as shown only if it is neither hidden nor squeezed to zero height, so the
        // check holds for either way of filtering.
        for (int row = 0; row < grid()->rowCount(); ++row)
            if (!grid()->isRowHidden(row) && grid()->rowHeight(row) > 0)
                names << grid()->cellText(row, 2);
        return names;
    }

    int gridRowOfCode(const QString &code)
    {
        // Compares the whole text, so "12" does not find "012" or "112". Gives -1 when no row has
        // the code.
        return int(gridColumn(0).indexOf(code));
    }

    // The list goes into the user in memory only. His stored row keeps what init() or putUser()
    // wrote, so the two can differ on purpose: "@5@" here and "@5@12@" in the database, for
    // example.
    void openDialog(const QString &classList = QStringLiteral("@"))
    {
        // The old dialog refers to m_user, so it goes before the user is overwritten.
        m_dlg.reset();
        m_user = LoginUser();
        m_user.name = QStringLiteral("CLERK");
        m_user.storedName = QStringLiteral("CLERK");
        m_user.classes = PermissionGranted;
        m_user.classList = classList;
        m_dlg = std::make_unique<RecordingClassDlg>(dataDir(), m_user);
        m_dlg->show();
        m_dlg->activateWindow(); // no window manager activates it under Xvfb
        // Focus checks such as hasFocus() hold only in an active window, so the tests wait for it
        // here.
        QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
    }

    // A class as an older release stored it, its code unchecked.
    ClassRow storeOlderClass(const QString &code, const QString &name)
    {
        CClaSet set(dataDir());
        // The condition is never true: the set opens with the table's columns and no rows, which
        // is all that addNew() needs.
        if (!set.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) || !set.addNew())
            return {};
        // The code is kept twice, as text and as a number. "012" stays "012" here while its value
        // below is 12, the same as that of class 12.
        set.m_s1 = code;
        set.m_n5 = ClassMarks::codeValue(code);
        set.m_s2 = name;
        set.m_n11 = ClassificationStore::RootCode;
        set.m_n12 = ClassificationStore::RootName;
        set.m_n15 = 1;
        // The row is read back by its sn, so the caller gets the class as stored. If saving fails
        // he gets a default row, whose sn is 0.
        return set.update() ? ClassificationStore(dataDir()).show(set.m_sn).row.value_or(ClassRow()) : ClassRow();
    }

    ClassRow stored(const QString &code)
    {
        // Reads all classes anew and compares codes as text. A code that is not stored gives a
        // default row with sn 0, which the delete tests use as proof of absence.
        const QList<ClassRow> rows = ClassificationStore(dataDir()).loadAll();
        for (const ClassRow &row : rows)
            if (row.code == code)
                return row;
        return {};
    }

private Q_SLOTS:
    // Set once, before any dialog is built. gridShowsTheLevels() measures indents from the right
    // edge and depends on it.
    void initTestCase()
    {
        // As the program runs.
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    // Runs before every test function and again before every data row, so no test sees another's
    // changes.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        // The database has to exist before the store and the user set are used on the directory.
        QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
        const ClassificationStore store(dataDir());
        // Code 12 is the tail of 112, so a search for bare digits would confuse the two. The
        // marking and delete tests depend on this pair.
        m_contracts = store.add({QString(), QString(), QStringLiteral("5"), QStringLiteral("عقود"), QString(), QString()}).row.value();
        m_leases = store.add({QStringLiteral("5"), QStringLiteral("عقود"), QStringLiteral("12"),
                              QStringLiteral("عقود الايجار"), QStringLiteral("ملاحظة"), QString()}).row.value();
        // Stored last, so the order by sn, 5, 12, 112, is also the order of the tree. Many tests
        // address grid rows 0, 1 and 2 on that basis.
        m_invoices = store.add({QString(), QString(), QStringLiteral("112"), QStringLiteral("فواتير"), QString(), QString()}).row.value();
        // "@" is the empty class list; a list with codes has an "@" on both sides of each, as in
        // "@112@". The second user is there to show that a grant leaves others alone.
        QVERIFY(putUser(dataDir(), QStringLiteral("CLERK"), QStringLiteral("@")));
        QVERIFY(putUser(dataDir(), QStringLiteral("OMAR"), QStringLiteral("@112@")));
    }

    void cleanup()
    {
        // The order matters: first the dialog that uses the database, then the connections, then
        // the directory, since some platforms refuse to remove files that are still open. A test
        // that never called openDialog() has no dialog here, and reset() on an empty pointer does
        // nothing.
        m_dlg.reset();
        Database::closeThreadConnections();
        m_dir.reset();
    }

    void controls()
    {
        openDialog();
        QCOMPARE(dlg().objectName(), QStringLiteral("dialog171"));
        QCOMPARE(dlg().windowTitle(), QStringLiteral("التصنيفات -الارشيف الجزئي"));
        // The dialog is modeless, so the main window stays usable beside it.
        QVERIFY(!dlg().isModal());
        QVERIFY(edit("edit1004")->isReadOnly());

        // Collects each captioned field as "name=caption". The list is sorted because
        // findChildren() follows the widget tree, so the comparison does not depend on the order
        // of creation; a missing or extra caption fails it.
        QStringList buddies;
        for (const QLabel *label : dlg().findChildren<QLabel *>())
            if (label->buddy())
                buddies << label->buddy()->objectName() + QLatin1Char('=') + label->text();
        buddies.sort();
        QCOMPARE(buddies, (QStringList{QStringLiteral("edit1000=الرمز"), QStringLiteral("edit1001=الاسم"),
                                       QStringLiteral("edit1003=ملاحظات"), QStringLiteral("edit1004=الرقم"),
                                       QStringLiteral("edit1005=تصفية"),
                                       QStringLiteral("edit1006=التصنيف الرئيسي")}));
        // This field has no caption label in the list above, so a screen reader depends on its
        // accessible name.
        QVERIFY(!edit("edit1002")->accessibleName().isEmpty());

        const QList<std::pair<const char *, QString>> buttons = {
            {"button1081", QStringLiteral("جديد")},  {"button1078", QStringLiteral("اضافة")},
            {"button1079", QStringLiteral("حذف")},   {"button1080", QStringLiteral("تعديل")},
            {"button1048", QStringLiteral("الاول")}, {"button1049", QStringLiteral("سابق")},
            {"button1073", QStringLiteral("تالي")},  {"button1074", QStringLiteral("الاخير")},
            {"button1", QStringLiteral("بحث")},      {"button2", QStringLiteral("الغاء")}};
        for (const auto &[name, text] : buttons)
            QCOMPARE(button(name)->text(), text);
        // Return in a field presses the default button; the filter tests rely on it being this
        // one.
        QVERIFY(button("button1")->isDefault());

        QCOMPARE(grid()->gridId(), 193);
        QVERIFY(!grid()->accessibleName().isEmpty());
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        // The hidden column holds the sn, which identifies a class even when its code is changed.
        QVERIFY(grid()->isColumnHidden(1));
        QCOMPARE(grid()->horizontalHeaderItem(2)->text(), QStringLiteral("التصنيف"));
        QVERIFY(grid()->columnWidth(0) >= 35);
        QVERIFY(grid()->columnWidth(2) >= 135);
    }

    // Rows in sn order; the name cell of the user's classes in MarkColour (12 is not in @112@).
    void gridListsClassesAndMarksTheUsersOnes()
    {
        // The order of codes in the list has no effect: 112 comes before 5 here, yet rows 0 and 2
        // are marked. "12" is found inside "112" as bare digits but not as "@12@", so row 1 stays
        // plain.
        openDialog(QStringLiteral("@112@5@"));
        QCOMPARE(gridColumn(0), (QStringList{"5", "12", "112"}));
        QCOMPARE(gridColumn(1), (QStringList{QString::number(m_contracts.sn), QString::number(m_leases.sn),
                                             QString::number(m_invoices.sn)}));
        QCOMPARE(gridColumn(2), (QStringList{QStringLiteral("عقود"), QStringLiteral("عقود الايجار"),
                                             QStringLiteral("فواتير")}));
        QCOMPARE(grid()->cellBackground(0, 2), ClassMarks::MarkColour);
        // An invalid colour means that the cell has no background of its own.
        QCOMPARE(grid()->cellBackground(1, 2), QColor());
        QCOMPARE(grid()->cellBackground(2, 2), ClassMarks::MarkColour);
        QCOMPARE(grid()->cellBackground(0, 0), QColor());
    }

    // The grid reads as the tree: each class follows its parent, with its own subclasses
    // right after it, and its name is set in from the right by its level, which the user sees
    // in the drawn grid. The name cell's tooltip gives the path from the archive.
    void gridShowsTheLevels()
    {
        const ClassificationStore store(dataDir());
        // These three come after 5, 12 and 112 in sn order, so a grid sorted by sn alone would
        // read 5, 12, 112, 9, 40, 8.
        QVERIFY(store.add({QStringLiteral("5"), QString(), QStringLiteral("9"), QStringLiteral("عقود البيع"), QString(), QString()}).ok);
        QVERIFY(store.add({QStringLiteral("12"), QString(), QStringLiteral("40"), QStringLiteral("ايجار المكاتب"), QString(), QString()}).ok);
        QVERIFY(store.add({QStringLiteral("77"), QString(), QStringLiteral("8"), QStringLiteral("بلا أصل"), QString(), QString()}).ok);
        openDialog();
        // Under one parent the classes stand in sn order, not by code: 12 before 9 under 5, and
        // 112 before 8 at the top.
        QCOMPARE(gridColumn(0), (QStringList{"5", "12", "40", "9", "112", "8"}));
        QCOMPARE(grid()->item(2, 2)->toolTip(), QStringLiteral("الارشيف / عقود / عقود الايجار / ايجار المكاتب"));

        // Where the text of each name begins, counted from the cell's right edge.
        const QImage image = grid()->viewport()->grab().toImage();
        // Walks the cell from right to left, one pixel column at a time, and returns the distance
        // to the first dark pixel; -1 means that no text was found. The margins at the edges keep
        // the cell's border from being taken for text.
        const auto textStart = [&](int row) {
            const QRect cell = grid()->visualItemRect(grid()->item(row, 2));
            for (int x = cell.right() - 1; x > cell.left(); --x) {
                for (int y = cell.top() + 2; y < cell.bottom() - 2; ++y) {
                    // Grey runs from 0 for black to 255 for white, so this presumes dark text on a
                    // light cell.
                    if (qGray(image.pixel(x, y)) < 128)
                        return cell.right() - x;
                }
            }
            return -1;
        };
        // Each level has to be set in by more than 8 pixels beyond the one above. The check on top
        // comes first, as a -1 from a blank cell would make the differences meaningless.
        const int top = textStart(0), first = textStart(1), second = textStart(2);
        QVERIFY2(top >= 0 && first > top + 8 && second > first + 8,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(top).arg(first).arg(second)));
        QCOMPARE(textStart(3), first); // 9, under 5 as 12 is
        QCOMPARE(textStart(4), top);   // 112
        QCOMPARE(textStart(5), top);   // 8: its parent code names no class
    }

    // The parent is picked from the tree of classes, the archive at its top, not typed by its
    // code; Add files the class there and the grid shows it under its parent.
    void parentIsPickedFromTheTree()
    {
        openDialog();
        QStringList seen;
        // Queued before the click because the picker is modal: click() does not return until it is
        // closed, and the timer fires inside its event loop. The locals captured by reference stay
        // alive for the same reason.
        QTimer::singleShot(0, this, [&] {
            auto *picker = qobject_cast<CParentPickerDlg *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            auto *tree = picker->findChild<QTreeWidget *>(QStringLiteral("parentTree"));
            QTreeWidgetItem *root = tree->topLevelItem(0);
            // Two children at the top, 5 and 112; class 12 is not counted, being under 5.
            seen << root->text(0) << QString::number(root->childCount());
            QTreeWidgetItem *contracts = root->child(0);
            seen << contracts->text(0) << contracts->child(0)->text(0) << root->child(1)->text(0);
            QCOMPARE(tree->currentItem(), root); // the field holds no parent yet
            tree->setCurrentItem(contracts->child(0));
            QTest::mouseClick(picker->findChild<QPushButton *>(QStringLiteral("chooseButton")), Qt::LeftButton);
        });
        click("buttonPickParent");
        // Also catches a picker that never appeared: the lambda would then have left the list
        // empty or short.
        QCOMPARE(seen, (QStringList{QStringLiteral("الارشيف"), QStringLiteral("2"), QStringLiteral("عقود"),
                                    QStringLiteral("عقود الايجار"), QStringLiteral("فواتير")}));
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("12"));
        QCOMPARE(edit("edit1002")->text(), QStringLiteral("عقود الايجار"));

        QTest::keyClicks(edit("edit1000"), QStringLiteral("40"));
        edit("edit1001")->setText(QStringLiteral("ايجار المكاتب"));
        click("button1078");
        QVERIFY(dlg().messages.isEmpty());
        const ClassRow added = stored(QStringLiteral("40"));
        // The chain is 5, 12, 40. A top-level class has depth 1, so 40 has depth 3.
        QCOMPARE(added.parentValue, 12);
        QCOMPARE(added.depth, 3);
        // The new row goes right after its parent and before 112, not to the end, and becomes the
        // current one at index 2.
        QCOMPARE(gridColumn(0), (QStringList{"5", "12", "40", "112"}));
        QCOMPARE(grid()->currentRow(), 2);
    }

    // A class shown for Modify cannot be put under itself or under a class below it: they are
    // not offered. The grid's menu picks the focused class as parent, as the key "0" does.
    void shownClassIsNotOfferedAsItsOwnParent()
    {
        openDialog();
        // Loads class 5 into the fields, which is what makes the picker leave out its branch.
        doubleClickRow(0); // 5, with 12 under it
        QStringList offered;
        QTimer::singleShot(0, this, [&] {
            auto *picker = qobject_cast<CParentPickerDlg *>(QApplication::activeModalWidget());
            QVERIFY(picker);
            // Listing the first level is enough: with 5 left out, 12 could only turn up here if it
            // had been moved up to the top.
            QTreeWidgetItem *root = picker->findChild<QTreeWidget *>()->topLevelItem(0);
            for (int i = 0; i < root->childCount(); ++i)
                offered << root->child(i)->text(0);
            // The picker has to be closed here, or click() below would never return.
            picker->reject();
        });
        click("buttonPickParent");
        QCOMPARE(offered, QStringList{QStringLiteral("فواتير")});
        // "0" is the archive itself, the parent code of a top-level class.
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("0")); // cancelled: unchanged

        grid()->setCurrentCell(2, 2);
        // Queued before the event is sent, as with the picker, so that it runs while the menu is
        // open.
        QTimer::singleShot(0, this, [] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions()) {
                    if (action->objectName() == QLatin1String("pickParentAction"))
                        action->trigger();
                }
                // Triggering an action from code does not close the menu, so it is closed here,
                // whether or not the action was found.
                menu->close();
            }
        });
        // The event takes the position twice, in the viewport's own coordinates and on the screen,
        // hence the mapping of the same point.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, grid()->visualItemRect(grid()->item(2, 2)).center(),
                                grid()->viewport()->mapToGlobal(grid()->visualItemRect(grid()->item(2, 2)).center()));
        QApplication::sendEvent(grid()->viewport(), &event);
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("112"));
        QCOMPARE(edit("edit1002")->text(), QStringLiteral("فواتير"));
    }

    // Add, Modify and Delete each say in the status line what they stored.
    void savesSayWhatTheyStored()
    {
        openDialog(QStringLiteral("@300@"));
        const auto status = [this] { return dlg().findChild<QLabel *>(QStringLiteral("statusLine")); };
        // Nothing has been stored yet, so the line starts empty.
        QVERIFY(status()->text().isEmpty());
        QTest::keyClicks(edit("edit1000"), QStringLiteral("300"));
        edit("edit1001")->setText(QStringLiteral("مراسلات"));
        click("button1078");
        const ClassRow added = stored(QStringLiteral("300"));
        // The store builds the expected text from the stored row. The check for name and code
        // after it keeps an empty message on both sides from passing.
        QCOMPARE(status()->text(), ClassificationStore::addedMessage(added));
        QVERIFY(status()->text().contains(QStringLiteral("مراسلات")) && status()->text().contains(QStringLiteral("300")));
        QVERIFY(status()->isVisible());

        // Add has cleared the fields, so the class is loaded again before it can be modified. Its
        // row is looked up by code.
        doubleClickRow(gridRowOfCode(QStringLiteral("300")));
        edit("edit1001")->setText(QStringLiteral("مراسلات واردة"));
        click("button1080");
        // The class is read again, because the message has to carry the new name.
        QCOMPARE(status()->text(), ClassificationStore::modifiedMessage(stored(QStringLiteral("300"))));
        QVERIFY(status()->text().contains(QStringLiteral("مراسلات واردة")));

        // Needs no new double-click: Modify leaves the class in the fields, and Delete works on
        // the class shown.
        click("button1079");
        QVERIFY(status()->text().contains(QStringLiteral("حُذف")));
        QVERIFY(status()->text().contains(QStringLiteral("300")));
    }

    void doubleClickShowsTheClass()
    {
        openDialog();
        doubleClickRow(1);
        // This field takes the sn, not the code, which goes to edit1000.
        QCOMPARE(edit("edit1004")->text(), QString::number(m_leases.sn));
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("5"));
        QCOMPARE(edit("edit1002")->text(), QStringLiteral("عقود"));
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("12"));
        QCOMPARE(edit("edit1001")->text(), QStringLiteral("عقود الايجار"));
        QCOMPARE(edit("edit1003")->text(), QStringLiteral("ملاحظة"));
        QVERIFY(dlg().messages.isEmpty());
    }

    // Key "0" on the grid picks the focused class as parent; New keeps it for the next Add.
    void addUnderPickedParentByClicks()
    {
        openDialog(QStringLiteral("@300@"));
        // Counts the requests to rebuild the archive tree: one is expected for each class stored,
        // none for a refusal.
        QSignalSpy refresh(&dlg(), &CClassDlg::archiveTreeRefreshRequested);
        grid()->setFocus();
        grid()->setCurrentCell(2, 2);
        QTest::keyClick(grid(), Qt::Key_0);
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("112"));
        QCOMPARE(edit("edit1002")->text(), QStringLiteral("فواتير"));

        QTest::keyClicks(edit("edit1000"), QStringLiteral("300"));
        edit("edit1001")->setText(QStringLiteral("فواتير الكهرباء")); // QTest types Latin-1 only
        click("button1078");
        QVERIFY(dlg().messages.isEmpty());
        QCOMPARE(refresh.count(), 1);
        const ClassRow added = stored(QStringLiteral("300"));
        // The parent is stored three times, as number, as code text and as name, and all three
        // have to agree.
        QCOMPARE(added.parentValue, 112);
        QCOMPARE(added.parentCode, QStringLiteral("112"));
        QCOMPARE(added.parentName, QStringLiteral("فواتير"));
        QCOMPARE(added.depth, 2);
        QCOMPARE(grid()->rowCount(), 4);
        // Row 3 is both the end of the grid and the place right after its parent 112.
        QCOMPARE(grid()->cellText(3, 0), QStringLiteral("300"));
        QCOMPARE(grid()->cellText(3, 1), QString::number(added.sn));
        QCOMPARE(grid()->cellText(3, 2), QStringLiteral("فواتير الكهرباء"));
        QCOMPARE(grid()->cellBackground(3, 2), ClassMarks::MarkColour);
        // The parent's name is cleared as well, although its code stays in edit1006.
        for (const char *cleared : {"edit1000", "edit1001", "edit1002", "edit1003", "edit1004"})
            QVERIFY2(edit(cleared)->text().isEmpty(), cleared);
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("112"));

        // Typed with no name and no new choice of parent: the code kept in edit1006 is enough to
        // file 301 under 112.
        QTest::keyClicks(edit("edit1000"), QStringLiteral("301"));
        click("button1078");
        QCOMPARE(stored(QStringLiteral("301")).parentValue, 112);
        QCOMPARE(refresh.count(), 2);
    }

    // A class the user adds is granted to him, in his stored row and in CurrentUser; only the
    // mark is added to his row, so what another workstation changed there since he logged
    // in stays. Other users keep their lists.
    void addedClassIsGrantedToTheUserWhoAddedIt()
    {
        // The stored row and the login start out equal, with class 5 alone.
        QVERIFY(putUser(dataDir(), QStringLiteral("CLERK"), QStringLiteral("@5@")));
        openDialog(QStringLiteral("@5@"));
        // Meanwhile, at another workstation, an administrator gives CLERK class 12 and a right.
        QVERIFY(putUser(dataDir(), QStringLiteral("CLERK"), QStringLiteral("@5@12@"), PermissionGranted));

        QTest::keyClicks(edit("edit1000"), QStringLiteral("300"));
        edit("edit1001")->setText(QStringLiteral("مراسلات"));
        click("button1078");
        QVERIFY2(dlg().messages.isEmpty(), qPrintable(dlg().messages.join(u'|') + dlg().details.join(u'|')));
        // Had the dialog written back the list it got at login, the row would read "@5@300@" and
        // class 12 would be lost. The right given meanwhile has to survive too.
        QCOMPARE(storedUser(dataDir(), QStringLiteral("CLERK")),
                 std::make_pair(QStringLiteral("@5@12@300@"), PermissionGranted));
        // Neither of the other users gains the new class. The "@" of MASTER also shows that
        // creating the database makes his row, as init() does not.
        QCOMPARE(storedUser(dataDir(), QStringLiteral("OMAR")).first, QStringLiteral("@112@"));
        QCOMPARE(storedUser(dataDir(), QStringLiteral("MASTER")).first, QStringLiteral("@"));
        // CurrentUser: the rights of the login stay, the new class joins them.
        QCOMPARE(m_user.classList, QStringLiteral("@5@300@"));
        QCOMPARE(grid()->cellBackground(gridRowOfCode(QStringLiteral("300")), 2), ClassMarks::MarkColour);
    }

    // A fresh installation: MASTER's list is empty until he adds his first class.
    void firstClassOfAFreshInstallationGoesToMaster()
    {
        openDialog(QStringLiteral("@"));
        // Changing the name after the dialog was built works because the dialog refers to this
        // object, so the grant goes to whoever is named when Add is pressed.
        m_user.name = m_user.storedName = QStringLiteral("MASTER");
        QTest::keyClicks(edit("edit1000"), QStringLiteral("1"));
        edit("edit1001")->setText(QStringLiteral("الصادر"));
        click("button1078");
        QVERIFY(dlg().messages.isEmpty());
        // The first code turns "@" into "@1@", with one separator on each side and none doubled.
        QCOMPARE(storedUser(dataDir(), QStringLiteral("MASTER")).first, QStringLiteral("@1@"));
        QCOMPARE(m_user.classList, QStringLiteral("@1@"));
        QCOMPARE(storedUser(dataDir(), QStringLiteral("CLERK")).first, QStringLiteral("@"));
    }

    // The class is added whatever happens to the grant; a failed grant says so, with the reason.
    void grantThatFailsIsReported()
    {
        openDialog(QStringLiteral("@"));
        // This name has no row among the users, so the class can be stored but not granted.
        m_user.name = m_user.storedName = QStringLiteral("GONE");
        QTest::keyClicks(edit("edit1000"), QStringLiteral("300"));
        click("button1078");
        QCOMPARE(dlg().messages, QStringList{CClassDlg::GrantFailedMessage});
        QVERIFY(!dlg().details.constFirst().isEmpty());
        // The list in memory does not change either, so it never claims a class that the stored
        // row lacks.
        QCOMPARE(m_user.classList, QStringLiteral("@"));
        QCOMPARE(stored(QStringLiteral("300")).code, QStringLiteral("300"));
    }

    // A repeated code is the user's to mend: the message alone, no engine text to show.
    void repeatedCodeShowsTheMessage()
    {
        openDialog();
        // The existing 12 is under 5 and this one would be at the top level: a code is unique in
        // the whole tree, not just under one parent.
        QTest::keyClicks(edit("edit1000"), QStringLiteral("12"));
        edit("edit1001")->setText(QStringLiteral("مكرر"));
        click("button1078");
        QCOMPARE(dlg().messages, QStringList{QStringLiteral(" يوجد تصنيف سابق بنفس   الرمز")});
        QCOMPARE(dlg().details, QStringList{QString()});
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(ClassificationStore(dataDir()).loadAll().size(), 3);
        QVERIFY(edit("edit1000")->text().isEmpty()); // Add clears the fields all the same
        // A refused class must not be granted: the list is still empty.
        QCOMPARE(storedUser(dataDir(), QStringLiteral("CLERK")).first, QStringLiteral("@"));

        // The same for a modify that takes another class's code.
        dlg().messages.clear();
        dlg().details.clear();
        // Loads class 5, which then tries to take the code of 112.
        doubleClickRow(0);
        edit("edit1000")->setText(QStringLiteral("112"));
        click("button1080");
        QCOMPARE(dlg().messages, QStringList{QStringLiteral(" يوجد تصنيف سابق بنفس   الرمز")});
        QCOMPARE(dlg().details, QStringList{QString()});
    }

    // Any other refusal says the class was not saved and keeps the engine's text as detail.
    void unexpectedRefusalShowsTheEngineText()
    {
        // The trigger makes each insert into the table fail with a known text, while reading still
        // works, so the dialog opens normally.
        QSqlQuery query(Database::connection(dataDir(), DbFile::Classes));
        QVERIFY2(query.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Class "
                                           "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END")),
                 qPrintable(query.lastError().text()));
        openDialog();
        QTest::keyClicks(edit("edit1000"), QStringLiteral("300"));
        click("button1078");
        QCOMPARE(dlg().messages, QStringList{ClassificationStore::SaveFailedMessage});
        // The driver may add words of its own around the trigger's text, so the check is for
        // containment.
        QVERIFY2(dlg().details.constFirst().contains(QStringLiteral("disk quota exceeded")),
                 qPrintable(dlg().details.constFirst()));
        QCOMPARE(grid()->rowCount(), 3);
    }

    // A code that is not digits only is refused before anything is written; the typed fields
    // stay so that the user can correct the code.
    void codeThatIsNotDigitsOnlyKeepsTheFields()
    {
        openDialog();
        QSignalSpy refresh(&dlg(), &CClassDlg::archiveTreeRefreshRequested);
        // "@" separates the codes in a class list. Stored in one, this code would give "@3@12@",
        // which reads as the two classes 3 and 12.
        QTest::keyClicks(edit("edit1000"), QStringLiteral("3@12"));
        edit("edit1001")->setText(QStringLiteral("مراسلات"));
        edit("edit1003")->setText(QStringLiteral("ملاحظة طويلة"));
        click("button1078");
        QCOMPARE(dlg().messages, QStringList{ClassificationStore::InvalidCodeMessage});
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(ClassificationStore(dataDir()).loadAll().size(), 3);
        // Unlike a repeated code, which clears the fields, this refusal leaves them as typed.
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("3@12"));
        QCOMPARE(edit("edit1001")->text(), QStringLiteral("مراسلات"));
        QCOMPARE(edit("edit1003")->text(), QStringLiteral("ملاحظة طويلة"));
        QCOMPARE(refresh.count(), 0);
    }

    void leavingTheParentCodeLooksUpItsName_data()
    {
        // Each row gives the typed parent code and the name expected once the field is left; 77
        // belongs to no class.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("known") << "5" << QStringLiteral("عقود");
        QTest::newRow("root") << "0" << QStringLiteral("الارشيف");
        QTest::newRow("unknown keeps the field") << "77" << QStringLiteral("كما هو");
    }
    void leavingTheParentCodeLooksUpItsName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        openDialog();
        // A marker text, so that a name left alone can be told from one that was cleared or looked
        // up.
        edit("edit1002")->setText(QStringLiteral("كما هو"));
        edit("edit1006")->setFocus();
        QVERIFY(edit("edit1006")->hasFocus());
        QTest::keyClicks(edit("edit1006"), typed);
        // Typing alone looks nothing up; that happens when the focus leaves the field.
        QCOMPARE(edit("edit1002")->text(), QStringLiteral("كما هو"));
        QTest::keyClick(edit("edit1006"), Qt::Key_Tab);
        QVERIFY(!edit("edit1006")->hasFocus());
        QCOMPARE(edit("edit1002")->text(), name);
    }

    void modifyRenamesTheGridRowAndKeepsItsCode()
    {
        openDialog();
        QSignalSpy refresh(&dlg(), &CClassDlg::archiveTreeRefreshRequested);
        doubleClickRow(0);
        edit("edit1000")->setText(QStringLiteral("7"));
        edit("edit1001")->setText(QStringLiteral("عقود جديدة"));
        click("button1080");
        QVERIFY(dlg().messages.isEmpty());
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(grid()->cellText(0, 2), QStringLiteral("عقود جديدة"));
        // The row's code cell still reads 5 although the class is now stored as 7; only the name
        // cell follows a modify.
        QCOMPARE(grid()->cellText(0, 0), QStringLiteral("5"));
        const ClassRow changed = stored(QStringLiteral("7"));
        // The same sn shows that the class was changed in place and not stored as a new one.
        QCOMPARE(changed.sn, m_contracts.sn);
        QCOMPARE(changed.codeValue, 7);
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("7")); // the fields stay
    }

    // Modify writes what the user changed in the class as shown, and then shows the class as
    // stored, so that what another administrator changed meanwhile stays, this time and the
    // next; a field both changed is refused with the fields as typed.
    void modifyKeepsAnotherAdministratorsChange()
    {
        openDialog();
        doubleClickRow(1);
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("12"));
        // The second argument is the class as that administrator saw it. The store compares the
        // fields with it to tell what he changed, here the name alone.
        const ClassResult other = ClassificationStore(dataDir()).modify(
            {QStringLiteral("5"), QStringLiteral("عقود"), QStringLiteral("12"), QStringLiteral("ايجارات"),
             QStringLiteral("ملاحظة"), QString::number(m_leases.sn)},
            m_leases);
        QVERIFY2(other.ok, qPrintable(other.message));

        // Only the notes are edited. The name field still shows the old text, which must not be
        // written over the other administrator's name.
        edit("edit1003")->setText(QStringLiteral("جديدة"));
        click("button1080");
        QVERIFY2(dlg().messages.isEmpty(), qPrintable(dlg().messages.join(QLatin1Char('|'))));
        QCOMPARE(stored(QStringLiteral("12")).name, QStringLiteral("ايجارات"));
        QCOMPARE(stored(QStringLiteral("12")).notes, QStringLiteral("جديدة"));
        // After saving, fields and grid take over the name from the database.
        QCOMPARE(edit("edit1001")->text(), QStringLiteral("ايجارات"));
        QCOMPARE(grid()->cellText(1, 2), QStringLiteral("ايجارات"));
        // The second save has to start from the refreshed class. Measured against the class as
        // first loaded, the new name would count as a change.
        edit("edit1003")->setText(QStringLiteral("أحدث"));
        click("button1080");
        QVERIFY(dlg().messages.isEmpty());
        QCOMPARE(stored(QStringLiteral("12")).name, QStringLiteral("ايجارات"));
        QCOMPARE(stored(QStringLiteral("12")).notes, QStringLiteral("أحدث"));

        // The other side now changes the name from the state that the dialog shows as well.
        const ClassRow shown = stored(QStringLiteral("12"));
        QVERIFY(ClassificationStore(dataDir())
                    .modify({QStringLiteral("5"), QStringLiteral("عقود"), QStringLiteral("12"), QStringLiteral("عقود"),
                             shown.notes, QString::number(shown.sn)},
                            shown)
                    .ok);
        // Both sides have changed the name since that state, so neither value can win silently:
        // the stored one stays and the typed one remains in the field.
        edit("edit1001")->setText(QStringLiteral("ايجار"));
        click("button1080");
        QCOMPARE(dlg().messages, QStringList{ClassificationStore::ChangedMeanwhileMessage});
        QCOMPARE(stored(QStringLiteral("12")).name, QStringLiteral("عقود"));
        QCOMPARE(edit("edit1001")->text(), QStringLiteral("ايجار"));
    }

    // A code with a leading zero is refused before anything is written; the fields stay.
    void zeroCodeKeepsTheFields()
    {
        openDialog();
        // As a number this is 12, so it would share its value with the existing class 12.
        QTest::keyClicks(edit("edit1000"), QStringLiteral("012"));
        edit("edit1001")->setText(QStringLiteral("مراسلات"));
        click("button1078");
        QCOMPARE(dlg().messages, QStringList{ClassificationStore::ZeroCodeMessage});
        QCOMPARE(ClassificationStore(dataDir()).loadAll().size(), 3);
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("012"));
        QCOMPARE(edit("edit1001")->text(), QStringLiteral("مراسلات"));
    }

    void deleteIsRefusedForAClassWithCards()
    {
        CDFSet cards(dataDir());
        // Opened without rows, only to add one card.
        QVERIFY(cards.open(QStringLiteral("SELECT * FROM FILESERVER WHERE 0 = 1")) && cards.addNew());
        cards.m_n1 = 4;
        // The card belongs to classes 3 and 12, each code between separators.
        cards.m_s1 = QStringLiteral("@3@12@");
        QVERIFY2(cards.update(), qPrintable(cards.lastError()));

        openDialog();
        QSignalSpy refresh(&dlg(), &CClassDlg::archiveTreeRefreshRequested);
        doubleClickRow(1);
        click("button1079");
        // The card blocks the delete: row, fields and stored class all stay, and no refresh is
        // requested.
        QCOMPARE(dlg().messages, QStringList{QStringLiteral("توجد وثائق فرعية")});
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("12"));
        QCOMPARE(stored(QStringLiteral("12")).sn, m_leases.sn);
        QCOMPARE(refresh.count(), 0);

        // 112 carries no card although "@12@" looks alike: it goes, its row with it.
        dlg().messages.clear();
        doubleClickRow(2);
        click("button1079");
        QCOMPARE(dlg().messages, QStringList{QStringLiteral("تم الحذف")});
        QCOMPARE(gridColumn(0), (QStringList{"5", "12"}));
        QVERIFY(edit("edit1000")->text().isEmpty());
        // A default row, so the class is gone from the database and not just from the grid.
        QCOMPARE(stored(QStringLiteral("112")).sn, 0);
        QCOMPARE(refresh.count(), 1);
    }

    // Codes 12 and 012 share a numeric value: deleting 012 takes its own class and grid row.
    void deleteRemovesTheRowOfTheDeletedClass()
    {
        // As an older release stored it: a leading zero is refused for new codes.
        const ClassRow zeroTwelve = storeOlderClass(QStringLiteral("012"), QStringLiteral("مكرر"));
        openDialog();
        // The extra class is at the top level and was stored last, so it stands in row 3.
        doubleClickRow(3);
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("012"));
        click("button1079");
        QCOMPARE(dlg().messages, QStringList{QStringLiteral("تم الحذف")});
        // A removal that matched on the value 12 would have taken row 1 as well, or instead.
        QCOMPARE(gridColumn(0), (QStringList{"5", "12", "112"}));
        QCOMPARE(stored(QStringLiteral("012")).sn, 0);
        QCOMPARE(stored(QStringLiteral("12")).sn, m_leases.sn);
        // Shows that the class had really been stored, so its absence above is the work of the
        // delete.
        QVERIFY(zeroTwelve.sn > 0);
    }

    // Return in the filter field runs the default button; the dialog stays open.
    void filterHidesRowsWhoseNameLacksTheText_data()
    {
        // Each row gives a filter text and the names left visible, in grid order.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("substring") << QStringLiteral("عقود")
                                   << QStringList{QStringLiteral("عقود"), QStringLiteral("عقود الايجار")};
        QTest::newRow("no match hides all") << QStringLiteral("رواتب") << QStringList();
        QTest::newRow("empty shows all") << QString()
                                         << QStringList{QStringLiteral("عقود"), QStringLiteral("عقود الايجار"),
                                                        QStringLiteral("فواتير")};
    }
    void filterHidesRowsWhoseNameLacksTheText()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        openDialog();
        // A first filter leaves one row. The second has to bring hidden rows back, so it must look
        // at all rows and not just at those still shown.
        edit("edit1005")->setText(QStringLiteral("فواتير"));
        QTest::keyClick(edit("edit1005"), Qt::Key_Return);
        QCOMPARE(shownNames(), QStringList{QStringLiteral("فواتير")});

        edit("edit1005")->setText(filter);
        QTest::keyClick(edit("edit1005"), Qt::Key_Return);
        QCOMPARE(shownNames(), shown);
        QVERIFY(dlg().isVisible());
        QVERIFY(dlg().messages.isEmpty());
    }

    void navigationButtons()
    {
        openDialog();
        // Works without a class being shown first, and goes to the highest sn.
        click("button1074");
        QCOMPARE(edit("edit1004")->text(), QString::number(m_invoices.sn));
        // At the end the dialog says so and stays on the same class; it does not wrap round to the
        // first.
        click("button1073");
        QCOMPARE(dlg().messages, QStringList{QStringLiteral("هذا هو التصنيف الأخير")});
        QCOMPARE(edit("edit1004")->text(), QString::number(m_invoices.sn));
        // One step back from 112 is 12, following the grid.
        click("button1049");
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("12"));
        click("button1048");
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("5"));
        click("button1049");
        // The first message is still in the list, as nothing cleared it in between.
        QCOMPARE(dlg().messages, (QStringList{QStringLiteral("هذا هو التصنيف الأخير"), QStringLiteral("هذا هو التصنيف الأول")}));
        QCOMPARE(edit("edit1000")->text(), QStringLiteral("5"));

        // New keeps only the parent code.
        click("button1081");
        // The class last shown, 5, is at the top level, so the parent code kept is "0".
        QCOMPARE(edit("edit1006")->text(), QStringLiteral("0"));
        QVERIFY(edit("edit1004")->text().isEmpty());
        QVERIFY(edit("edit1000")->text().isEmpty());
    }

    // At the size it opens with, every caption, header and button text is whole.
    void nothingIsCut()
    {
        openDialog(QStringLiteral("@5@"));
        const QStringList cut = WidgetFit::cutTexts(m_dlg.get());
        // Lists the cut texts one to a line, so that a failure names them all.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    void cancelHides()
    {
        openDialog();
        click("button2");
        QVERIFY(!dlg().isVisible());
        // Cancel hides the dialog without destroying it: shown again, it still has its rows.
        dlg().show();
        QCOMPARE(grid()->rowCount(), 3);
    }

    void unreadableDatabaseIsReportedWhenShown()
    {
        // An empty directory in which no database was created. The directory and the user are
        // declared before the dialog, so they outlive it.
        QTemporaryDir empty;
        LoginUser user;
        RecordingClassDlg dialog(empty.path(), user);
        QCOMPARE(dialog.findChild<CGridCtrl *>()->rowCount(), 0);
        // Building the dialog fails to load quietly; the report belongs to the moment it is shown.
        QVERIFY(dialog.messages.isEmpty());
        dialog.show();
        // Retries while events are processed, because the report may come only after show() has
        // returned.
        QTRY_COMPARE(dialog.messages.size(), 1);
        QVERIFY(!dialog.messages.constFirst().isEmpty());
    }

    // MARQELO_SCREENSHOT=<file.png> saves the dialog as it looks, for a check by eye.
    void screenshot()
    {
        const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT");
        if (path.isEmpty())
            QSKIP("MARQELO_SCREENSHOT is not set");
        openDialog(QStringLiteral("@5@"));
        // A class is loaded so that the picture has filled fields.
        doubleClickRow(1);
        QVERIFY(dlg().grab().save(path));
    }
};

// Supplies main() with the application object that the widgets need. The include after it brings
// in the generated meta-object code, which a Q_OBJECT class defined in a source file requires.
QTEST_MAIN(tst_CClassDlg)
#include "tst_cclassdlg.moc"
