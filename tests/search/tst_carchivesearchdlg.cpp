/*
 * Drives the archive search dialog as a user would, by clicks and typed text, and checks what it
 * asks for. Before each test a temporary installation, a database with a few classes and items,
 * and a visible dialog are built anew; afterwards they are taken down in the reverse order. A
 * search leaves the dialog as a reportRequested signal, which a QSignalSpy records; the request is
 * then run against the same database through found(), so the tests compare the items really found.
 * Messages are collected in a list, and the tests share the logged-in user, whose class list
 * limits the results.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CArchiveSearchDlg.h"
#include "Database.h"
#include "InstallLayout.h"
#include "LastQueryFile.h"
#include "PathsRecord.h"
#include "SearchFixture.h"
#include "WidgetFit.h"

using namespace SearchFixture;

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingSearchDlg final : public CArchiveSearchDlg
{
public:
    using CArchiveSearchDlg::CArchiveSearchDlg;
    // In the order shown. Each test gets a new dialog and so starts with an empty list, which lets
    // a test compare the whole list and notice a surplus message too.
    QStringList messages;

protected:
    void showMessage(const QString &text) override { messages << text; }
};

// The location is asked for at each call, so it falls in the test folders only once initTestCase
// has switched the test mode on.
QString lastQueryPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("marqelo/SQLT.txt"));
}

// A file that cannot be opened reads as empty, so a missing copy fails the comparison with the
// expected query text.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The search dialog driven through its controls over a sandboxed installation and database.
class tst_CArchiveSearchDlg final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_appDir;
    std::unique_ptr<QTemporaryDir> m_dataDir;
    // Declared before m_dlg and therefore destroyed after it. The dialog sees later changes to
    // this very object, which classGrantedLaterIsSearched relies on, so it must outlive the
    // dialog.
    LoginUser m_user; // the logged-in user, which the dialog reads whenever it fills its classes
    std::unique_ptr<RecordingSearchDlg> m_dlg;

    // Finds a control by type and object name. A wrong type gives null just as a missing name
    // does, and the warning leaves the name in the log.
    template <class T>
    T *child(const char *name) const
    {
        T *widget = m_dlg->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }
    QLineEdit *phrase() const { return child<QLineEdit>("edit1009"); }
    QLineEdit *keywords() const { return child<QLineEdit>("edit1014"); }
    QComboBox *classes() const { return child<QComboBox>("combo1013"); }
    QCheckBox *generalSwitch() const { return child<QCheckBox>("check1032"); }
    // Looked up as QAbstractButton so that the same helper serves check boxes and push buttons.
    void click(const char *name) { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }

    void openDialog()
    {
        m_user = LoginUser{};
        m_user.name = QStringLiteral("SARA");
        // Class numbers are enclosed in @ signs: this user may see classes 3 and 12, but not class
        // 7, which init also creates.
        m_user.classList = QStringLiteral("@3@12@");
        m_dlg = std::make_unique<RecordingSearchDlg>(m_appDir->path(), m_dataDir->path(), m_user);
        m_dlg->setLayoutDirection(Qt::RightToLeft);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

private Q_SLOTS:
    // Runs once before the other slots and moves the standard locations to test folders, so the
    // tests neither read nor delete the user's own SQLT.txt.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_appDir = std::make_unique<QTemporaryDir>();
        m_dataDir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(InstallLayout::comDir(m_appDir->path())));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, m_dataDir->path());
        // Day first, then month: initialValues expects 5 March 2020 in the from date.
        paths.setField(PathsRecord::StartDate, QStringLiteral("5/3/2020"));
        QVERIFY(paths.write(InstallLayout::pathsFile(m_appDir->path())));

        const QString dataDir = m_dataDir->path();
        QString error;
        QVERIFY2(Database::create(dataDir, &error), qPrintable(error));
        QVERIFY(addClass(dataDir, QStringLiteral("12"), QStringLiteral("تقارير")));
        QVERIFY(addClass(dataDir, QStringLiteral("7"), QStringLiteral("اخرى")));
        QVERIFY(addClass(dataDir, QStringLiteral("3"), QStringLiteral("عقود")));
        // Today lies between the start date and the dialog's default to date, so the date range
        // excludes none of the items.
        const QDateTime today(QDate::currentDate(), QTime(9, 0));
        // The first two numbers identify an item in the results: 1 and 1 give "1/1". The fourth
        // value is its class. "lease" stands in 1/1, 1/2 and 3/1, but 3/1 belongs to class 7,
        // which makes it the probe for the user's rights.
        QVERIFY(addItem(dataDir, {1, 1, 2, "@3@", today, "", "عقد ايجار", "lease", ""}));
        QVERIFY(addItem(dataDir, {1, 2, 55, "@3@", today, "", "عقد", "", "lease text"}));
        QVERIFY(addItem(dataDir, {2, 1, 2, "@12@", today, "", "عقد", "", ""}));
        QVERIFY(addItem(dataDir, {3, 1, 2, "@7@", today, "", "عقد ايجار", "lease", ""}));
        // A copy left by an earlier test would make the check that a refused search writes no file
        // fail.
        QFile::remove(lastQueryPath());
        // Comes last, because the dialog takes its start date and classes from the files and the
        // database prepared above.
        openDialog();
    }

    // The dialog goes first, then this thread's database connections, and only then the folders,
    // so that no open connection still holds a file being deleted.
    void cleanup()
    {
        m_dlg.reset();
        Database::closeThreadConnections();
        m_dataDir.reset();
        m_appDir.reset();
    }

    void initialValues()
    {
        QCOMPARE(m_dlg->objectName(), QStringLiteral("dialog184"));
        QCOMPARE(m_dlg->windowTitle(), QStringLiteral("بحث"));
        QVERIFY(!m_dlg->isModal());
        QCOMPARE(child<QDateEdit>("date1070")->date(), QDate(2020, 3, 5));
        QCOMPARE(child<QDateEdit>("date1072")->date(), QDate::currentDate());

        QStringList items;
        for (int i = 0; i < classes()->count(); ++i)
            items << classes()->itemText(i);
        // Class 7 is left out because the user lacks it. Later tests pick by position: index 0 is
        // class 12 and index 1 is class 3.
        QCOMPARE(items, (QStringList{QStringLiteral("12 تقارير"), QStringLiteral("3 عقود")}));
        // This text, "all", is not one of the listed entries; it stands in the combo's edit field.
        QCOMPARE(classes()->currentText(), QStringLiteral("الكل"));

        QVERIFY(generalSwitch()->isChecked());
        QVERIFY(phrase()->isEnabled());
        QVERIFY(!classes()->isEnabled());
        QVERIFY(!keywords()->isEnabled());
        for (const char *name : {"check1053", "check1054", "check1055"}) {
            QVERIFY(child<QPushButton>(name)->isCheckable());
            QVERIFY(child<QPushButton>(name)->isChecked());
        }

        // Every field is its label's buddy; the captionless switch carries a name.
        QList<QWidget *> buddies;
        // Labels without a buddy add a null pointer, which does no harm as only real fields are
        // looked up below.
        for (const QLabel *label : m_dlg->findChildren<QLabel *>())
            buddies << label->buddy();
        for (QWidget *field : std::initializer_list<QWidget *>{child<QDateEdit>("date1070"), child<QDateEdit>("date1072"),
                                                               classes(), keywords(), phrase()})
            QVERIFY2(buddies.contains(field), qPrintable(field->objectName()));
        QCOMPARE(generalSwitch()->accessibleName(), QStringLiteral("بحث عام"));
    }

    // The phrase belongs to the general search, the class and keywords to the other kind, so the
    // switch enables one side and disables the other. The second click checks the way back.
    void generalSwitchEnablesItsFields()
    {
        click("check1032");
        QVERIFY(!generalSwitch()->isChecked());
        QVERIFY(!phrase()->isEnabled());
        QVERIFY(classes()->isEnabled());
        QVERIFY(keywords()->isEnabled());
        click("check1032");
        QVERIFY(phrase()->isEnabled());
        QVERIFY(!classes()->isEnabled());
    }

    // The check comes before anything else happens: one message, no request and no diagnostic
    // copy.
    void emptyPhraseIsRefused()
    {
        QSignalSpy requests(m_dlg.get(), &CArchiveSearchDlg::reportRequested);
        click("button1");
        QCOMPARE(m_dlg->messages, QStringList{QStringLiteral("ادخل عبارة للبحث")});
        QCOMPARE(requests.size(), 0);
        QVERIFY(!QFile::exists(lastQueryPath()));
    }

    void generalSearch()
    {
        QSignalSpy requests(m_dlg.get(), &CArchiveSearchDlg::reportRequested);
        QTest::keyClicks(phrase(), QStringLiteral("lease"));
        QTest::keyClick(phrase(), Qt::Key_Return); // the search button is the default
        QCOMPARE(requests.size(), 1);
        const auto request = requests.at(0).at(0).value<ReportRequest>();
        // The title is the phrase followed by a note that flexible matching is on, which is the
        // initial state of that switch.
        QCOMPARE(request.title, QStringLiteral("lease (مطابقة مرنة)"));
        QCOMPARE(request.mode, 2);
        QCOMPARE(found(m_dataDir->path(), request), (QStringList{"1/1", "1/2"})); // not class 7
        QCOMPARE(contents(lastQueryPath()), LastQueryFile::text(request).toUtf8());

        // A second search asks for a second window and replaces the diagnostic copy.
        phrase()->clear();
        phrase()->insert(QStringLiteral("عقد")); // keyClicks types ASCII only
        click("check1054"); // no texts
        click("button1");
        QCOMPARE(requests.size(), 2);
        const auto second = requests.at(1).at(0).value<ReportRequest>();
        // All items of classes 3 and 12 contain this word, but 1/2, the one with 55 as its third
        // value, drops out once check1054 is off.
        QCOMPARE(found(m_dataDir->path(), second), (QStringList{"1/1", "2/1"}));
        QCOMPARE(contents(lastQueryPath()), LastQueryFile::text(second).toUtf8());
        QVERIFY(m_dlg->messages.isEmpty());
    }

    void classAndKeywords()
    {
        QSignalSpy requests(m_dlg.get(), &CArchiveSearchDlg::reportRequested);
        click("check1032");
        classes()->setCurrentIndex(1); // "3 عقود"
        // The plus sign asks for both words. Class 3 holds 1/1 with both and 1/2 with only the
        // first, so 1/1 alone is found.
        keywords()->insert(QStringLiteral("عقد+ايجار"));
        click("button1");
        QCOMPARE(requests.size(), 1);
        auto request = requests.at(0).at(0).value<ReportRequest>();
        QCOMPARE(request.title, QStringLiteral("عقد+ايجار (مطابقة مرنة)"));
        QCOMPARE(found(m_dataDir->path(), request), QStringList{"1/1"});

        // A class typed into the combo.
        classes()->setEditText(QString());
        // The bare number is enough to name the class. With the keywords cleared below, the class
        // is the only condition left besides the dates, and 2/1 is its only item.
        QTest::keyClicks(classes()->lineEdit(), QStringLiteral("12"));
        keywords()->clear();
        click("button1");
        request = requests.at(1).at(0).value<ReportRequest>();
        QCOMPARE(found(m_dataDir->path(), request), QStringList{"2/1"});
    }

    // A class granted to the user after the dialog was built (he added it in the
    // classification dialog) is offered and searched at once, without a new login.
    void classGrantedLaterIsSearched()
    {
        QSignalSpy requests(m_dlg.get(), &CArchiveSearchDlg::reportRequested);
        click("check1032");
        // Changes the user behind the open dialog. The typed 7 must be accepted although the combo
        // has not been filled again yet.
        m_user.classList = QStringLiteral("@3@12@7@");
        classes()->setEditText(QString());
        QTest::keyClicks(classes()->lineEdit(), QStringLiteral("7"));
        click("button1");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(found(m_dataDir->path(), requests.at(0).at(0).value<ReportRequest>()), QStringList{"3/1"});

        // Showing the dialog again refills the list with class 7, yet the typed "7" must stay as
        // it is and not turn into the full entry.
        m_dlg->hide();
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QCOMPARE(classes()->findText(QStringLiteral("7 اخرى")) >= 0, true);
        QCOMPARE(classes()->currentText(), QStringLiteral("7"));
    }

    void valuesStayWhenHiddenAndShown()
    {
        click("check1032");
        keywords()->insert(QStringLiteral("عقد"));
        classes()->setCurrentIndex(0);
        // The button starts checked, so this click turns it off; input() reports it as files.
        click("check1055");
        const ArchiveSearchInput before = m_dlg->input();
        m_dlg->close(); // the close box hides the dialog
        QVERIFY(!m_dlg->isVisible());
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        const ArchiveSearchInput after = m_dlg->input();
        QCOMPARE(after.keywords, before.keywords);
        QCOMPARE(after.classText, QStringLiteral("12 تقارير"));
        QCOMPARE(after.generalSearch, false);
        QCOMPARE(after.files, false);
        QCOMPARE(after.fromDate, QDate(2020, 3, 5));
    }

    // The dialog lives for the whole run: a to date left as the dialog set it is today at
    // each opening (a search the next day reaches that day's cards); one the user typed stays.
    void toDateIsTodayAtEachOpening()
    {
        auto *to = child<QDateEdit>("date1072");
        QCOMPARE(to->date(), QDate::currentDate());
        QDate today = QDate::currentDate().addDays(1);
        // The function captures today by reference, so changing the variable further down also
        // moves the dialog's idea of the current day.
        m_dlg->setToday([&today] { return today; });
        m_dlg->close();
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QCOMPARE(to->date(), today);
        QCOMPARE(m_dlg->input().toDate, today);

        // From here the date differs from the one the dialog set, so the next opening must leave
        // it alone even though the day moves on again.
        to->setDate(QDate(2024, 6, 1));
        m_dlg->close();
        today = today.addDays(1);
        m_dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QCOMPARE(to->date(), QDate(2024, 6, 1));
    }

    // Without the paths file there is no start date, and the empty folder has no class table. The
    // dialog must still open with a valid date and an empty class list.
    void unreadableStartAndClasses()
    {
        QFile::remove(InstallLayout::pathsFile(m_appDir->path()));
        QTemporaryDir noDatabase;
        LoginUser user;
        user.classList = QStringLiteral("@3@");
        // A second dialog beside the fixture's one. The user and the folder are declared before it
        // and so outlive it.
        RecordingSearchDlg dialog(m_appDir->path(), noDatabase.path(), user);
        QVERIFY(child<QDateEdit>("date1070")); // the fixture's dialog is untouched
        QVERIFY(dialog.findChild<QDateEdit *>(QStringLiteral("date1070"))->date().isValid());
        QCOMPARE(dialog.findChild<QComboBox *>()->count(), 0);
        dialog.show();
        // The message may arrive only after the event loop has run, so the check is repeated until
        // it does or the time is up.
        QTRY_COMPARE(dialog.messages.size(), 1); // the unreadable class table, once shown
        QVERIFY(!dialog.messages.constFirst().isEmpty());
    }

    // The flexible Arabic switch: on at first, read by the search, and every change the user
    // makes (not one set by the owner) is announced for the profile.
    void flexibleArabicSwitch()
    {
        // The name is spelled with a hamza on its first letter, while the searches below also try
        // it with a plain alef.
        QVERIFY(addItem(m_dataDir->path(), {4, 1, 2, "@3@", QDateTime(QDate::currentDate(), QTime(9, 0)), "",
                                            "أحمد", "", ""}));
        auto *flexible = child<QCheckBox>("checkFlexibleArabic");
        QCOMPARE(flexible->text(), QStringLiteral("مطابقة مرنة للعربية"));
        QVERIFY(flexible->isChecked());
        QSignalSpy toggles(m_dlg.get(), &CArchiveSearchDlg::flexibleArabicToggled);
        QSignalSpy requests(m_dlg.get(), &CArchiveSearchDlg::reportRequested);
        // Replaces the phrase, searches, and runs the newest request, so it can be called
        // repeatedly with one spy.
        const auto search = [&](const QString &text) {
            phrase()->clear();
            phrase()->insert(text);
            click("button1");
            return found(m_dataDir->path(), requests.constLast().at(0).value<ReportRequest>());
        };

        QCOMPARE(search(QStringLiteral("احمد")), QStringList{"4/1"});
        click("checkFlexibleArabic");
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(toggles.at(0).at(0).toBool(), false);
        QVERIFY(!m_dlg->input().flexibleArabic);
        // With flexible matching off the two spellings differ: the plain alef finds nothing, the
        // exact spelling still finds 4/1.
        QCOMPARE(search(QStringLiteral("احمد")), QStringList{});
        QCOMPARE(search(QStringLiteral("أحمد")), QStringList{"4/1"});

        m_dlg->setFlexibleArabic(true);
        QVERIFY(m_dlg->flexibleArabic());
        // Still the one signal from the click. Setting the switch from code changes the search but
        // is not announced.
        QCOMPARE(toggles.size(), 1);
        QCOMPARE(search(QStringLiteral("احمد")), QStringList{"4/1"});
    }

    // As a right-to-left user reads it: each field's label before its field, and no
    // label, switch or button text cut off.
    void readsRightToLeftUncut()
    {
        phrase()->insert(QStringLiteral("عقد ايجار"));
        click("check1054");
        int labelled = 0;
        for (const QLabel *label : m_dlg->findChildren<QLabel *>()) {
            const QWidget *field = label->buddy();
            // Labels that name no field, and those not on view, have no position to compare.
            if (!field || !label->isVisible())
                continue;
            ++labelled;
            QVERIFY2(WidgetFit::labelLeadsField(label, field, m_dlg.get()), qPrintable(label->text()));
        }
        // Keeps the loop from passing without having compared anything, for example if the buddies
        // were lost.
        QVERIFY(labelled >= 3); // phrase, keywords, classes at least
        // Compared with an empty list rather than tested for emptiness, so that a failure reports
        // the difference.
        QCOMPARE(WidgetFit::cutTexts(m_dlg.get()), QStringList());
    }
};

// The dialog is made of widgets and therefore needs the full application object that this main
// creates.
QTEST_MAIN(tst_CArchiveSearchDlg)
#include "tst_carchivesearchdlg.moc"
