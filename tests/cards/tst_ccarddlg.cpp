/*
 * Drives the card dialog through clicks, key events and direct calls, then compares what it shows
 * with what lies in the database rows, the counter, the lock byte and the file server. Most cases
 * fill a Setup through makeSetup, which builds the installation on disk before the picker and the
 * dialog that read it. The dialog's message boxes are replaced by recorded lists and prepared
 * answers, so a click on Add, Save or Delete runs through to its result in one call. Waits inside
 * the dialog are met by timers queued before the click, which act as the other workstation or as
 * the user. The program also runs itself as a helper process when two real processes must compete
 * for one lock.
 */
#include "AttachmentPicking.h"
#include "CCardDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>

#include <sys/stat.h>

#include "../DropFiles.h"
#include "../WidgetFit.h"
#include "CClassPickerDlg.h"
#include "CDFSet.h"
#include "FoldSqlFunction.h"
#include "CGridCtrl.h"
#include "CardClassList.h"
#include "CardCounterLock.h"
#include "CardFilesGrid.h"
#include "CardFixture.h"
#include "CardTextsGrid.h"
#include "DataFiles.h"
#include "Database.h"
#include "InstallLayout.h"
#include "TextExtraction.h"

namespace {

// Catches the files the desktop would open.
class UrlCatcher final : public QObject
{
    Q_OBJECT
public:
    // Local paths in the order they were asked for. A file opened twice stands here twice, so
    // comparing the whole list also checks how often something was opened.
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices finds this slot by its name, given as the string "open" in
    // rowCommandsUseTheCardOnShow. Renaming it or changing its QUrl parameter still compiles, but
    // the handler would no longer be called.
    void open(const QUrl &url) { opened << url.toLocalFile(); }
};

// The card dialog with its message boxes answered by the test.
class TestableCardDlg final : public CCardDlg
{
public:
    using CCardDlg::CCardDlg;

    // Grows until the test clears it. Several cases rely on that: a size that stays at 1 after a
    // second click proves that the second click showed nothing new.
    QStringList messages;
    // Filled by confirm() alone; the read-only question goes to onReadOnly instead. An empty list
    // after Save therefore means that the command was refused before it asked for confirmation.
    QStringList questions;
    QList<bool> answers; // for confirm(), in order; Yes when none is left
    // Answers the read-only question (Yes when unset); it may act as another workstation.
    std::function<CFileOps::Answer(const QString &)> onReadOnly;

protected:
    // Returns at once where the real box would wait for the user, so the code after a message runs
    // without a timer to close anything.
    void showMessage(const QString &text) override { messages << text; }
    bool confirm(const QString &question) override
    {
        questions << question;
        // takeFirst both reads and uses up the answer. With answers = {false} the first question
        // gets No and the next one finds the list empty and gets Yes, which is how editAndSave and
        // deleteCard refuse once and then go ahead.
        return answers.isEmpty() || answers.takeFirst();
    }
    CFileOps::Answer askReadOnly(const QString &question) override
    {
        // The callback runs in the middle of Save, at the point where the question is asked.
        // saveAsksReadOnlyBeforeTheLock uses that moment to probe the lock and to change the disk
        // or the database.
        return onReadOnly ? onReadOnly(question) : CFileOps::Answer::Yes;
    }
};

// Gives one level to the whole set of permissions; hiddenButtons then lowers single ones. The
// class list wraps each code in "@", so "@7@12@" grants classes 7 and 12, the two that makeSetup
// creates, and leaves class 9 or 30 outside.
LoginUser userWith(int permission, const QString &classList = QStringLiteral("@7@12@"))
{
    LoginUser user;
    user.name = user.storedName = QStringLiteral("ALI");
    user.constant = user.users = user.classes = user.search = user.print = permission;
    user.docAdd = user.docDelete = user.docModify = permission;
    user.classList = classList;
    return user;
}

// An installation ready for Add: volume 1 of a large size limit, a free lock, and the copy
// program in COM when the build made one.
bool prepareInstallation(const CardFixture &fx)
{
    // The writes are chained with ||, so the first one that fails ends the preparation and the
    // caller's QVERIFY reports it. The size limit of 100'000'000 is far above the few bytes the
    // tests store, so their files do not fill volume 1.
    if (!DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::CurrentVolumeFile)), 1)
        || !DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::VolumeSizeFile)),
                                   100'000'000)
        || !DataFiles::writeLockByte(CardCounterLock::lockFilePath(fx.dataDir()), 'A')) {
        return false;
    }
    // When the variable is not set, the path becomes "/movrel"; unless such a program exists, the
    // test below is false and nothing is copied.
    const QString movrel = qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel");
    const QString target = InstallLayout::join(InstallLayout::comDir(fx.appDir()), QStringLiteral("movrel"));
    // An existing target is left alone because QFile::copy does not overwrite.
    if (QFileInfo(movrel).isExecutable() && !QFile::exists(target))
        QFile::copy(movrel, target);
    // True does not promise that the copy program is there. The cases that wait for stored files
    // check hasMovrel themselves, and the others run without it.
    return true;
}

// Looks at the copy in the installation's COM folder and not at the built program, so it also
// notices a copy step that did not work.
bool hasMovrel(const CardFixture &fx)
{
    return QFileInfo(InstallLayout::join(InstallLayout::comDir(fx.appDir()), QStringLiteral("movrel"))).isExecutable();
}

// Writes a file for the dialog to attach and returns its full path. An existing file of that name
// is replaced, since WriteOnly truncates. The QFile is destroyed on return, which flushes the
// bytes before the caller hands the path on.
QString writeSource(const QString &folder, const QString &name, const QByteArray &bytes)
{
    // The parent is taken from folder and name together, so the name may contain a folder itself:
    // "scans/p1.jpg" creates "scans" below the source folder first.
    QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + name).path());
    QFile file(folder + QLatin1Char('/') + name);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// A copy of the columns the cases compare, kept after the record set is closed. addCard shows what
// they hold for a stored card: class marks in s1, the card's name in s2, a file name in s5, a text
// in m1 and a description in m3; text rows carry 55 in n3.
struct StoredRow
{
    // The declaration order matters: rowsOf fills the struct by position, and two swapped members
    // of the same type would still compile.
    int n2, n3;
    QString s1, s2, s5, s6, m1, m3;
};

// Reads a card's rows, attachments before texts. In SQLite "n3 = 55" yields 0 or 1, so sorting by
// it puts the 55 rows last, and n2 orders both groups. A card with items 1 to 3 and texts 1 and 2
// gives the items at indexes 0 to 2 and the texts at 3 and 4.
QList<StoredRow> rowsOf(const CardFixture &fx, int card)
{
    CDFSet set(fx.dataDir());
    QList<StoredRow> rows;
    // A query that cannot be opened gives the same empty list as a card without rows. Cases that
    // expect rows therefore compare the size before they index.
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? ORDER BY n3 = 55, n2"), {card}))
        return rows;
    for (; !set.isEOF(); set.moveNext())
        rows.append({set.m_n2, set.m_n3, set.m_s1, set.m_s2, set.m_s5, set.m_s6, set.m_m1, set.m_m3});
    return rows;
}

// Runs one statement on Arch.db through a connection of its own (a trigger that makes the
// database refuse a write and dropping it again, another workstation's change).
bool execOnArch(const CardFixture &fx, const QString &sql)
{
    // Kept outside the block below because the result must outlive the connection handle.
    bool ok = false;
    {
        // The handle lives in a block of its own so that it is gone before removeDatabase. Qt
        // warns that a connection is still in use, and its queries stop working, when it is
        // removed while a handle exists.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        raw.setDatabaseName(Database::filePath(fx.dataDir(), DbFile::Arch));
        // Arch.db's triggers call the folding function, which every workstation's connection has.
        ok = raw.open() && FoldSqlFunction::install(raw) && QSqlQuery(raw).exec(sql);
    }
    // Frees the name "raw", so the next call can register it again; addStoresTheWholeCardOrNothing
    // calls this helper twice in one run.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    return ok;
}

// RAISE(ABORT) fails the insert with the text "refused", which the test looks for in the dialog's
// message. The WHEN clause lets other rows pass, so a text stored before "boom" is already
// inserted when the refusal comes, and its absence afterwards shows that it was taken back.
const QString RefuseBoom = QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON FILESERVER "
                                          "WHEN NEW.m1 = 'boom' BEGIN SELECT RAISE(ABORT, 'refused'); END");
// Dropping the trigger lets the same composed card be added again without change, "boom" included.
const QString AllowBoom = QStringLiteral("DROP TRIGGER refuse_boom");

// Types text into a widget as key events carrying the characters (QTest::keyClicks takes
// ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // The character travels as the event's text and the key code stays Key_unknown, so no keyboard
    // layout is involved. One event is sent for each QChar, which is a whole letter for the Arabic
    // and Latin texts used here.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Answers Yes to the next message box that opens (the class list's own question).
void answerNextBoxYes()
{
    // Call this before the action that opens the box. The box runs its own event loop, which fires
    // the zero timer while the box is the active modal widget; queued afterwards, it would come
    // too late because the action does not return until the box closes. If no message box is
    // active when it fires, it does nothing.
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Yes)->click();
    });
}

