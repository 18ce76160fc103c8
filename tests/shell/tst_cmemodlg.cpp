/*
 * Drives CMemoDlg through its real controls and compares what it shows and stores with a temporary
 * database. A test usually builds a MemoFixture, adds users and an item, opens the dialog with
 * that item's number and the current user's name, then finds the controls by object name. Results
 * are read back through a fresh MemoStore on the same folder, so they come from the database and
 * not from the dialog's own state. The recording subclass collects messages that would otherwise
 * stop the run, and an empty list there means the dialog had nothing to report.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "CMemoDlg.h"
#include "MemoFixture.h"
#include "MemoStore.h"
#include "../WidgetFit.h"

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingMemoDlg final : public CMemoDlg
{
public:
    using CMemoDlg::CMemoDlg;
    // Texts in the order they were raised; tests check the exact content, so a repeated message
    // fails too.
    QStringList messages;

protected:
    // A modal box would wait for a click that no test makes. The icon is dropped, so tests cannot
    // tell a warning from an information message.
    void showMessage(const QString &text, QMessageBox::Icon) override { messages << text; }
};

} // namespace

// The memo dialog driven through its controls over a real database.
class tst_CMemoDlg final : public QObject
{
    Q_OBJECT

private:
    // Searches the whole widget tree and gives null when the name or the type does not match, so
    // renaming a control in the dialog breaks these tests.
    template <class T>
    static T *child(QWidget &dlg, const char *name)
    {
        return dlg.findChild<T *>(QLatin1String(name));
    }

private Q_SLOTS:
    // Checks each field against the stored row, then the labels' links to their fields.
    void opensOnTheItemsMemo()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(db.addUser(QStringLiteral("ZAID")));
        QVERIFY(db.addUser(QStringLiteral("ALI")));
        // The addressee is in lower case while the user is "ALI", to show below that the dialog
        // keeps the stored spelling.
        const int sn = db.addItem({"scan.tif", "عقد ايجار", "ali", "راجع العقد", QDate(2025, 6, 7), true});

        RecordingMemoDlg dlg(db.dataDir(), sn, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral(" الملف / scan.tif  /  عقد ايجار"));
        auto *combo = child<QComboBox>(dlg, "combo1010");
        // MASTER is listed although the test never adds it. ALI is last because it was added after
        // ZAID, so the list is not alphabetical.
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("MASTER"));
        QCOMPARE(combo->itemText(2), QStringLiteral("ALI"));
        QCOMPARE(combo->currentText(), QStringLiteral("ali"));
        QCOMPARE(child<QPlainTextEdit>(dlg, "edit1000")->toPlainText(), QStringLiteral("راجع العقد"));
        // This date is not among the values given to addItem above; the expectation depends on a
        // value set outside this test.
        QCOMPARE(child<QDateEdit>(dlg, "date1037")->date(), QDate(2020, 3, 4));
        QCOMPARE(child<QDateEdit>(dlg, "date1038")->date(), QDate(2025, 6, 7));
        QVERIFY(child<QCheckBox>(dlg, "check1002")->isChecked());
        // The radio buttons must exist yet stay hidden. The dialog is already shown here, so
        // isVisible() being false says something about the buttons themselves.
        for (const char *radio : {"radio1003", "radio1004", "radio1005"})
            QVERIFY2(child<QRadioButton>(dlg, radio) && !child<QRadioButton>(dlg, radio)->isVisible(), radio);
        const QList<QLabel *> labels = dlg.findChildren<QLabel *>();
        QStringList buddies;
        for (QLabel *label : labels) {
            if (label->objectName() == QLatin1String("statusLine"))
                continue; // what Save stored, not a field's label
            // A label tied to no field fails here, with its own text as the failure message.
            QVERIFY2(label->buddy(), qPrintable(label->text()));
            buddies << label->buddy()->objectName() + QLatin1Char('=') + label->text();
        }
        QVERIFY2(buddies.contains(QStringLiteral("combo1010=المرسل إليه")), qPrintable(buddies.join(u',')));
        QVERIFY(dlg.messages.isEmpty());
    }

    // An item without a memo starts addressed to the user who writes it; a memo keeps its
    // addressee. Nothing of the dialog is cut at the size it opens with.
    void newMemoStartsWithTheCurrentUser_data()
    {
        QTest::addColumn<QString>("addressee");
        QTest::addColumn<QString>("shown");
        QTest::newRow("no memo yet") << QString() << QStringLiteral("ALI");
        QTest::newRow("memo to another") << QStringLiteral("ZAID") << QStringLiteral("ZAID");
    }
    void newMemoStartsWithTheCurrentUser()
    {
        QFETCH(QString, addressee);
        QFETCH(QString, shown);
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(db.addUser(QStringLiteral("ZAID")));
        QVERIFY(db.addUser(QStringLiteral("ALI")));
        // Only the addressee differs between the two data rows; text, date and reminder are blank
        // in both.
        const int sn = db.addItem({"scan.tif", "عقد ايجار", addressee, "", QDate(), false});

        RecordingMemoDlg dlg(db.dataDir(), sn, QStringLiteral("ALI"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(child<QComboBox>(dlg, "combo1010")->currentText(), shown);
        const QStringList cut = WidgetFit::cutTexts(&dlg);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // Saved as shown, without touching the box.
        child<QPlainTextEdit>(dlg, "edit1000")->setPlainText(QStringLiteral("راجع"));
        QTest::mouseClick(child<QPushButton>(dlg, "button1"), Qt::LeftButton);
        QCOMPARE(MemoStore(db.dataDir()).load(sn)->addressee, shown);
        QVERIFY(dlg.messages.isEmpty());
    }

    // Save writes what is typed, the dialog stays open, and the memo reaches the addressee.
    void saveByClicksStaysOpen()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(db.addUser(QStringLiteral("ALI")));
        const int sn = db.addItem({"scan.tif", "kw", "", "", QDate(), false});

        RecordingMemoDlg dlg(db.dataDir(), sn, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *combo = child<QComboBox>(dlg, "combo1010");
        // A new memo starts with the current user's name in the box, so without clearing it the
        // typed letters could join "MASTER".
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), QStringLiteral("ali"));
        QTest::keyClicks(child<QPlainTextEdit>(dlg, "edit1000"), QStringLiteral("call back"));
        child<QDateEdit>(dlg, "date1038")->setDate(QDate::currentDate());
        // The item was added with the reminder off, so one click turns it on; memosOf() would not
        // list the memo otherwise.
        QTest::mouseClick(child<QCheckBox>(dlg, "check1002"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg, "button1"), Qt::LeftButton);

        QVERIFY(dlg.messages.isEmpty());
        QVERIFY(dlg.isVisible());
        // Asked for as "ALI" but typed as "ali": the lookup ignores letter case, while the stored
        // addressee stays as typed.
        const QList<MemoRecord> memos = MemoStore(db.dataDir()).memosOf(QStringLiteral("ALI"));
        QCOMPARE(memos.size(), 1);
        QCOMPARE(memos.constFirst().addressee, QStringLiteral("ali"));
        QCOMPARE(memos.constFirst().text, QStringLiteral("call back"));
        QCOMPARE(memos.constFirst().reminderDate, QDate::currentDate());
        QVERIFY(MemoStore(db.dataDir()).memosOf(QStringLiteral("MASTER")).isEmpty());
        // The status line says what was stored.
        auto *status = child<QLabel>(dlg, "statusLine");
        QVERIFY(status->isVisible());
        QVERIFY2(status->text().contains(QStringLiteral("حُفظت المذكرة")) && status->text().contains(QStringLiteral("ali"))
                     && status->text().contains(MemoStore::dateText(QDate::currentDate())),
                 qPrintable(status->text()));

        // A name that is no user is stored as typed; clearing the box hides the memo.
        combo->setEditText(QStringLiteral("Nobody"));
        // The dialog is still open with the box ticked from the first save, so this second click
        // clears it.
        QTest::mouseClick(child<QCheckBox>(dlg, "check1002"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(dlg, "button1"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        const std::optional<MemoRecord> stored = MemoStore(db.dataDir()).load(sn);
        QCOMPARE(stored->addressee, QStringLiteral("Nobody"));
        QVERIFY(!stored->remind);
        // An exact match shows that the second save replaced the earlier status text instead of
        // adding to it.
        QCOMPARE(status->text(), MemoStore::savedMessage({QStringLiteral("Nobody"), QStringLiteral("call back"),
                                                          QDate::currentDate(), false}));
        QCOMPARE(stored->text, QStringLiteral("call back"));
        QVERIFY(MemoStore(db.dataDir()).memosOf(QStringLiteral("Nobody")).isEmpty());
    }

    // Changes the text first, so that there is an edit to lose, then checks that the stored row
    // still has the old one.
    void escapeClosesWithoutSaving()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const int sn = db.addItem({"scan.tif", "kw", "ALI", "kept", QDate(), true});
        RecordingMemoDlg dlg(db.dataDir(), sn, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        child<QPlainTextEdit>(dlg, "edit1000")->setPlainText(QStringLiteral("changed"));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(MemoStore(db.dataDir()).load(sn)->text, QStringLiteral("kept"));
    }

    // The row was deleted after the memo tab listed it: empty fields, a clear message on Save.
    void vanishedRow()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const int sn = db.addItem({"scan.tif", "kw", "ALI", "text", QDate::currentDate(), true});
        // Removed before the dialog is built, so sn is a number with no row behind it.
        QVERIFY(db.removeItem(sn));

        RecordingMemoDlg dlg(db.dataDir(), sn, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The usual title with both parts empty: " الملف / " plus no file name, then "  /  " plus
        // no keywords.
        QCOMPARE(dlg.windowTitle(), QStringLiteral(" الملف /   /  "));
        // Stays empty, unlike an existing item without a memo, which would offer MASTER here.
        QCOMPARE(child<QComboBox>(dlg, "combo1010")->currentText(), QString());
        QVERIFY(child<QPlainTextEdit>(dlg, "edit1000")->toPlainText().isEmpty());
        QVERIFY(!child<QCheckBox>(dlg, "check1002")->isChecked());
        QVERIFY(dlg.messages.isEmpty());
        QTest::mouseClick(child<QPushButton>(dlg, "button1"), Qt::LeftButton);
        // Opening was silent; the single message comes from Save, and the dialog then stays open.
        QCOMPARE(dlg.messages, QStringList({MemoStore::VanishedMessage}));
        QVERIFY(dlg.isVisible());
    }

    // An empty folder stands for a wrong path; the item number does not matter, as there is no
    // database to look in.
    void notADatabaseFolderSaysSo()
    {
        QTemporaryDir empty;
        RecordingMemoDlg dlg(empty.path(), 2, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Polls, because the message may arrive only after the window is shown. Its wording is
        // left open; it just must not be empty.
        QTRY_COMPARE(dlg.messages.size(), 1);
        QVERIFY(!dlg.messages.constFirst().isEmpty());
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_CMemoDlg)
#include "tst_cmemodlg.moc"