// Searches the whole tree below the dialog by object name and gives null when nothing matches, so
// a renamed button shows up as a crash or a failed check in the test that uses it.
QPushButton *button(QWidget *dialog, const char *name)
{
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Same lookup as button(). The type is part of the search: a widget with this name that is not a
// QLineEdit gives null.
QLineEdit *edit(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
}

// Types into a grid cell the way a user does: focus the cell, type, Return. The window
// must be active, so that the editor the first key opens takes the focus.
void typeInCell(CGridCtrl *grid, int row, int column, const QString &text)
{
    // Focus must be on the grid before the first character, because that key has to reach the grid
    // itself to start the editor.
    grid->setFocus();
    grid->setCurrentCell(row, column);
    typeText(grid, text.left(1));
    // The first letter opened an editor that now has the focus, and the rest must go to it. For
    // "الوصف" the grid gets the first letter and the editor the other four. The check below stops
    // the helper when no editor took the focus; it leaves only this function, not the calling
    // test.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    typeText(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// Types the texts "a", "", "b": "(" in the last row opens the next one.
void typeThreeTexts(TestableCardDlg &dlg)
{
    // The texts grid is on the page that this radio button brings up, and a grid on a hidden page
    // cannot take the focus.
    QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1006")), Qt::LeftButton);
    CGridCtrl *texts = dlg.textsGrid()->grid();
    texts->setFocus();
    texts->setCurrentCell(0, CardTextsGrid::TextColumn);
    // The first "(" closes row 0 with "a" and moves to row 1, the second closes row 1 empty and
    // moves to row 2, where "b" is typed. The focus widget is asked for anew before each key
    // because the editor changes with the row.
    typeText(texts, QStringLiteral("a"));
    typeText(QApplication::focusWidget(), QStringLiteral("("));
    typeText(QApplication::focusWidget(), QStringLiteral("("));
    typeText(QApplication::focusWidget(), QStringLiteral("b"));
    // While an editor still has the focus, "b" is not yet committed; Return commits it. When the
    // grid itself already has the focus there is nothing to close.
    if (QApplication::focusWidget() != texts)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Goes back to the files page, so the caller finds the dialog on the page it opened with.
    QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1005")), Qt::LeftButton);
}

// Helper process for the two-workstation case: composes a card tagged with its argument,
// prints "ready", presses Add and prints the number it was given.
int addCardProcess(int argc, char **argv)
{
    QApplication app(argc, argv);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QStringList args = app.arguments();
    // The positions mirror the list that twoWorkstationsAddAtOnce passes: 0 is the program, 1 the
    // "--add-card" switch, then the application, data and server folders and the tag. Change both
    // sides together, and the argument count in main with them.
    const QString appDir = args.at(2), dataDir = args.at(3), serverDir = args.at(4), tag = args.at(5);
    const LoginUser user = userWith(7, QStringLiteral("@7@"));
    // No picker is given here, so the class is put on the card directly through the class list.
    TestableCardDlg dlg(appDir, dataDir, serverDir, user, nullptr);
    dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
    // The tag goes into the card's name here and into its text below. The parent compares the two
    // columns of a stored row, which would differ if the processes had mixed up their cards.
    edit(&dlg, "edit1001")->setText(tag);
    dlg.textsGrid()->setRows({TextRow{1, QStringLiteral("t"), tag, false}});
    QTextStream out(stdout);
    // Qt::endl also flushes. Without that the line could stay in the buffer while this process
    // waits for the lock, and the parent, which holds the lock until it has read "ready", would
    // wait as well.
    out << "ready" << Qt::endl;
    // The parent lets go of the lock once both processes are ready.
    QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
    // After a successful Add the number field holds the number the card was stored under, not
    // merely the one proposed before.
    out << edit(&dlg, "edit1000")->text() << Qt::endl;
    // Messages go to standard error, since the parent reads standard output as a number. The exit
    // code 1 makes the parent's check fail with these texts.
    if (!dlg.messages.isEmpty()) {
        QTextStream(stderr) << dlg.messages.join(QLatin1Char('\n')) << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

// The card dialog driven like a user: composing, adding with the lock and the copy program,
// editing and saving, deleting, navigating, the page switch and the permission-hidden buttons.
class TestCCardDlg : public QObject
{
    Q_OBJECT

    struct Setup
    {
        // Members are destroyed from last to first, so the dialog goes before the picker whose
        // pointer it holds, and both go before the fixture whose folders they work on. Keep the
        // fixture first and the dialog after the picker.
        CardFixture fx;
        LoginUser user = userWith(7);
        std::unique_ptr<CClassPickerDlg> picker;
        std::unique_ptr<TestableCardDlg> dlg;
        QString sourceDir;
    };

    static void makeSetup(Setup &s, const LoginUser &user = userWith(7))
    {
        // Folders, lock file and classes must exist before the picker and the dialog are made,
        // because the dialog already reads the database in its constructor: missingDatabase shows
        // an empty number field when it cannot.
        QVERIFY2(s.fx.isValid(), qPrintable(s.fx.error()));
        QVERIFY(prepareInstallation(s.fx));
        QVERIFY(s.fx.addClass(QStringLiteral("7"), QStringLiteral("عقود")));
        QVERIFY(s.fx.addClass(QStringLiteral("12"), QStringLiteral("فواتير")));
        // Stored in the Setup first, so that picker and dialog get the same user, held by an
        // object that outlives them.
        s.user = user;
        // Must come before the dialog, which receives the raw pointer from get().
        s.picker = std::make_unique<CClassPickerDlg>(s.fx.dataDir(), s.user);
        s.dlg = std::make_unique<TestableCardDlg>(s.fx.appDir(), s.fx.dataDir(), s.fx.serverDir(), s.user,
                                                  s.picker.get());
        // Source files lie apart from the server folder, so a file found under the server path was
        // put there by the copy step and not by the test.
        s.sourceDir = s.fx.appDir() + QStringLiteral("/source");
        QDir().mkpath(s.sourceDir);
    }

    // Composes a card with classes 7 and 12, a name, two files, a folder and the texts
    // "a", "", "b", and presses Add.
    static void composeAndAdd(Setup &s)
    {
        TestableCardDlg &dlg = *s.dlg;
        // Shown and activated first because typeInCell depends on keyboard focus, which an
        // inactive window does not give to the editor.
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        // Emitting the picker's signal takes the same path into the dialog as a pick by the user,
        // without opening the picker window.
        emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
        emit s.picker->classPicked(QStringLiteral("12"), QStringLiteral("فواتير"));
        typeText(edit(&dlg, "edit1001"), QStringLiteral("عقد ايجار"));
        typeText(edit(&dlg, "edit1003"), QStringLiteral("سمير"));
        // The order of adding decides the item numbers: a.txt becomes 1, photo.PNG 2 and the
        // folder added below 3. The tests that build stored paths count on these numbers.
        dlg.filesGrid()->addFiles({writeSource(s.sourceDir, QStringLiteral("a.txt"), "alpha"),
                                   writeSource(s.sourceDir, QStringLiteral("photo.PNG"), "png bytes")});
        writeSource(s.sourceDir, QStringLiteral("scans/p1.jpg"), "p1");
        dlg.filesGrid()->addFolder(s.sourceDir + QStringLiteral("/scans"));
        // Column 2 is the description column, as the check on the next line confirms through
        // rowAt. Row 0 is a.txt, so the description ends up in the first stored row.
        typeInCell(dlg.filesGrid()->grid(), 0, 2, QStringLiteral("الوصف"));
        QTRY_COMPARE(dlg.filesGrid()->rowAt(0).description, QStringLiteral("الوصف"));
        typeThreeTexts(dlg);
        // Waits until the editor has handed over its text. Add reads the rows, so pressing it with
        // "b" still in an open editor could store the card without that text.
        QTRY_COMPARE(dlg.textsGrid()->rows().size(), 3);
        QTRY_COMPARE(dlg.textsGrid()->rows().at(2).text, QStringLiteral("b")); // committed
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
    }

    // Builds the path of a stored copy: card 1, item 3 and "scans/p1.jpg" give
    // "Ser1/1&3&scans/p1.jpg" below the server folder. The name is joined on after both arg calls,
    // so a percent sign in it would not be taken for a placeholder.
    static QString storedPath(const CardFixture &fx, int card, int item, const QString &name)
    {
        return fx.serverDir() + QStringLiteral("/Ser1/%1&%2&").arg(card).arg(item) + name;
    }

private Q_SLOTS:
    // Runs once before the test functions and sets the direction for the whole application. The
    // helper process has an application object of its own and sets the same direction there.
    void initTestCase()
    {
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    }

    void initialState()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QCOMPARE(dlg.objectName(), QStringLiteral("dialog170"));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("بطاقة"));
        QVERIFY(!dlg.isModal());
        QVERIFY(dlg.isRightToLeft());
        // A new installation has used no number, so its counter stands at 0 and the dialog
        // proposes the next one, 1.
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("1"));
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QVERIFY(dlg.isCardEditing());
        QVERIFY(button(&dlg, "button1040")->isEnabled());
        // Edit and Delete need a card on show. While a new one is composed they are disabled, but
        // not hidden, which is the separate effect of missing permissions.
        QVERIFY(!button(&dlg, "button1042")->isEnabled());
        QCOMPARE(button(&dlg, "button1042")->text(), QStringLiteral("تعديل"));
        QVERIFY(!button(&dlg, "button1041")->isEnabled());
        QCOMPARE(dlg.findChild<QDateEdit *>(QStringLiteral("date1037"))->date(), QDate::currentDate());
        // Every field has its label.
        for (const char *name : {"edit1000", "edit1001", "edit1002", "edit1003"}) {
            // Each field is searched for as the buddy of some label, and the field's object name
            // is printed when none points to it.
            const QList<QLabel *> labels = dlg.findChildren<QLabel *>();
            QVERIFY2(std::any_of(labels.cbegin(), labels.cend(),
                                 [&](QLabel *l) { return l->buddy() == edit(&dlg, name); }),
                     name);
        }
        const QStringList menu = [&] {
            QStringList texts;
            for (QAction *action : button(&dlg, "button1039")->menu()->actions())
                texts << action->text();
            return texts;
        }();
        QCOMPARE(menu, (QStringList{QStringLiteral("استعراض"), QStringLiteral("سكانر"),
                                    QStringLiteral("مجلد"), QStringLiteral("بحث ...")}));

        // New twice proposes the same number; it follows the counter.
        QVERIFY(s.fx.setCounter(41));
        QTest::mouseClick(button(&dlg, "button1043"), Qt::LeftButton);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("42"));
        QTest::mouseClick(button(&dlg, "button1043"), Qt::LeftButton);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("42"));
        QCOMPARE(s.fx.counter(), 41);
        QVERIFY(dlg.messages.isEmpty());
    }

    void hiddenButtons_data()
    {
        // The expectations below compare with 7 exactly. The rows with 1 and 6 matter for this:
        // both share bits with 7 and must still hide their button, so a check of single bits would
        // fail here.
        QTest::addColumn<int>("docAdd");
        QTest::addColumn<int>("docDelete");
        QTest::addColumn<int>("docModify");
        QTest::newRow("all granted") << 7 << 7 << 7;
        QTest::newRow("no add") << 0 << 7 << 7;
        QTest::newRow("no delete") << 7 << 1 << 7;
        QTest::newRow("no modify") << 7 << 7 << 6;
        QTest::newRow("none") << 0 << 0 << 0;
    }
    void hiddenButtons()
    {
        QFETCH(int, docAdd);
        QFETCH(int, docDelete);
        QFETCH(int, docModify);
        LoginUser user = userWith(7);
        user.docAdd = docAdd;
        user.docDelete = docDelete;
        user.docModify = docModify;
        Setup s;
        makeSetup(s, user);
        TestableCardDlg &dlg = *s.dlg;
        // isHidden is used because the dialog itself was not shown. isVisible would be false for
        // every child then, whatever the permissions say.
        QCOMPARE(button(&dlg, "button1040")->isHidden(), docAdd != 7);
        QCOMPARE(button(&dlg, "button1041")->isHidden(), docDelete != 7);
        QCOMPARE(button(&dlg, "button1042")->isHidden(), docModify != 7);

        // The dialog still composes and shows cards.
        QVERIFY(s.fx.addItem(3, 1, 1, QStringLiteral("@7@"), QStringLiteral("x.txt")));
        QTest::mouseClick(button(&dlg, "button1045"), Qt::LeftButton);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("3"));
        QCOMPARE(dlg.filesGrid()->rowCount(), 1);
        QTest::mouseClick(button(&dlg, "button1043"), Qt::LeftButton);
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
    }

    void addWithoutClass()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        typeText(edit(&dlg, "edit1001"), QStringLiteral("بلا تصنيف"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("text"), false}});
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList{CCardDlg::ChooseClassMessage});
        // The refusal comes before a number is taken: counter at 0, no rows for card 1, and the
        // typed name still in its field so the user only has to choose a class.
        QCOMPARE(s.fx.counter(), 0); // no number used
        QVERIFY(rowsOf(s.fx, 1).isEmpty());
        QVERIFY(dlg.isCardEditing());
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("بلا تصنيف"));
    }

    void addCard()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        composeAndAdd(s);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));

        QCOMPARE(s.fx.counter(), 1);
        const QList<StoredRow> rows = rowsOf(s.fx, 1);
        // Two files, one folder and two of the three texts make five rows.
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows.at(0).s5, QStringLiteral("a.txt"));
        QCOMPARE(rows.at(0).m3, QStringLiteral("الوصف"));
        QCOMPARE(rows.at(1).s5, QStringLiteral("photo.PNG"));
        // The kind column tells the attachments apart: the test expects 2 for the PNG and 3 for
        // the folder, while text rows have 55.
        QCOMPARE(rows.at(1).n3, 2);
        QCOMPARE(rows.at(2).s5, QStringLiteral("scans"));
        QCOMPARE(rows.at(2).n3, 3);
        // "a", "", "b": the empty text is not stored, the others are numbered 1 and 2.
        QCOMPARE(rows.at(3).n3, 55);
        QCOMPARE(rows.at(3).n2, 1);
        QCOMPARE(rows.at(3).m1, QStringLiteral("a"));
        QCOMPARE(rows.at(4).n2, 2);
        QCOMPARE(rows.at(4).m1, QStringLiteral("b"));
        for (const StoredRow &row : rows) {
            QCOMPARE(row.s1, QStringLiteral("@7@12@"));
            QCOMPARE(row.s2, QStringLiteral("عقد ايجار"));
        }

        // The new card is on show.
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        // From here the checks look at the card as read back after storing: the rows are marked
        // archived, and the grid holds two texts, not the three that were typed.
        QVERIFY(!dlg.isCardEditing());
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("1"));
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("عقد ايجار"));
        QCOMPARE(dlg.filesGrid()->rowCount(), 3);
        QVERIFY(dlg.filesGrid()->rowAt(2).archived);
        QCOMPARE(dlg.textsGrid()->rows().size(), 2);
        QCOMPARE(dlg.classList()->codes(), (QStringList{QStringLiteral("7"), QStringLiteral("12")}));
        QVERIFY(!button(&dlg, "button1040")->isEnabled());
        QVERIFY(button(&dlg, "button1042")->isEnabled());
        QVERIFY(button(&dlg, "button1041")->isEnabled());
        // The lock byte is back at 'A', the value prepareInstallation writes for a free lock. If
        // Add left it otherwise, the next workstation would wait.
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(s.fx.dataDir())), std::optional<char>('A'));
        // The status line says that the card was stored, and under which number.
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text(), CCardDlg::AddedNote.arg(1));
        QVERIFY(dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text().contains(QStringLiteral("1")));

        QVERIFY2(hasMovrel(s.fx), "the copy program is built with this test and copied into COM");
        // Copying goes on after Add has returned, so the files are waited for, up to 20 seconds
        // each, and not checked at once. The rows are already complete at this point.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storedPath(s.fx, 1, 3, QStringLiteral("scans/p1.jpg"))), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storedPath(s.fx, 1, 1, QStringLiteral("a.txt"))), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storedPath(s.fx, 1, 2, QStringLiteral("photo.PNG"))), 20000);
        // Checked again after the waits because a message could also come up while the event loop
        // ran.
        QVERIFY(dlg.messages.isEmpty());
    }

    void addWaitsForTheLock()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        // A second lock object on the same data folder behaves like another workstation, since the
        // state is kept in the lock file there.
        CardCounterLock other(s.fx.dataDir()); // another workstation in the middle of an Add
        QCOMPARE(other.tryTake(), CardCounterLock::TryResult::Taken);
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("waited"), false}});
        // Starts as false so that a timer which did not fire, or a lock that could not be
        // released, fails the check after the click.
        bool releasedFirst = false;
        // Must be queued before the click, which stays inside Add until the lock is free. Add
        // keeps processing events while it waits, and that is what lets this timer fire.
        QTimer::singleShot(600, this, [&] {
            QCOMPARE(s.fx.counter(), 0); // nothing numbered while the other holds the lock
            releasedFirst = other.release();
        });
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QVERIFY(releasedFirst);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        QCOMPARE(s.fx.counter(), 1);
        QCOMPARE(rowsOf(s.fx, 1).size(), 1);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
    }

    // Another program holds the archive database for writing when Add is pressed: the window
    // says in its status line and in a box with "الغاء" that it waits for the database, the
    // card-counter lock is free meanwhile (another workstation can add its card), and the
    // card is stored once the database is free; giving up stores nothing and keeps the card.
    void addWaitsForABusyDatabase_data()
    {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("the program ends its write") << false;
        QTest::newRow("the user gives up") << true;
    }
    void addWaitsForABusyDatabase()
    {
        QFETCH(bool, cancel);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("waited"), false}});
        // The connection stays registered under this name when its handle goes out of scope, so
        // the timer and the guard can fetch the same open transaction again.
        const QString holderName = QStringLiteral("picture reader");
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
            holder.setDatabaseName(Database::filePath(s.fx.dataDir(), DbFile::Arch));
            QVERIFY(holder.open());
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without a write, so any other
            // connection that wants to write finds the database busy until the transaction ends.
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        // Runs on each way out, including a failed check, so the connection name does not stay
        // behind for the next data row. When the timer has already rolled back, the second
        // ROLLBACK finds no transaction and its result is ignored.
        const auto endHolder = qScopeGuard([&holderName] {
            {
                QSqlDatabase holder = QSqlDatabase::database(holderName);
                QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
                holder.close();
            }
            QSqlDatabase::removeDatabase(holderName);
        });
        bool boxSeen = false;
        QString note;
        bool lockWasFree = false;
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            auto *box = dlg.findChild<QDialog *>(QStringLiteral("databaseWaitBox"));
            // Nothing happens until the wait box can be seen; the poll simply tries again 50 ms
            // later.
            if (!box || !box->isVisible())
                return;
            // Stopped before anything else, so that the events that follow cannot run this step a
            // second time.
            poll.stop();
            boxSeen = true;
            // The note has to be read during the wait, because the dialog clears it when the
            // database is free again.
            note = dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text();
            CardCounterLock other(s.fx.dataDir());
            // Taking the lock here proves that the waiting Add does not hold it. It is given back
            // right away, since Add needs it for the number once the database is free.
            lockWasFree = other.tryTake() == CardCounterLock::TryResult::Taken;
            other.release();
            // Both choices end the wait: Cancel makes Add give up, the rollback frees the database
            // and lets it go on. Without one of them the click below would not come back from its
            // wait.
            if (cancel)
                box->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
            else
                QSqlQuery(QSqlDatabase::database(holderName)).exec(QStringLiteral("ROLLBACK"));
        });
        poll.start();
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        poll.stop();
        QVERIFY(boxSeen);
        QVERIFY(lockWasFree);
        QVERIFY2(note.contains(QStringLiteral("قاعدة بيانات الأرشيف مشغولة")), qPrintable(note));
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        // The wait's note is gone once the database is free (an Add that went ahead says so).
        const QString after = dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text();
        QVERIFY2(!after.contains(QStringLiteral("مشغولة")), qPrintable(after));
        // Giving up must leave things as before the click: no number used, Add enabled and the
        // composed text still there.
        if (cancel) {
            QCOMPARE(s.fx.counter(), 0);
            QCOMPARE(dlg.state(), CCardDlg::State::Composing);
            QVERIFY(button(&dlg, "button1040")->isEnabled());
            QCOMPARE(dlg.textsGrid()->rows().constFirst().text, QStringLiteral("waited"));
            return;
        }
        QCOMPARE(s.fx.counter(), 1);
        QCOMPARE(rowsOf(s.fx, 1).size(), 1);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
    }

    void addCancelledWhileWaiting()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        CardCounterLock other(s.fx.dataDir());
        // This lock is not released while Add waits, so the wait can end here only through the
        // Cancel button.
        QCOMPARE(other.tryTake(), CardCounterLock::TryResult::Taken);
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("never"), false}});
        // The user gives up the wait in the box that appears.
        QTimer poll;
        poll.setInterval(100);
        connect(&poll, &QTimer::timeout, this, [&] {
            // The box for the lock is looked for among the top-level windows by object name and
            // must be visible, so a box that exists but is not yet shown is passed over.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() != QLatin1String("cardLockWaitBox") || !widget->isVisible())
                    continue;
                if (auto *cancel = widget->findChild<QPushButton *>(QStringLiteral("cancelButton"))) {
                    QCOMPARE(cancel->text(), QStringLiteral("الغاء"));
                    // The stopped timer is also the evidence: the check after the click finds it
                    // inactive only if the button was found and pressed.
                    poll.stop();
                    cancel->click();
                    return;
                }
            }
        });
        poll.start();
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QVERIFY(!poll.isActive());
        QVERIFY(dlg.messages.isEmpty());
        QCOMPARE(s.fx.counter(), 0);
        QVERIFY(rowsOf(s.fx, 1).isEmpty());
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QVERIFY(dlg.isCardEditing());
        QVERIFY(button(&dlg, "button1040")->isEnabled());
        QCOMPARE(dlg.textsGrid()->rows().constFirst().text, QStringLiteral("never"));
    }

    void twoWorkstationsAddAtOnce()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(prepareInstallation(fx));
        // Held from before the processes start, so neither can finish its Add early. Once both
        // have said "ready", releasing it sends them for the lock at nearly the same time.
        CardCounterLock holder(fx.dataDir());
        QCOMPARE(holder.tryTake(), CardCounterLock::TryResult::Taken);

        QList<QProcess *> processes;
        for (const QString &tag : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto *process = new QProcess(this);
            // Starts this same program again; main recognises the switch and its argument count
            // and runs addCardProcess instead of the tests.
            process->start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--add-card"), fx.appDir(), fx.dataDir(), fx.serverDir(), tag});
            processes << process;
        }
        for (QProcess *process : processes) {
            QVERIFY(process->waitForStarted());
            // Generous limit of 60 seconds, since each process has to build its application and
            // dialog before it prints. The line read here is taken out of the output, so only the
            // number remains for the read after the process ends.
            QVERIFY(process->waitForReadyRead(60000));
            QCOMPARE(process->readLine().trimmed(), QByteArray("ready"));
        }
        QVERIFY(holder.release());
        QList<int> numbers;
        for (QProcess *process : processes) {
            QVERIFY(process->waitForFinished(60000));
            // On failure the process's standard error is shown, which holds the messages its
            // dialog collected.
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
            numbers << process->readAllStandardOutput().trimmed().toInt();
        }
        // Which process gets number 1 is open, so numbers and texts are both sorted before they
        // are compared. Two cards with the same number would give {1, 1} and fail.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{1, 2}));
        QCOMPARE(fx.counter(), 2);
        QStringList texts;
        for (const int number : numbers) {
            const QList<StoredRow> rows = rowsOf(fx, number);
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.constFirst().s2, rows.constFirst().m1); // each card kept its own text
            texts << rows.constFirst().m1;
        }
        texts.sort();
        QCOMPARE(texts, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        // Reached only after both processes have ended. On an earlier exit they still belong to
        // the test object, which is their parent.
        qDeleteAll(processes);
    }

    void editAndSave()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        composeAndAdd(s);
        QVERIFY(dlg.messages.isEmpty());
        QVERIFY2(hasMovrel(s.fx), "the copy program is built with this test and copied into COM");
        const QString first = storedPath(s.fx, 1, 1, QStringLiteral("a.txt"));
        const QString second = storedPath(s.fx, 1, 2, QStringLiteral("photo.PNG"));
        const QString folder = storedPath(s.fx, 1, 3, QStringLiteral("scans"));
        // The stored copies must be there first. The later check that photo.PNG's copy is gone
        // would otherwise also pass if it had not yet arrived.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/p1.jpg")) && QFile::exists(second)
                                     && QFile::exists(first),
                                 20000);

        // Edit: rows and texts can be removed only now.
        dlg.filesGrid()->grid()->setCurrentCell(1, 2);
        // The card is on show and not in editing, so this call must change nothing: still three
        // rows.
        dlg.deleteAttachment();
        QCOMPARE(dlg.filesGrid()->rowCount(), 3);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(button(&dlg, "button1042")->text(), QStringLiteral("حفظ"));
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        QVERIFY(dlg.isCardEditing());
        QVERIFY(!button(&dlg, "button1041")->isEnabled());
        QVERIFY(!button(&dlg, "button1040")->isEnabled());

        dlg.filesGrid()->grid()->setCurrentCell(1, 2); // photo.PNG, item 2
        dlg.deleteAttachment();
        QCOMPARE(dlg.filesGrid()->rowCount(), 2);
        dlg.textsGrid()->grid()->setCurrentCell(0, CardTextsGrid::TextColumn); // "a"
        dlg.deleteText();
        QCOMPARE(dlg.textsGrid()->rows().size(), 1);
        dlg.filesGrid()->addFiles({writeSource(s.sourceDir, QStringLiteral("new.txt"), "new")});
        edit(&dlg, "edit1001")->clear();
        typeText(edit(&dlg, "edit1001"), QStringLiteral("عقد معدل"));

        // No: nothing is written and the card stays in editing.
        dlg.answers = {false};
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.questions, QStringList{CCardDlg::ConfirmSaveQuestion});
        QCOMPARE(button(&dlg, "button1042")->text(), QStringLiteral("حفظ"));
        QCOMPARE(rowsOf(s.fx, 1).size(), 5);
        QVERIFY(QFile::exists(second));

        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        const QList<StoredRow> rows = rowsOf(s.fx, 1);
        // Of three attachments one was removed and one added, which makes three, and one of two
        // texts is left: four rows.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).n2, 1); // the other items keep their numbers
        QCOMPARE(rows.at(1).n2, 3);
        // Items and texts are numbered differently on Save. Items 1 and 3 keep their numbers
        // because their stored copies are named by them; number 2 stays unused and new.txt gets 4.
        // Texts have no copies and close up, so "b" moves from 2 to 1.
        QCOMPARE(rows.at(2).n2, 4); // the new file comes after the last item
        QCOMPARE(rows.at(2).s5, QStringLiteral("new.txt"));
        QCOMPARE(rows.at(3).n3, 55);
        QCOMPARE(rows.at(3).n2, 1); // "b" renumbered from 1
        QCOMPARE(rows.at(3).m1, QStringLiteral("b"));
        for (const StoredRow &row : rows)
            QCOMPARE(row.s2, QStringLiteral("عقد معدل"));
        QVERIFY(!QFile::exists(second)); // the removed item's stored copy is gone
        QVERIFY(QFile::exists(first));
        QVERIFY(QFile::exists(folder + QStringLiteral("/p1.jpg")));

        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        QCOMPARE(button(&dlg, "button1042")->text(), QStringLiteral("تعديل"));
        QCOMPARE(dlg.filesGrid()->rowCount(), 3);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("1"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text(), CCardDlg::SavedNote.arg(1));
        // Like after Add, the new file is copied after Save has returned, here under item number
        // 4.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storedPath(s.fx, 1, 4, QStringLiteral("new.txt"))), 20000);
    }

    // Another workstation adds an item and a text to the card while it is edited here: Save
    // keeps them (and the item's stored copy), and changes only what this user changed.
    void saveKeepsWhatAnotherWorkstationAdded()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        const QString marks = QStringLiteral("@7@");
        QVERIFY(s.fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt")));
        QVERIFY(s.fx.addItem(5, 1, 55, marks, {}, QStringLiteral("t1"), QStringLiteral("text one")));
        // The dialog reads the card here. What is written to the database after this line is
        // unknown to its grids, which is the situation Save has to cope with.
        dlg.ShowCard(5);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);

        // Written behind the dialog's back, with the next free item and text numbers. A Save that
        // replaced the card by what is on screen would delete both rows.
        QVERIFY(s.fx.addItem(5, 2, 1, marks, QStringLiteral("b.txt"), {}, QStringLiteral("from B")));
        QVERIFY(s.fx.addItem(5, 2, 55, marks, {}, QStringLiteral("tB"), QStringLiteral("text B")));
        const QString copyOfB = s.fx.storeCopy(5, 2, QStringLiteral("b.txt"));
        edit(&dlg, "edit1001")->setText(QStringLiteral("اسم معدل"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));

        const QList<StoredRow> rows = rowsOf(s.fx, 5);
        // Two items and two texts: the two rows from the other side are kept, and the name changed
        // here is set on all four.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0).s5, QStringLiteral("a.txt"));
        QCOMPARE(rows.at(1).s5, QStringLiteral("b.txt"));
        QCOMPARE(rows.at(1).m3, QStringLiteral("from B"));
        QCOMPARE(rows.at(2).m1, QStringLiteral("text one"));
        QCOMPARE(rows.at(2).n2, 1);
        QCOMPARE(rows.at(3).m1, QStringLiteral("text B"));
        QCOMPARE(rows.at(3).n2, 2);
        for (const StoredRow &row : rows)
            QCOMPARE(row.s2, QStringLiteral("اسم معدل"));
        QVERIFY(QFile::exists(copyOfB));
        QCOMPARE(dlg.filesGrid()->rowCount(), 2); // the card is shown again, as it now is
    }

    // The read-only question about a removed item's stored copy is asked while no lock is
    // held. What another workstation did while the box was open is seen under the lock.
    void saveAsksReadOnlyBeforeTheLock_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "";
        QTest::newRow("copy deleted elsewhere") << "copy";
        QTest::newRow("card deleted elsewhere") << "card";
    }
    void saveAsksReadOnlyBeforeTheLock()
    {
        QFETCH(QString, meanwhile);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        QVERIFY(s.fx.addItem(5, 2, 1, QStringLiteral("@7@"), QStringLiteral("b.txt")));
        const QString readOnly = s.fx.storeCopy(5, 1, QStringLiteral("a.txt"));
        // Write permission is taken away so that deleting this copy needs the user's consent,
        // which is what brings up the read-only question during Save.
        QVERIFY(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        dlg.ShowCard(5);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        dlg.filesGrid()->grid()->setCurrentCell(0, 2);
        dlg.deleteAttachment();

        QStringList asked;
        bool lockFree = false;
        dlg.onReadOnly = [&](const QString &question) {
            asked << question;
            // Runs while Save waits for the answer. If Save already held the lock, this attempt
            // would fail and lockFree would stay false.
            CardCounterLock other(s.fx.dataDir()); // another workstation presses Add now
            lockFree = other.tryTake() == CardCounterLock::TryResult::Taken;
            other.release();
            // Both changes happen after Save has asked its question but before it takes the lock,
            // so it has to look again instead of trusting what it read earlier.
            if (meanwhile == QLatin1String("copy"))
                QFile::remove(readOnly);
            else if (meanwhile == QLatin1String("card"))
                CardStore(s.fx.dataDir(), s.fx.serverDir()).deleteCard(5, QStringLiteral("@7@"));
            return CFileOps::Answer::Yes;
        };
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        // One question, naming the copy as it is called in the file server: card 5, item 1, a.txt.
        QCOMPARE(asked, QStringList{CFileOps::readOnlyQuestion(QStringLiteral("5&1&a.txt"))});
        QVERIFY(lockFree);
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(s.fx.dataDir())), std::optional<char>('A'));
        if (meanwhile == QLatin1String("card")) {
            // Nothing brings the card back or deletes anything more; the edit stays on screen.
            QCOMPARE(dlg.messages, QStringList{CardStore::CardGoneMessage.arg(5)});
            QVERIFY(QFile::exists(readOnly)); // a deleted card's copies stay in the file server
            QVERIFY(rowsOf(s.fx, 5).isEmpty());
            QCOMPARE(dlg.state(), CCardDlg::State::Editing);
            return;
        }
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        // The copy is gone in both remaining cases, deleted either by Save or by the other
        // workstation before it; a copy that is already missing must not count as an error.
        QVERIFY(!QFile::exists(readOnly));
        const QList<StoredRow> rows = rowsOf(s.fx, 5);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).s5, QStringLiteral("b.txt"));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
    }

    // The copy list cannot be handed over (its count file cannot be written), or a text is
    // refused by the database: a card is all its rows or none, so nothing is stored, no
    // number is used, and the card stays composed on screen as it was, to be added again.
    void addStoresTheWholeCardOrNothing_data()
    {
        // The count fault needs a file, because only a card with files has a copy list to hand
        // over. The text fault runs with and without one.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("withFile");
        QTest::newRow("count file, with a file") << "count" << true;
        QTest::newRow("text refused, with a file") << "text" << true;
        QTest::newRow("text refused, texts only") << "text" << false;
    }
    void addStoresTheWholeCardOrNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, withFile);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        const QString countFile = s.fx.appDir() + QStringLiteral("/COM/num.txt");
        // A folder at the path of the count file cannot be opened for writing, so the hand-over
        // fails on any platform and for any user.
        if (fault == QLatin1String("count"))
            QVERIFY(QDir().mkpath(countFile)); // a folder where the count belongs
        else
            QVERIFY(execOnArch(s.fx, RefuseBoom));
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        if (withFile)
            dlg.filesGrid()->addFiles({writeSource(s.sourceDir, QStringLiteral("a.txt"), "alpha")});
        // The good text comes first and the refused one second, so the failure strikes when part
        // of the card has already been inserted.
        dlg.textsGrid()->setRows({TextRow{1, QStringLiteral("t"), QStringLiteral("kept"), false},
                                  TextRow{2, QStringLiteral("t"), QStringLiteral("boom"), false}});
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);

        QCOMPARE(dlg.messages.size(), 1);
        if (fault == QLatin1String("text"))
            QVERIFY2(dlg.messages.constFirst().contains(QStringLiteral("refused")), qPrintable(dlg.messages.constFirst()));
        QCOMPARE(s.fx.counter(), 0);
        QVERIFY(rowsOf(s.fx, 1).isEmpty());
        const QList<TextRow> shown = dlg.textsGrid()->rows();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown.at(0).text, QStringLiteral("kept"));
        QCOMPARE(shown.at(1).text, QStringLiteral("boom"));
        // Rows marked as stored after a failure would be taken for rows of an existing card, so
        // neither may carry the mark.
        QVERIFY(!shown.at(0).stored && !shown.at(1).stored);
        QCOMPARE(dlg.filesGrid()->rowCount(), withFile ? 1 : 0);
        // The first half of the condition keeps rowAt(0) from being called when the grid has no
        // rows.
        QVERIFY(!withFile || !dlg.filesGrid()->rowAt(0).archived);
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QVERIFY(dlg.isCardEditing());
        QVERIFY(button(&dlg, "button1040")->isEnabled());
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("1"));
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(s.fx.dataDir())), std::optional<char>('A'));

        // Takes the cause away and nothing else. The second click has to succeed with the card as
        // it stands on screen, with number 1 still free.
        if (fault == QLatin1String("count"))
            QVERIFY(QDir(countFile).removeRecursively());
        else
            QVERIFY(execOnArch(s.fx, AllowBoom));
        dlg.messages.clear();
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        const QList<StoredRow> rows = rowsOf(s.fx, 1);
        // The two texts, and the file's row before them when there is one, so the texts are read
        // from the end of the list.
        QCOMPARE(rows.size(), withFile ? 3 : 2);
        QCOMPARE(rows.at(rows.size() - 2).m1, QStringLiteral("kept"));
        QCOMPARE(rows.last().m1, QStringLiteral("boom"));
        QCOMPARE(s.fx.counter(), 1);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        if (withFile)
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(storedPath(s.fx, 1, 1, QStringLiteral("a.txt"))), 20000);
    }

    // The card is stored but cannot be shown afterwards (the classes' database is damaged or
    // locked): the message says that card 1 was stored, its number stays in the sequence
    // field, and Add is not offered for it again; "عرض" shows it once the database is back.
    void addSaysTheCardIsStoredWhenShowingFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("damaged Classes.db") << "damaged";
        QTest::newRow("locked Classes.db") << "locked";
    }
    void addSaysTheCardIsStoredWhenShowingFails()
    {
        QFETCH(QString, fault);
        const int busyTimeout = Database::busyTimeout();
        // Shortens the wait for a locked database to 300, so the locked row fails soon instead of
        // holding up the run for the normal time. The setting is shared by the process, so the
        // guard puts it back for later tests; declared before the Setup, it runs after the dialog
        // is gone.
        Database::setBusyTimeout(300);
        const auto restore = qScopeGuard([busyTimeout] { Database::setBusyTimeout(busyTimeout); });
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        edit(&dlg, "edit1001")->setText(QStringLiteral("عقد"));
        dlg.textsGrid()->setRows({TextRow{1, QStringLiteral("t"), QStringLiteral("text"), false}});
        const QString classes = Database::filePath(s.fx.dataDir(), DbFile::Classes);
        // The whole file is kept in memory so the damage can be undone byte for byte later.
        const QByteArray healthy = [&] {
            QFile file(classes);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        QVERIFY(!healthy.isEmpty());
        const QString locker = QStringLiteral("locker");
        if (fault == QLatin1String("damaged")) {
            QFile file(classes);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // Opening with ReadWrite does not truncate, and as many bytes are written as the file
            // has, so it keeps its size while its whole content, the header included, becomes
            // unreadable to SQLite.
            QVERIFY(file.write(QByteArray(int(healthy.size()), 'x')) == healthy.size());
        } else {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), locker);
            other.setDatabaseName(classes);
            // Outside WAL mode, BEGIN EXCLUSIVE keeps other connections from reading too, and
            // reading the classes is what showing the card needs.
            QVERIFY(other.open() && QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);

        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages.constFirst().contains(QStringLiteral("حفظت البطاقة رقم 1")),
                 qPrintable(dlg.messages.constFirst()));
        QCOMPARE(s.fx.counter(), 1);
        QCOMPARE(rowsOf(s.fx, 1).size(), 1);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("1"));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        // The card exists now, so offering Add again could store it a second time under another
        // number.
        QVERIFY(!button(&dlg, "button1040")->isEnabled());

        if (fault == QLatin1String("damaged")) {
            QFile file(classes);
            // Writes the saved bytes over the damaged ones; both have the same length, so nothing
            // of the damage is left at the end.
            QVERIFY(file.open(QIODevice::ReadWrite) && file.write(healthy) == healthy.size());
        } else {
            QSqlQuery(QSqlDatabase::database(locker)).exec(QStringLiteral("ROLLBACK"));
            QSqlDatabase::removeDatabase(locker);
        }
        dlg.messages.clear();
        // This button shows the card whose number is in the field. That works without typing
        // because the failed display left number 1 there.
        QTest::mouseClick(button(&dlg, "button1048"), Qt::LeftButton);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("عقد"));
        QCOMPARE(dlg.textsGrid()->rows().size(), 1);
    }

    void deleteCard()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        // The counter at 5 matches the card's number, so after deleting it the dialog proposes 6.
        // The number of a deleted card is not given out again.
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("x.txt")));
        QVERIFY(s.fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("t")));
        dlg.ShowCard(5);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);

        dlg.answers = {false};
        QTest::mouseClick(button(&dlg, "button1041"), Qt::LeftButton);
        // The first press is answered No by the list set above, and both rows must survive it. The
        // second press finds no answer left and gets Yes.
        QCOMPARE(dlg.questions, QStringList{QStringLiteral("متأكد من حذف البطاقة رقم 5")});
        QCOMPARE(rowsOf(s.fx, 5).size(), 2);
        QVERIFY(dlg.messages.isEmpty());

        QTest::mouseClick(button(&dlg, "button1041"), Qt::LeftButton);
        QVERIFY(rowsOf(s.fx, 5).isEmpty());
        QCOMPARE(dlg.messages, QStringList{CCardDlg::DeletedMessage});
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("6"));
        QCOMPARE(dlg.filesGrid()->rowCount(), 0);
    }

    void navigation()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(3, 1, 1, QStringLiteral("@7@"), QStringLiteral("three.txt")));
        // Class 9 is not in the user's "@7@12@", so card 4 exists but may not be read. It lies
        // between two permitted cards to show what a step onto it does.
        QVERIFY(s.fx.addItem(4, 1, 1, QStringLiteral("@9@"), QStringLiteral("secret.txt")));
        QVERIFY(s.fx.addItem(4, 1, 55, QStringLiteral("@9@"), {}, {}, QStringLiteral("secret")));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@12@"), QStringLiteral("five.txt")));
        // Clears the messages first, so each comparison afterwards sees only what that one click
        // brought up.
        const auto click = [&](const char *name) {
            dlg.messages.clear();
            QTest::mouseClick(button(&dlg, name), Qt::LeftButton);
        };
        QLineEdit *number = edit(&dlg, "edit1000");

        click("button1045"); // first
        QCOMPARE(number->text(), QStringLiteral("3"));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        QVERIFY(!dlg.isCardEditing());
        QCOMPARE(dlg.filesGrid()->rowAt(0).name, QStringLiteral("three.txt"));
        click("button1047"); // previous on the first card
        QCOMPARE(dlg.messages, QStringList{CardStore::FirstCardMessage});
        QCOMPARE(number->text(), QStringLiteral("3"));

        click("button1046"); // next: a card outside the user's classes
        // The step is made and not skipped: the number becomes 4 with the refusal message and
        // empty grids. The next step starts from 4 and reaches 5.
        QCOMPARE(number->text(), QStringLiteral("4"));
        QCOMPARE(dlg.messages, QStringList{CardStore::NoPermissionMessage});
        QCOMPARE(dlg.filesGrid()->rowCount(), 0);
        QCOMPARE(dlg.textsGrid()->rows().size(), 0);
        QVERIFY(!button(&dlg, "button1042")->isEnabled());
        QVERIFY(!button(&dlg, "button1041")->isEnabled());

        click("button1046");
        QCOMPARE(number->text(), QStringLiteral("5"));
        QVERIFY(button(&dlg, "button1042")->isEnabled());
        click("button1046"); // next on the last card
        QCOMPARE(dlg.messages, QStringList{CardStore::LastCardMessage});
        QCOMPARE(number->text(), QStringLiteral("5"));
        QCOMPARE(dlg.filesGrid()->rowAt(0).name, QStringLiteral("five.txt"));

        click("button1045");
        click("button1044"); // last
        QCOMPARE(number->text(), QStringLiteral("5"));

        // "عرض" with a typed number; a number no card carries changes nothing.
        number->setText(QString());
        typeText(number, QStringLiteral("3"));
        click("button1048");
        QCOMPARE(dlg.filesGrid()->rowAt(0).name, QStringLiteral("three.txt"));
        // Nothing is shown for an unknown number, not even a message, and the card read before
        // stays in the grids although the field now says 99.
        number->setText(QStringLiteral("99"));
        click("button1048");
        QVERIFY(dlg.messages.isEmpty());
        QCOMPARE(dlg.filesGrid()->rowAt(0).name, QStringLiteral("three.txt"));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);

        // From a new card, navigation ends in viewing too.
        click("button1043");
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        click("button1044");
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        QVERIFY(!dlg.isCardEditing());
    }

    void pageSwitchAndHiding()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Searched by type alone, so the test depends on the page stack being the first stacked
        // widget found in the dialog.
        auto *pages = dlg.findChild<QStackedWidget *>();
        QCOMPARE(pages->currentWidget(), dlg.filesGrid());
        QVERIFY(button(&dlg, "button1039")->isEnabled());
        QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1006")), Qt::LeftButton);
        QCOMPARE(pages->currentWidget(), dlg.textsGrid());
        // The button with the files menu adds to the files page and must be disabled while the
        // texts page is up.
        QVERIFY(!button(&dlg, "button1039")->isEnabled());
        QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1005")), Qt::LeftButton);
        QCOMPARE(pages->currentWidget(), dlg.filesGrid());
        QVERIFY(button(&dlg, "button1039")->isEnabled());

        // Enter does not close; Escape hides and the card waits.
        typeText(edit(&dlg, "edit1001"), QStringLiteral("مسودة"));
        QTest::keyClick(edit(&dlg, "edit1001"), Qt::Key_Return);
        QVERIFY(dlg.isVisible());
        // Escape hides the window but keeps its object and contents, so showing it again must
        // bring back the same draft, still being composed.
        QTest::keyClick(edit(&dlg, "edit1001"), Qt::Key_Escape);
        QTRY_VERIFY(!dlg.isVisible());
        dlg.show();
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("مسودة"));
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
    }

    void missingDatabase()
    {
        // A database folder without its files: every command says why and nothing breaks.
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(prepareInstallation(fx));
        const QString emptyData = fx.appDir() + QStringLiteral("/EmptyData");
        QVERIFY(QDir().mkpath(emptyData));
        // The empty folder gets a free lock file but no databases. Add can then fail because of
        // the missing database and not because of the lock.
        QVERIFY(DataFiles::writeLockByte(CardCounterLock::lockFilePath(emptyData), 'A'));
        const LoginUser user = userWith(7);
        TestableCardDlg dlg(fx.appDir(), emptyData, fx.serverDir(), user, nullptr);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QString());
        QVERIFY(dlg.messages.isEmpty()); // kept until the dialog is shown
        dlg.show();
        // Arrives through the event loop after the window is shown, hence the wait.
        QTRY_COMPARE(dlg.messages.size(), 1);
        QVERIFY(!dlg.messages.constFirst().isEmpty());

        dlg.messages.clear();
        dlg.classList()->addClass(QStringLiteral("7"), QStringLiteral("عقود"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("kept"), false}});
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QCOMPARE(dlg.textsGrid()->rows().constFirst().text, QStringLiteral("kept"));
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(emptyData)), std::optional<char>('A'));

        dlg.messages.clear();
        QTest::mouseClick(button(&dlg, "button1046"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        // SQLite by default creates a database file that does not exist. The commands above must
        // not leave an empty Arch.db behind, which would hide that the real one is missing.
        QVERIFY(!QFile::exists(emptyData + QStringLiteral("/Arch.db")));
    }

    // A composed card as the user sees it: the window reads right to left (every label at the
    // right of its field, New at the right end of the commands, the class list at the left of
    // the fields), no label, button or Arabic field text is cut, and the grids show their rows.
    void layoutShowsTheCardWhole()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
        emit s.picker->classPicked(QStringLiteral("12"), QStringLiteral("فواتير"));
        const QString name = QStringLiteral("عقد ايجار المبنى الرئيسي");
        edit(&dlg, "edit1001")->setText(name);
        edit(&dlg, "edit1002")->setText(QStringLiteral("يجدد سنويا"));
        edit(&dlg, "edit1003")->setText(QStringLiteral("سمير"));
        dlg.filesGrid()->addFiles({writeSource(s.sourceDir, QStringLiteral("عقد.pdf"), "pdf"),
                                   writeSource(s.sourceDir, QStringLiteral("photo.PNG"), "png")});
        dlg.filesGrid()->setDescription(0, QStringLiteral("النسخة الموقعة"));
        dlg.textsGrid()->setRows({TextRow{1, QStringLiteral("ملخص"), QStringLiteral("نص العقد المختصر"), false}});
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.isRightToLeft());

        // The widgets sit in different containers, so their own coordinates cannot be compared.
        // Mapping the corner to the dialog puts them in one system.
        const auto rectIn = [&dlg](QWidget *widget) { return QRect(widget->mapTo(&dlg, QPoint(0, 0)), widget->size()); };
        for (QLabel *label : dlg.findChildren<QLabel *>()) {
            // Hidden pages and empty labels have no useful width and are left out.
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            QVERIFY2(label->contentsRect().width() >= label->fontMetrics().horizontalAdvance(label->text()),
                     qPrintable(label->text()));
            // In a right-to-left window the label's left edge has to lie at or beyond the field's
            // right edge. Labels without a buddy, such as the status line, are only checked for
            // width.
            if (QWidget *field = label->buddy(); field && field->isVisible())
                QVERIFY2(rectIn(label).left() >= rectIn(field).right(), qPrintable(label->text()));
        }
        for (QAbstractButton *b : dlg.findChildren<QAbstractButton *>()) {
            if (b->isVisible() && !b->text().isEmpty())
                QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()), qPrintable(b->text()));
        }
        QLineEdit *nameEdit = edit(&dlg, "edit1001");
        QVERIFY(nameEdit->width() >= nameEdit->fontMetrics().horizontalAdvance(name));
        QVERIFY(rectIn(button(&dlg, "button1043")).left() > rectIn(button(&dlg, "button1044")).right());
        QVERIFY(rectIn(dlg.classList()).right() < rectIn(nameEdit).left());

        // Every row of the three grids lies inside its grid's viewport, with its name whole.
        const auto rowShown = [](CGridCtrl *grid, int row, int column, const QString &text) {
            // The rectangle is in viewport coordinates, so it can be tested against the viewport
            // directly. A row scrolled out of sight lies partly or wholly outside and fails, as
            // does a cell narrower than its text.
            const QRect cell = grid->visualRect(grid->model()->index(row, column));
            return grid->isVisible() && grid->viewport()->rect().contains(cell)
                && cell.width() >= grid->fontMetrics().horizontalAdvance(text);
        };
        QVERIFY(rowShown(dlg.classList()->grid(), 0, 2, QStringLiteral("عقود")));
        QVERIFY(rowShown(dlg.classList()->grid(), 1, 2, QStringLiteral("فواتير")));
        QVERIFY(rowShown(dlg.filesGrid()->grid(), 0, 7, QStringLiteral("عقد.pdf")));
        QVERIFY(rowShown(dlg.filesGrid()->grid(), 1, 7, QStringLiteral("photo.PNG")));
        // The texts grid lies on the other page and would fail the visibility check without this
        // switch.
        QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1006")), Qt::LeftButton);
        QVERIFY(rowShown(dlg.textsGrid()->grid(), 0, CardTextsGrid::TextColumn, QStringLiteral("نص العقد المختصر")));
    }

    // While Add or Save waits for the lock, a card asked for by a report, a class picked in the
    // picker and files handed over by another window are refused with one message: the card
    // being stored keeps its own number, fields, classes and items, and the other card is
    // left as it was.
    void requestsWhileStoringAreRefused_data()
    {
        // Qt Test pairs this with the test function by the "_data" suffix, so it does not matter
        // that the function itself stands further down in the class.
        QTest::addColumn<bool>("save");
        QTest::newRow("add") << false;
        QTest::newRow("save") << true;
    }
    // Texts handed over by a text basket follow the rows already there, numbered on.
    void handedTextsAreAppended()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        dlg.textsGrid()->setRows({TextRow{1, QStringLiteral("ملاحظة"), QStringLiteral("نص أول")}});
        // The handed rows come with item number 0, meaning that the card gives the numbers. After
        // the existing row 1 they become 2 and 3, and they stay unsaved until Add or Save.
        QVERIFY(dlg.appendTexts({TextRow{0, QStringLiteral("fax1.txt            الفاكس"), QStringLiteral("نص الفاكس")},
                                 TextRow{0, QStringLiteral("fax2.txt            الفاكس"), QStringLiteral("نص ثان")}}));
        const QList<TextRow> rows = dlg.textsGrid()->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1).itemNumber, 2);
        QCOMPARE(rows.at(2).itemNumber, 3);
        QCOMPARE(rows.at(1).title, QStringLiteral("fax1.txt            الفاكس"));
        QCOMPARE(rows.at(2).text, QStringLiteral("نص ثان"));
        QVERIFY(!rows.at(1).stored);
    }

    // Files and texts handed to a card that is only on show are refused with the message that
    // says what to press, and nothing is put on the card on show (where "تعديل", reading the
    // card again, would drop it unsaid). The card's own files menu and a drop from the file
    // manager say it themselves; the other windows say it where the files stay. After "تعديل"
    // the same hand-over is taken and Save stores it.
    void handOverToACardOnShow_data()
    {
        QTest::addColumn<QString>("route");
        QTest::newRow("basket or viewer rows") << "rows";
        QTest::newRow("basket texts") << "texts";
        QTest::newRow("finder files") << "files";
        QTest::newRow("drop on the grid") << "drop";
        QTest::newRow("files menu, browse") << "browse";
        QTest::newRow("files menu, folder") << "folder";
        QTest::newRow("files menu, search") << "search";
    }
    void handOverToACardOnShow()
    {
        QFETCH(QString, route);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("mine.txt")));
        QVERIFY(s.fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("نص")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.ShowCard(5);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        const QString file = writeSource(s.sourceDir, QStringLiteral("handed.txt"), "h");
        QSignalSpy finder(&dlg, &CCardDlg::finderRequested);
        // Hands something over by the chosen route and tells whether it was taken. It is called
        // twice, once with the card on show and once in editing, so both halves of the test use
        // exactly the same delivery.
        const auto hand = [&]() -> bool {
            AttachmentRow row;
            row.name = QStringLiteral("handed.txt");
            row.sourceFolder = s.sourceDir + QLatin1Char('/');
            row.size = 1;
            if (route == QLatin1String("rows"))
                return dlg.appendAttachments({row});
            if (route == QLatin1String("texts"))
                return dlg.appendTexts({TextRow{0, QStringLiteral("fax1.txt"), QStringLiteral("نص مسلم")}});
            if (route == QLatin1String("files"))
                return dlg.appendFiles({file});
            if (route == QLatin1String("drop")) {
                // The drop goes to the viewport, the part of the grid that receives mouse and drag
                // events.
                const DropFiles::Taken taken = DropFiles::drop(dlg.filesGrid()->grid()->viewport(), {file});
                return taken.entered && taken.dropped;
            }
            const char *action = route == QLatin1String("browse") ? "action32922"
                                 : route == QLatin1String("folder") ? "action32923"
                                                                    : "action32924";
            QAction *command = dlg.findChild<QAction *>(QString::fromLatin1(action));
            // trigger() returns nothing, so the comma operator supplies true after it has run. A
            // missing action gives false through the first operand.
            return command && (command->trigger(), true);
        };
        const QString refusal = QStringLiteral("البطاقة رقم 5 معروضة فقط، فلم يضف اليها شيء.\n"
                                               "اضغط «تعديل» لتضيف الى هذه البطاقة، أو «جديد» لتبدأ بطاقة جديدة، "
                                               "ثم أعد تسليم الملفات للبطاقة.");
        QCOMPARE(dlg.handOverRefusal(), refusal);
        // Splits the routes by who tells the user. For these three the caller gets false and the
        // dialog writes only the refusal's first line in its status line; for the rest the dialog
        // shows the whole message itself.
        const bool fromOutside = route == QLatin1String("rows") || route == QLatin1String("texts")
                                 || route == QLatin1String("files");
        const bool taken = hand();
        if (fromOutside) {
            QVERIFY(!taken);
            QVERIFY(dlg.messages.isEmpty()); // the handing window says it
            QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("statusLine"))->text(), refusal.section(u'\n', 0, 0));
        } else {
            QTRY_COMPARE(dlg.messages, QStringList{refusal});
        }
        // The search route must be stopped before the signal that asks for the finder, not after
        // its window has opened.
        QCOMPARE(finder.size(), 0);
        QCOMPARE(dlg.filesGrid()->rowCount(), 1);
        QCOMPARE(dlg.textsGrid()->rows().size(), 1);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        if (!fromOutside && route != QLatin1String("drop"))
            return; // the picker or the finder would open now

        dlg.messages.clear();
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        QVERIFY(dlg.handOverRefusal().isEmpty());
        QVERIFY(hand());
        // The card had one file and one text. Each route adds one row to one of the grids, so the
        // sum is 3 whichever grid it was.
        QTRY_COMPARE(dlg.filesGrid()->rowCount() + dlg.textsGrid()->rows().size(), 3);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        const QList<StoredRow> rows = rowsOf(s.fx, 5);
        QCOMPARE(rows.size(), 3);
        // rowsOf puts texts last, so a new text is the last row, while a new file stands at index
        // 1, between mine.txt and the text.
        if (route == QLatin1String("texts"))
            QCOMPARE(rows.constLast().m1, QStringLiteral("نص مسلم"));
        else
            QCOMPARE(rows.at(1).s5, QStringLiteral("handed.txt"));
    }

    // Files and folders dropped from the file manager on a card being composed are added as
    // the files menu adds them: a file after the duplicate check (a second drop of it shows
    // the "WITH" message and adds it again), a folder as a folder row; what is neither (a
    // pipe) is not added, and the message names it.
    void droppedFilesAreAddedAsPicked()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString file = writeSource(s.sourceDir, QStringLiteral("fax.jpg"), "picture");
        writeSource(s.sourceDir, QStringLiteral("Letters/a.txt"), "letter");
        const QString pipe = s.sourceDir + QStringLiteral("/pipe");
        // A named pipe exists in the folder but is neither a regular file nor a folder, so it is
        // the one entry of the drop that has to be turned away.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        QWidget *viewport = dlg.filesGrid()->grid()->viewport();
        const DropFiles::Taken taken = DropFiles::drop(viewport, {file, s.sourceDir + QStringLiteral("/Letters"), pipe});
        QVERIFY(taken.entered && taken.dropped);
        // The rows and the message are waited for, so the test holds whether the drop is worked
        // off at once or later from the event loop. Three paths were dropped and two make rows.
        QTRY_COMPARE(dlg.filesGrid()->rowCount(), 2);
        QTRY_COMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages.constFirst().contains(QStringLiteral("pipe")), qPrintable(dlg.messages.constFirst()));
        const AttachmentRow picture = dlg.filesGrid()->rowAt(0);
        QCOMPARE(picture.name, QStringLiteral("fax.jpg"));
        // The seven bytes of "picture", which shows that the size was read from the file itself.
        QCOMPARE(picture.size, 7);
        const AttachmentRow folder = dlg.filesGrid()->rowAt(1);
        QCOMPARE(folder.name, QStringLiteral("Letters"));
        QVERIFY(folder.folderRow);

        // The grid's own boxes of the duplicate check, answered as the user would.
        QStringList boxes;
        QTimer closer;
        // These boxes are the grid's own and do not pass through showMessage, so they open for
        // real and hold up the drop. The repeating timer runs inside the box's event loop, notes
        // the text and accepts it.
        connect(&closer, &QTimer::timeout, this, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        closer.start(20);
        QVERIFY(DropFiles::drop(viewport, {file}).dropped);
        QTRY_COMPARE(dlg.filesGrid()->rowCount(), 3);
        closer.stop();
        // The same path appears on both sides because the file was compared with its own earlier
        // row. After the box is accepted the file is added all the same, as the third row.
        QCOMPARE(boxes, QStringList{AttachmentPicking::sameSizeMessage(file, file)});
    }

    void requestsWhileStoringAreRefused()
    {
        QFETCH(bool, save);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(3, 1, 1, QStringLiteral("@12@"), QStringLiteral("other.txt")));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("mine.txt")));
        QVERIFY(s.fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("نص")));
        QVERIFY(s.fx.addClass(QStringLiteral("20"), QStringLiteral("مراسلات")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        if (save) {
            dlg.ShowCard(5);
            QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
            QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        } else {
            emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
            dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("نص")}});
        }
        edit(&dlg, "edit1001")->setText(QStringLiteral("البطاقة المحفوظة"));
        // Save keeps number 5. Add takes the next one after the counter, 6.
        const int number = save ? 5 : 6;

        CardCounterLock other(s.fx.dataDir());
        QCOMPARE(other.tryTake(), CardCounterLock::TryResult::Taken);
        AttachmentRow handed;
        handed.name = QStringLiteral("handed.txt");
        handed.sourceFolder = s.sourceDir + QLatin1Char('/');
        handed.size = 1;
        writeSource(s.sourceDir, handed.name, "h");
        // The flags start with the values that would make the test fail, so a timer that did not
        // fire cannot pass for a refusal.
        bool released = false;
        bool textsTaken = true;
        bool refusedFiles = false;
        // Fires while Add or Save waits for the lock held above. The five requests come from
        // outside the waiting command, and the lock is released last, so they all fall within the
        // wait.
        QTimer::singleShot(300, this, [&] {
            dlg.ShowCard(3);
            emit s.picker->classPicked(QStringLiteral("20"), QStringLiteral("مراسلات"));
            dlg.appendAttachments({handed});
            textsTaken = dlg.appendTexts({TextRow{0, QStringLiteral("fax1.txt"), QStringLiteral("نص مسلم")}});
            refusedFiles = !dlg.appendFiles({handed.sourceFolder + handed.name});
            released = other.release();
        });
        QTest::mouseClick(button(&dlg, save ? "button1042" : "button1040"), Qt::LeftButton);
        QVERIFY(released);
        QVERIFY(refusedFiles);

        const QList<StoredRow> rows = rowsOf(s.fx, number);
        // Save leaves one file and one text, Add has only its text. A row more would mean that
        // something handed over during the wait slipped in.
        QCOMPARE(rows.size(), save ? 2 : 1);
        for (const StoredRow &row : rows) {
            QCOMPARE(row.s1, QStringLiteral("@7@"));
            QCOMPARE(row.s2, QStringLiteral("البطاقة المحفوظة"));
            QVERIFY(row.n3 == 55 || row.s5 == QStringLiteral("mine.txt"));
        }
        QCOMPARE(rows.constLast().m1, QStringLiteral("نص"));
        QVERIFY(!textsTaken);
        for (const TextRow &text : dlg.textsGrid()->rows())
            QVERIFY(text.text != QStringLiteral("نص مسلم"));
        const QList<StoredRow> untouched = rowsOf(s.fx, 3);
        QCOMPARE(untouched.size(), 1);
        QCOMPARE(untouched.constFirst().s1, QStringLiteral("@12@"));
        // The name the fixture gives to a card's rows. Card 3 still having it shows that the
        // fields on screen were not saved into the wrong card.
        QCOMPARE(untouched.constFirst().s2, QStringLiteral("عقد"));
        QCOMPARE(s.fx.counter(), save ? 5 : 6);
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("البطاقة مشغولة بحفظ بطاقة، أعد الطلب بعد انتهاء الحفظ")});
        // The stored card is on show, and the dialog takes requests again.
        QCOMPARE(edit(&dlg, "edit1000")->text(), QString::number(number));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        // The refusal must end with the storing: the same request that was turned away above now
        // shows card 3.
        dlg.ShowCard(3);
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("3"));
    }

    // A text extraction that ends after the user moved on goes to the row it was started for,
    // wherever that row now is, or is dropped with a note when the row or card is gone.
    void lateExtractedText_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("startRow");
        // In "a row above deleted" the extraction starts for b.txt in row 1; once row 0 is gone
        // b.txt stands in row 0, so the text is expected there.
        QTest::addColumn<int>("textRow"); // the row that receives the text; -1 when dropped
        QTest::newRow("its row deleted") << QStringLiteral("delete row 0") << 0 << -1;
        QTest::newRow("a row above deleted") << QStringLiteral("delete row 0") << 1 << 0;
        QTest::newRow("new card") << QStringLiteral("new") << 0 << -1;
        QTest::newRow("another card shown") << QStringLiteral("show") << 0 << -1;
        QTest::newRow("card added") << QStringLiteral("add") << 0 << -1;
        QTest::newRow("nothing changed") << QString() << 1 << 1;
    }
    void lateExtractedText()
    {
        QFETCH(QString, action);
        QFETCH(int, startRow);
        QFETCH(int, textRow);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        const QString wrindo = TextExtraction::wrindoPath(s.fx.appDir());
        QFile script(wrindo);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Stands in for the extraction program: it ignores the input and writes a fixed text to
        // the file named by its second argument.
        script.write("#!/bin/sh\nprintf 'extracted' > \"$2\"\n");
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("stored.txt")));
        emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
        const QStringList names = {QStringLiteral("a.txt"), QStringLiteral("b.txt")};
        dlg.filesGrid()->addFiles({writeSource(s.sourceDir, names.at(0), "a"), writeSource(s.sourceDir, names.at(1), "b")});
        auto *status = dlg.findChild<QLabel *>(QStringLiteral("statusLine"));
        QVERIFY(status);

        dlg.filesGrid()->grid()->setCurrentCell(startRow, 2);
        // Returns while the extraction is still running, so the deletion, new card, display or Add
        // below takes place before the text arrives.
        dlg.enterAttachmentText();
        if (action == QLatin1String("delete row 0")) {
            dlg.filesGrid()->grid()->setCurrentCell(0, 2);
            dlg.deleteAttachment();
        } else if (action == QLatin1String("new")) {
            QTest::mouseClick(button(&dlg, "button1043"), Qt::LeftButton);
            // Puts another file into row 0 of the new card. A result delivered by row number alone
            // would land on c.txt, which the loop at the end would notice.
            dlg.filesGrid()->addFiles({writeSource(s.sourceDir, QStringLiteral("c.txt"), "c")});
        } else if (action == QLatin1String("show")) {
            dlg.ShowCard(5);
        } else if (action == QLatin1String("add")) {
            QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
            QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
        }

        if (textRow >= 0) {
            QTRY_COMPARE(dlg.filesGrid()->rowAt(textRow).description, QStringLiteral("extracted"));
            QCOMPARE(dlg.filesGrid()->rowAt(textRow).name, names.at(startRow));
            QVERIFY(status->text().isEmpty());
        } else {
            // A dropped result has to be mentioned with the name of the file it belonged to, in
            // the status line and not in a box.
            QTRY_VERIFY(status->text().contains(names.at(startRow)));
        }
        for (int row = 0; row < dlg.filesGrid()->rowCount(); ++row) {
            if (row != textRow)
                QCOMPARE(dlg.filesGrid()->rowAt(row).description, QString());
        }
        // Card 5 is the one shown in the "show" case; its stored row must not have picked up the
        // text either.
        for (const StoredRow &row : rowsOf(s.fx, 5))
            QCOMPARE(row.m3, QString());
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
    }

    // Save of a card whose classes were all removed is refused as Add refuses a card without a
    // class; nothing is asked or written and the card stays in editing.
    void saveWithoutClass()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("x.txt")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.ShowCard(5);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        CGridCtrl *classes = dlg.classList()->grid();
        // The view may place the cell anywhere, so its centre is computed from the grid. Click
        // positions are relative to the viewport, as visualRect is.
        const QPoint centre = classes->visualRect(classes->model()->index(0, 2)).center();
        QTest::mouseClick(classes->viewport(), Qt::LeftButton, {}, centre);
        // Queued first because the double click opens the class list's question and does not
        // return until it is answered.
        answerNextBoxYes();
        QTest::mouseDClick(classes->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(dlg.classList()->classCount(), 0);

        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.messages, QStringList{QStringLiteral("اختر تصنيف واحد على الاقل")});
        // No question was recorded, so the missing class is found before the user is asked to
        // confirm the save.
        QVERIFY(dlg.questions.isEmpty());
        const QList<StoredRow> rows = rowsOf(s.fx, 5);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.constFirst().s1, QStringLiteral("@7@"));
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        QVERIFY(dlg.isCardEditing());
        QCOMPARE(button(&dlg, "button1042")->text(), QStringLiteral("حفظ"));
    }

    // A class outside the user's class list (a class the administrator made but was not given)
    // is refused by Add and by Save before anything is stored or a number used, with its name;
    // a class the edited card already had is kept.
    void classesOutsideTheUsersList()
    {
        Setup s;
        // This user has class 7 only, while the installation also has 12 and the 30 added below.
        makeSetup(s, userWith(7, QStringLiteral("@7@")));
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.addClass(QStringLiteral("30"), QStringLiteral("أرشيف الإدارة")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
        emit s.picker->classPicked(QStringLiteral("30"), QStringLiteral("أرشيف الإدارة"));
        edit(&dlg, "edit1001")->setText(QStringLiteral("بطاقة"));
        dlg.textsGrid()->setRows({TextRow{1, {}, QStringLiteral("text"), false}});
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages.first().contains(QStringLiteral("«أرشيف الإدارة» (30)")), qPrintable(dlg.messages.first()));
        // Only the class that is not allowed may be named; class 7 on the same card is in order
        // and would mislead the user.
        QVERIFY(!dlg.messages.first().contains(QStringLiteral("عقود")));
        QCOMPARE(s.fx.counter(), 0);
        QVERIFY(rowsOf(s.fx, 1).isEmpty());
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QVERIFY(dlg.isCardEditing());
        QCOMPARE(dlg.textsGrid()->rows().constFirst().text, QStringLiteral("text"));

        // Save: card 5 has classes 7 and 12 (12 is not this user's, the card stays in it);
        // adding 30 is refused, the card keeps what it had.
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@12@"), QStringLiteral("x.txt")));
        dlg.messages.clear();
        dlg.ShowCard(5);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        emit s.picker->classPicked(QStringLiteral("30"), QStringLiteral("أرشيف الإدارة"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY(dlg.messages.first().contains(QStringLiteral("أرشيف الإدارة")));
        QVERIFY(dlg.questions.isEmpty());
        QCOMPARE(rowsOf(s.fx, 5).constFirst().s1, QStringLiteral("@7@12@"));
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        // The rows are 7, 12 and the picked 30, so index 2 takes off the refused class and leaves
        // the card with the classes it came with.
        dlg.classList()->grid()->removeRow(2);
        edit(&dlg, "edit1001")->setText(QStringLiteral("اسم جديد"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        // Still the one message from the refused attempt: the second Save brought no new one,
        // although class 12 is not in this user's list.
        QCOMPARE(dlg.messages.size(), 1);
        QCOMPARE(rowsOf(s.fx, 5).constFirst().s2, QStringLiteral("اسم جديد"));
        QCOMPARE(rowsOf(s.fx, 5).constFirst().s1, QStringLiteral("@7@12@"));
    }

    void refusedCardShowsNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("last") << "last";
        QTest::newRow("typed number") << "typed";
        QTest::newRow("report") << "report";
    }
    // A card outside the user's classes leaves nothing of itself (or of the card shown before)
    // on screen: no name, notes, editor, classes, items or texts.
    void refusedCardShowsNothing()
    {
        QFETCH(QString, how);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(6));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("five.txt")));
        // Card 6 belongs to class 9, outside the user's list, and has a description and a text, so
        // there is something that could leak onto the screen.
        QVERIFY(s.fx.addItem(6, 1, 1, QStringLiteral("@9@"), QStringLiteral("secret.txt"), {}, QStringLiteral("سري")));
        QVERIFY(s.fx.addItem(6, 1, 55, QStringLiteral("@9@"), {}, {}, QStringLiteral("secret")));
        dlg.ShowCard(5);
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("عقد"));
        // Three ways to the same card: the "last" button, a typed number with the show button, and
        // the call another window makes.
        if (how == QLatin1String("last")) {
            QTest::mouseClick(button(&dlg, "button1044"), Qt::LeftButton);
        } else if (how == QLatin1String("typed")) {
            edit(&dlg, "edit1000")->setText(QStringLiteral("6"));
            QTest::mouseClick(button(&dlg, "button1048"), Qt::LeftButton);
        } else {
            dlg.ShowCard(6);
        }
        QCOMPARE(dlg.messages, QStringList{CardStore::NoPermissionMessage});
        // The number is the one thing that is shown. Previous starts from it and returns to card
        // 5.
        QCOMPARE(edit(&dlg, "edit1000")->text(), QStringLiteral("6"));
        for (const char *field : {"edit1001", "edit1002", "edit1003"})
            QVERIFY2(edit(&dlg, field)->text().isEmpty(), field);
        QCOMPARE(dlg.classList()->classCount(), 0);
        QCOMPARE(dlg.filesGrid()->rowCount(), 0);
        QCOMPARE(dlg.textsGrid()->rows().size(), 0);
        QVERIFY(!button(&dlg, "button1042")->isEnabled());
        QVERIFY(!button(&dlg, "button1041")->isEnabled());
        // Navigation goes on from it.
        dlg.messages.clear();
        QTest::mouseClick(button(&dlg, "button1047"), Qt::LeftButton);
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("عقد"));
    }

    void refusedFilesCostNoNumber_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("path too long for the copy list") << "long";
        QTest::newRow("file gone") << "gone";
        QTest::newRow("volume file missing") << "volume";
    }
    // A card whose files cannot be stored is refused before the lock and the counter: the
    // number stays free, nothing is stored, the card stays composed.
    void refusedFilesCostNoNumber()
    {
        QFETCH(QString, fault);
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        // With the counter at 4 the card would become number 5, so both the counter and the rows
        // of card 5 are checked after the refusal.
        QVERIFY(s.fx.setCounter(4));
        const QString ok = writeSource(s.sourceDir, QStringLiteral("ok.txt"), "ok");
        QString other = writeSource(s.sourceDir, QStringLiteral("b.txt"), "b");
        // A folder name of 190 letters makes the path too long for the copy list while the file
        // itself is real and readable.
        if (fault == QLatin1String("long"))
            other = writeSource(s.sourceDir + QLatin1Char('/') + QString(190, QLatin1Char('d')), QStringLiteral("b.txt"), "b");
        dlg.filesGrid()->addFiles({ok, other});
        // Removed only after the grid has accepted it, as happens when a file disappears between
        // composing and Add.
        if (fault == QLatin1String("gone"))
            QVERIFY(QFile::remove(other));
        if (fault == QLatin1String("volume"))
            QVERIFY(QFile::remove(InstallLayout::join(s.fx.dataDir(), QString::fromLatin1(DataFiles::CurrentVolumeFile))));
        emit s.picker->classPicked(QStringLiteral("7"), QStringLiteral("عقود"));
        edit(&dlg, "edit1001")->setText(QStringLiteral("بطاقة"));
        QTest::mouseClick(button(&dlg, "button1040"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        // The volume fault concerns no particular file, so only the other two must name b.txt.
        if (fault != QLatin1String("volume"))
            QVERIFY2(dlg.messages.first().contains(QStringLiteral("b.txt")), qPrintable(dlg.messages.first()));
        QCOMPARE(s.fx.counter(), 4); // the number is still free
        QVERIFY(rowsOf(s.fx, 5).isEmpty());
        QCOMPARE(dlg.state(), CCardDlg::State::Composing);
        QCOMPARE(dlg.filesGrid()->rowCount(), 2);
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(s.fx.dataDir())), std::optional<char>('A'));
    }

    // The attachment grid and the memo hand-off use the card on show, not a number typed
    // since: "عرض" of an attachment opens card 5's copy, and its memo names card 5.
    void rowCommandsUseTheCardOnShow()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(6));
        // The key returned by the fixture is kept, because the memo signal has to carry it.
        const int key = s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt"));
        // Card 6 has an item with the same number and file name, so nothing but the card number
        // tells the two stored copies apart.
        QVERIFY(s.fx.addItem(6, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        const QString five = s.fx.storeCopy(5, 1, QStringLiteral("a.txt"));
        s.fx.storeCopy(6, 1, QStringLiteral("a.txt"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.ShowCard(5);
        edit(&dlg, "edit1000")->setText(QStringLiteral("6")); // typed, "عرض" not pressed

        UrlCatcher catcher;
        // The handler is registered for the whole process while the catcher is a local object, so
        // it is taken off right after the one call that needs it.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        CGridCtrl *files = dlg.filesGrid()->grid();
        files->setCurrentCell(0, 7);
        dlg.viewAttachment();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        // Card 5's path is expected although the number field says 6. Passing it through QUrl
        // gives it the same form as the caught one.
        QCOMPARE(catcher.opened, QStringList{QUrl::fromLocalFile(five).toLocalFile()});

        QSignalSpy memo(&dlg, &CCardDlg::memoRequested);
        auto *memoButton = button(&dlg, "memoButton");
        QVERIFY(memoButton && memoButton->isVisible() && memoButton->isEnabled());
        QVERIFY(memoButton->toolTip().contains(QStringLiteral("نقرا مزدوجا")));
        QTest::mouseClick(memoButton, Qt::LeftButton);
        const QPoint centre = files->visualRect(files->model()->index(0, 0)).center();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, centre);
        // One signal from the button and one from the double click. Both must carry the row's key,
        // item 1 and card 5.
        QCOMPARE(memo.count(), 2);
        for (const QList<QVariant> &call : std::as_const(memo))
            QCOMPARE(call, (QVariantList{key, 1, 5}));

        // A new card has no stored item: nothing to open a memo for.
        QTest::mouseClick(button(&dlg, "button1043"), Qt::LeftButton);
        QVERIFY(!memoButton->isEnabled());
    }

    // Save writes what this user changed and keeps what another workstation changed meanwhile;
    // the same value changed on both is named, nothing is written, and a second Save writes it.
    void saveKeepsChangesMadeElsewhere()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt"), QStringLiteral("k"), QStringLiteral("d")));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.ShowCard(5);
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        // Another workstation changes the name and the description.
        QVERIFY(execOnArch(s.fx, QStringLiteral("UPDATE FILESERVER SET s2 = 'other name', m3 = 'other d' WHERE n1 = 5")));
        edit(&dlg, "edit1002")->setText(QStringLiteral("ملاحظة"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        // Only the notes were touched here and only name and description there. The changes do not
        // meet, so Save goes through without a message and the card is shown again with the other
        // side's name.
        QVERIFY2(dlg.messages.isEmpty(), qPrintable(dlg.messages.join(QLatin1Char('\n'))));
        CDFSet set(s.fx.dataDir());
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 5")));
        QCOMPARE(set.m_s2, QStringLiteral("other name"));
        QCOMPARE(set.m_m3, QStringLiteral("other d"));
        QCOMPARE(set.m_s3, QStringLiteral("ملاحظة"));
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("other name"));

        // Both change the name.
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        // Now the name changes on both sides. Save compares what it read when editing began with
        // what is stored now, and stops when the stored value has moved too.
        QVERIFY(execOnArch(s.fx, QStringLiteral("UPDATE FILESERVER SET s2 = 'third name' WHERE n1 = 5")));
        edit(&dlg, "edit1001")->setText(QStringLiteral("اسمي"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY2(dlg.messages.first().contains(QStringLiteral("third name")), qPrintable(dlg.messages.first()));
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 5")));
        QCOMPARE(set.m_s2, QStringLiteral("third name"));
        QCOMPARE(dlg.state(), CCardDlg::State::Editing);
        QCOMPARE(edit(&dlg, "edit1001")->text(), QStringLiteral("اسمي"));
        QTest::mouseClick(button(&dlg, "button1042"), Qt::LeftButton);
        // No second message. The first one told the user about "third name", so pressing Save
        // again counts as the decision to replace it.
        QCOMPARE(dlg.messages.size(), 1);
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 5")));
        QCOMPARE(set.m_s2, QStringLiteral("اسمي"));
        QCOMPARE(dlg.state(), CCardDlg::State::Viewing);
    }

    // At the screen of the office (1280×900) the card opens with nothing cut: captions,
    // headers, the class list's buttons and the texts' titles and first lines.
    void nothingCutAtOpeningSize()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@12@"), QStringLiteral("عقد.pdf"), QStringLiteral("ايجار"), QStringLiteral("النسخة الموقعة")));
        QVERIFY(s.fx.addItem(5, 1, 55, QStringLiteral("@7@12@"), {}, QStringLiteral("ملخص العقد"),
                             QStringLiteral("يستأجر الطرف الثاني المبنى الرئيسي لمدة ثلاث سنوات تبدأ من أول الشهر القادم، "
                                            "ويدفع الإيجار كل ثلاثة أشهر مقدما، ويجدد العقد باتفاق الطرفين.")));
        dlg.ShowCard(5);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.width() <= 1280 && dlg.height() <= 900);
        QStringList cut = WidgetFit::cutTexts(&dlg);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Widgets on the hidden page cannot be judged, so the page is switched and the measuring
        // is done again, this time with the grid's cells as well.
        QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("radio1006")), Qt::LeftButton);
        cut = WidgetFit::cutTexts(&dlg) + WidgetFit::cutCells(dlg.textsGrid()->grid());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(!dlg.textsGrid()->grid()->horizontalHeader()->isHidden());
    }

    // Delete removes the card on show, whatever number was typed since, and names it.
    void deleteActsOnTheCardShown()
    {
        Setup s;
        makeSetup(s);
        TestableCardDlg &dlg = *s.dlg;
        QVERIFY(s.fx.setCounter(5));
        QVERIFY(s.fx.addItem(3, 1, 1, QStringLiteral("@7@"), QStringLiteral("three.txt")));
        QVERIFY(s.fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("five.txt")));
        dlg.ShowCard(5);
        QLineEdit *number = edit(&dlg, "edit1000");
        number->clear();
        // Typed but not shown, so the field says 3 while card 5 is on screen. Question and
        // deletion must both go by the card on screen.
        typeText(number, QStringLiteral("3"));
        QTest::mouseClick(button(&dlg, "button1041"), Qt::LeftButton);
        QCOMPARE(dlg.questions, QStringList{QStringLiteral("متأكد من حذف البطاقة رقم 5")});
        QVERIFY(rowsOf(s.fx, 5).isEmpty());
        QCOMPARE(rowsOf(s.fx, 3).size(), 1);
        QCOMPARE(dlg.messages, QStringList{CCardDlg::DeletedMessage});
    }
};

int main(int argc, char **argv)
{
    // Must be decided before the QApplication below is made, because addCardProcess creates its
    // own and a process may have only one. The count of 6 matches the program name, the switch and
    // four values; anything else is passed on to Qt Test as its own options.
    if (argc == 6 && qstrcmp(argv[1], "--add-card") == 0)
        return addCardProcess(argc, argv);
    QApplication app(argc, argv);
    TestCCardDlg test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ccarddlg.moc"
