/*
 * Drives a job register against a fixture database that each test creates for itself, and checks
 * rights, grid texts and stored rows. A typical test opens the register, types into its sheet,
 * saves, modifies or removes, and reads the FLOW table back through the fixture's own SQL. The
 * same SQL, run between showing a job and storing it, plays another workstation. In FLOW the row
 * with sn = 1 holds the number counter and default texts; jobs have sn above 1. Rows are read when
 * their text is first needed, so the place of a text() call matters.
 */
#include <QtTest>

#include "JobColumns.h"
#include "JobRegister.h"
#include "WorkflowFixture.h"

using Rights = std::array<bool, 8>;
// The alias is needed here: the comma in std::array<bool, 8> would split the macro's argument in
// two.
Q_DECLARE_METATYPE(Rights)

class tst_JobRegister : public QObject
{
    Q_OBJECT

private slots:
    void rights_data();
    void rights();
    void newAndSave();
    void saveTakesTheNextFreeNumber();
    void saveRefusesAnUnreadableCell();
    void modifyWritesOnlyChangedCells();
    void modifyKeepsAnotherWorkstationsChange();
    void modifyEmptiedDeliveryKeepsTheDate();
    void modifyJobDeletedElsewhere_data();
    void modifyJobDeletedElsewhere();
    void deleteRemovesOnlyThatJob();
    void deleteJobDeletedElsewhere();
    void largeRegisterReadByPages();
    void firstPageThenTheRest_data();
    void firstPageThenTheRest();
    void unsavedTextsAreNamed();
};

namespace {

// Reads one stored value of a job as text. The field is pasted into the statement, so it may be an
// expression such as substr(d6, 1, 10), while the number is bound. The condition sn > 1 keeps the
// settings row out. Use it for numbers stored once, since nothing orders the matches.
QString stored(const WorkflowFixture &fixture, const QString &field, int number)
{
    return fixture.value(QStringLiteral("SELECT %1 FROM FLOW WHERE n2 = ? AND sn > 1").arg(field), {number}).toString();
}

// Finds a row by the number it shows, not by what is stored, so a job deleted elsewhere is still
// found while the grid shows it. Gives -1 if no row matches.
int rowOf(const JobSheet &sheet, int number)
{
    for (int row = 0; row < sheet.rowCount(); ++row) {
        if (sheet.text(row, JobColumns::Number) == QString::number(number))
            return row;
    }
    return -1;
}

} // namespace

// Each row pairs a user's eight rights with the columns hidden and the commands left. The hidden
// list is compared in order, so its numbers must run from high to low, as in the rows here.
void tst_JobRegister::rights_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<Rights>("rights");
    QTest::addColumn<QList<int>>("hidden");
    QTest::addColumn<bool>("canAdd");
    QTest::addColumn<bool>("canModify");
    QTest::addColumn<bool>("canDelete");

    const Rights all = WorkflowFixture::AllRights;
    QTest::newRow("every right") << QStringLiteral("all") << all << QList<int>{} << true << true << true;
    Rights r = all;
    r[1] = false;
    QTest::newRow("no printing right") << QStringLiteral("noprint") << r << QList<int>{22, 21, 20} << true << true << true;
    r = all;
    r[0] = r[3] = r[4] = false;
    QTest::newRow("no agency, warehouse or new") << QStringLiteral("clerk") << r << QList<int>{25, 24, 23, 16, 15}
                                                 << false << true << true;
    r = Rights{};
    r[6] = true; // finish governs nothing here
    QTest::newRow("only finish") << QStringLiteral("viewer") << r
                                 << QList<int>{25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15} << false << false << false;
}

// The rights are stored under the name as given, but the register is opened with the upper-case
// name, so the lookup must ignore case. They are asked for after open() has succeeded.
void tst_JobRegister::rights()
{
    QFETCH(QString, user);
    QFETCH(Rights, rights);
    QFETCH(QList<int>, hidden);
    QFETCH(bool, canAdd);
    QFETCH(bool, canModify);
    QFETCH(bool, canDelete);

    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addUser(user, rights));
    JobRegister reg(fixture.dataDir(), user.toUpper()); // looked up as at login
    QVERIFY(reg.open().ok);
    QCOMPARE(reg.access().hiddenColumns(), hidden);
    QCOMPARE(reg.canAdd(), canAdd);
    QCOMPARE(reg.canModify(), canModify);
    QCOMPARE(reg.canDelete(), canDelete);
    // Saving needs a new row waiting, so even a user with every right has nothing to save yet.
    QVERIFY(!reg.canSave());
}

void tst_JobRegister::newAndSave()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // The counter at 41 makes 42 the next number. The blank s2 between two units must not turn up
    // among the choices.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE FLOW SET n9 = 41, s1 = 'نسخة', s2 = '', s3 = 'رزمة' WHERE sn = 1")));

    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    QVERIFY(reg.addNew().ok);
    QVERIFY(reg.isAdding() && reg.canSave() && !reg.canAdd() && !reg.canModify());

    JobSheet &sheet = reg.sheet();
    const int row = sheet.rowCount() - 1;
    QVERIFY(sheet.isNewRow(row));
    QCOMPARE(sheet.text(row, JobColumns::Number), QStringLiteral("42"));
    QCOMPARE(sheet.text(row, JobColumns::Unit), QStringLiteral("نسخة"));
    QCOMPARE(sheet.choices(row, JobColumns::Unit), (QStringList{QStringLiteral("نسخة"), QStringLiteral("رزمة")}));
    QCOMPARE(sheet.text(row, JobColumns::Agency), QStringLiteral("مونتاج"));
    QCOMPARE(sheet.text(row, JobColumns::Machine), QStringLiteral("GTO/1"));
    QVERIFY(!sheet.isEditable(row, JobColumns::Number));

    sheet.setText(row, JobColumns::Title, QStringLiteral("دليل الطالب"));
    sheet.setText(row, JobColumns::Quantity, QStringLiteral("500"));
    sheet.setText(row, JobColumns::Delivery, QStringLiteral("30/5/2026"));
    sheet.setText(row, JobColumns::Printing, QStringLiteral("5/6")); // too short: no printing stage
    sheet.setText(row, JobColumns::Binding, QStringLiteral("7/6/2026"));
    const JobRegister::Result saved = reg.save();
    QVERIFY2(saved.ok, qPrintable(saved.message));
    QVERIFY(saved.message.isEmpty());
    QVERIFY(!reg.isAdding() && reg.canAdd() && reg.canModify());

    QCOMPARE(fixture.value(QStringLiteral("SELECT n9 FROM FLOW WHERE sn = 1")).toInt(), 42);
    QCOMPARE(stored(fixture, QStringLiteral("s1"), 42), QStringLiteral("دليل الطالب"));
    QCOMPARE(stored(fixture, QStringLiteral("n3"), 42), QStringLiteral("500"));
    // Agency was never typed; the default offered in the new row is stored as if it had been.
    QCOMPARE(stored(fixture, QStringLiteral("s3"), 42), QStringLiteral("مونتاج"));
    QCOMPARE(stored(fixture, QStringLiteral("substr(d6, 1, 10)"), 42), QStringLiteral("2026-05-30"));
    // A stage is stored as a date and a flag. The short printing text gives 1999-01-01 with b1 0,
    // the full binding date gives b2 1, and d9 must not be NULL although no warehouse date was
    // typed.
    QCOMPARE(stored(fixture, QStringLiteral("substr(d7, 1, 10)"), 42), QStringLiteral("1999-01-01"));
    QCOMPARE(stored(fixture, QStringLiteral("b1"), 42), QStringLiteral("0"));
    QCOMPARE(stored(fixture, QStringLiteral("b2"), 42), QStringLiteral("1"));
    QCOMPARE(stored(fixture, QStringLiteral("d9 IS NOT NULL"), 42), QStringLiteral("1"));
    QCOMPARE(stored(fixture, QStringLiteral("b3"), 42), QStringLiteral("0"));

    // The saved row shows what is stored: the cleared printing stage shows nothing.
    QCOMPARE(sheet.rowCount(), 1);
    QVERIFY(!sheet.isNewRow(0));
    QCOMPARE(sheet.text(0, JobColumns::Printing), QString());
    QCOMPARE(sheet.text(0, JobColumns::Binding), QStringLiteral("7/6/2026"));
    // An empty search reads the register again, so the same texts are now checked after a fresh
    // reading and not just after saving. The test goes on using the reference taken earlier, so
    // search must refill that sheet, not replace it.
    QVERIFY(reg.search(JobCriteria()).ok);
    QCOMPARE(sheet.text(0, JobColumns::Printing), QString());
    QCOMPARE(sheet.text(0, JobColumns::Number), QStringLiteral("42"));
}

// The number shown in a new row is a proposal; the final one is settled on saving, so two
// registers open on one database do not end up with the same number.
void tst_JobRegister::saveTakesTheNextFreeNumber()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    JobRegister first(fixture.dataDir(), QStringLiteral("MASTER"));
    JobRegister second(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(first.open().ok && second.open().ok);

    // Both press New before either saves: both are offered number 1.
    QVERIFY(first.addNew().ok && second.addNew().ok);
    QCOMPARE(first.sheet().text(0, JobColumns::Number), QStringLiteral("1"));
    QCOMPARE(second.sheet().text(0, JobColumns::Number), QStringLiteral("1"));

    const JobRegister::Result secondSaved = second.save();
    QVERIFY(secondSaved.ok && secondSaved.message.isEmpty());
    // Number 1 is taken by now, so this save moves on to 2. It still succeeds; the message tells
    // the user the new number.
    const JobRegister::Result firstSaved = first.save();
    QVERIFY(firstSaved.ok);
    QVERIFY2(firstSaved.message.contains(QLatin1String("2")), qPrintable(firstSaved.message));
    QCOMPARE(first.sheet().text(0, JobColumns::Number), QStringLiteral("2"));
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(DISTINCT n2) FROM FLOW WHERE sn > 1")).toInt(), 2);

    // A job typed in elsewhere with a number beyond the counter is never repeated.
    QVERIFY(fixture.addJob({10, QStringLiteral("قديم")}) > 0);
    QVERIFY(first.addNew().ok);
    // The highest stored number, 10, is above the counter, so the proposal is 10 + 1 = 11.
    QCOMPARE(first.sheet().text(first.sheet().rowCount() - 1, JobColumns::Number), QStringLiteral("11"));
    QVERIFY(first.save().ok);
    QCOMPARE(fixture.value(QStringLiteral("SELECT n9 FROM FLOW WHERE sn = 1")).toInt(), 11);
}

// A cell that cannot be read stops the whole save before anything is written. The count of 1 below
// is the settings row alone.
void tst_JobRegister::saveRefusesAnUnreadableCell()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok && reg.addNew().ok);
    reg.sheet().setText(0, JobColumns::Title, QStringLiteral("كتيب"));
    reg.sheet().setText(0, JobColumns::Delivery, QStringLiteral("31/4/2026"));

    const JobRegister::Result result = reg.save();
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QStringLiteral("التسليم")), qPrintable(result.message));
    // Nothing stored, no number used, and the row keeps what was typed.
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(*) FROM FLOW")).toInt(), 1);
    QCOMPARE(fixture.value(QStringLiteral("SELECT n9 FROM FLOW WHERE sn = 1")).toInt(), 0);
    QVERIFY(reg.isAdding());
    QCOMPARE(reg.sheet().text(0, JobColumns::Title), QStringLiteral("كتيب"));

    // The same pending row is corrected and saved, and gets number 1, as the failed attempt used
    // none up.
    reg.sheet().setText(0, JobColumns::Delivery, QStringLiteral("30/4/2026"));
    QVERIFY(reg.save().ok);
    QCOMPARE(stored(fixture, QStringLiteral("s1"), 1), QStringLiteral("كتيب"));
}

// Two workstations change different cells of one job, and both changes must survive: this one
// writes the cells typed here and leaves the rest of the stored row alone.
void tst_JobRegister::modifyWritesOnlyChangedCells()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({7, QStringLiteral("تقويم"), QStringLiteral("المصرف"), QDate(2026, 3, 1)}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    // Asking for the text makes the sheet read the row now. Left out, the row might be read after
    // the UPDATE below, and the grid would hold no outdated values to test with.
    QCOMPARE(reg.sheet().text(0, JobColumns::Owner), QStringLiteral("المصرف")); // the grid shows it

    // Another workstation changes the owner and the quantity after this one showed the job.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE FLOW SET s2 = 'البلدية', n3 = 900 WHERE n2 = 7")));

    reg.sheet().setText(0, JobColumns::Title, QStringLiteral("تقويم 2027"));
    reg.sheet().setText(0, JobColumns::Printing, QStringLiteral("2/3/2026"));
    const JobRegister::Result result = reg.modify(0);
    QVERIFY2(result.ok, qPrintable(result.message));

    QCOMPARE(stored(fixture, QStringLiteral("s1"), 7), QStringLiteral("تقويم 2027"));
    QCOMPARE(stored(fixture, QStringLiteral("b1"), 7), QStringLiteral("1"));
    QCOMPARE(stored(fixture, QStringLiteral("s2"), 7), QStringLiteral("البلدية"));
    QCOMPARE(stored(fixture, QStringLiteral("n3"), 7), QStringLiteral("900"));
    QCOMPARE(stored(fixture, QStringLiteral("substr(d6, 1, 10)"), 7), QStringLiteral("2026-03-01"));
    // The row now shows the stored job, the other workstation's values included.
    QCOMPARE(reg.sheet().text(0, JobColumns::Owner), QStringLiteral("البلدية"));
    QCOMPARE(reg.sheet().text(0, JobColumns::Quantity), QStringLiteral("900"));
    // The texts just stored become the new basis for comparison, so the row no longer counts as
    // changed.
    QVERIFY(!reg.sheet().isChanged(0));
}

// Here both workstations change the same cell, the title. The stored title no longer matches the
// one the grid showed, so modify must refuse instead of overwriting it.
void tst_JobRegister::modifyKeepsAnotherWorkstationsChange()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({7, QStringLiteral("تقويم")}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    QCOMPARE(reg.sheet().text(0, JobColumns::Title), QStringLiteral("تقويم")); // the grid shows it

    QVERIFY(fixture.exec(QStringLiteral("UPDATE FLOW SET s1 = 'روزنامة' WHERE n2 = 7")));
    reg.sheet().setText(0, JobColumns::Title, QStringLiteral("تقويم جديد"));
    // The quantity has no conflict, yet it is not stored either: n3 stays 0, so one conflicting
    // cell holds back the whole row.
    reg.sheet().setText(0, JobColumns::Quantity, QStringLiteral("10"));
    const JobRegister::Result result = reg.modify(0);
    QVERIFY(!result.ok);
    QCOMPARE(result.message, JobStore::changedMeanwhileMessage());
    QCOMPARE(stored(fixture, QStringLiteral("s1"), 7), QStringLiteral("روزنامة"));
    QCOMPARE(stored(fixture, QStringLiteral("n3"), 7), QStringLiteral("0"));
    // What was typed stays in the grid.
    QCOMPARE(reg.sheet().text(0, JobColumns::Title), QStringLiteral("تقويم جديد"));
}

// An emptied delivery cell does not erase the stored date: it is skipped, the other change is
// accepted, and the grid shows 15/4/2026 again afterwards.
void tst_JobRegister::modifyEmptiedDeliveryKeepsTheDate()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({3, QStringLiteral("ملصق"), {}, QDate(2026, 4, 15)}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    reg.sheet().setText(0, JobColumns::Delivery, QString());
    reg.sheet().setText(0, JobColumns::Owner, QStringLiteral("المدرسة"));
    QVERIFY(reg.modify(0).ok);
    QCOMPARE(stored(fixture, QStringLiteral("substr(d6, 1, 10)"), 3), QStringLiteral("2026-04-15"));
    QCOMPARE(reg.sheet().text(0, JobColumns::Delivery), QStringLiteral("15/4/2026"));
}

void tst_JobRegister::modifyJobDeletedElsewhere_data()
{
    QTest::addColumn<bool>("shownFirst");
    QTest::newRow("deleted after the grid showed it") << true;
    QTest::newRow("deleted before the grid read its row") << false;
}

// Either way modify must report the missing job, whether the row was read and edited first or is
// still unread and shows blanks.
void tst_JobRegister::modifyJobDeletedElsewhere()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({3, QStringLiteral("ملصق")}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    QFETCH(bool, shownFirst);
    if (shownFirst) {
        QCOMPARE(reg.sheet().text(0, JobColumns::Title), QStringLiteral("ملصق"));
        reg.sheet().setText(0, JobColumns::Owner, QStringLiteral("المدرسة"));
    }
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM FLOW WHERE n2 = 3")));
    // Deleted before the grid read its row, the row shows nothing.
    QCOMPARE(reg.sheet().text(0, JobColumns::Title), shownFirst ? QStringLiteral("ملصق") : QString());
    const JobRegister::Result result = reg.modify(0);
    QVERIFY(!result.ok);
    QCOMPARE(result.message, JobStore::missingJobMessage());
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(*) FROM FLOW")).toInt(), 1);
}

// Removal must go by the job's own key, not its number: row 1 is the second of two jobs numbered
// 5, and deleting by number would take the first as well.
void tst_JobRegister::deleteRemovesOnlyThatJob()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Two jobs that an older program stored under one number, and a third.
    QVERIFY(fixture.addJob({5, QStringLiteral("الأول")}) > 0);
    QVERIFY(fixture.addJob({5, QStringLiteral("الثاني")}) > 0);
    QVERIFY(fixture.addJob({6, QStringLiteral("الثالث")}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    QCOMPARE(reg.sheet().text(1, JobColumns::Title), QStringLiteral("الثاني"));

    const JobRegister::Result result = reg.remove(1);
    QVERIFY(result.ok);
    QCOMPARE(result.message, QStringLiteral("تم الحذف"));
    // group_concat joins rows in the order it gets them, so the inner query sorts by sn first.
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(s1, ',') FROM (SELECT s1 FROM FLOW WHERE sn > 1 ORDER BY sn)")).toString(),
             QStringLiteral("الأول,الثالث"));
    QCOMPARE(reg.sheet().rowCount(), 2);
    QCOMPARE(reg.sheet().text(1, JobColumns::Title), QStringLiteral("الثالث"));
}

// The job shown and the new one share number 5 but are different jobs. Deleting by number would
// remove the other workstation's new job, so remove must say the job is missing and leave both
// stored jobs, 5 and 6.
void tst_JobRegister::deleteJobDeletedElsewhere()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({5, QStringLiteral("الأول")}) > 0);
    QVERIFY(fixture.addJob({6, QStringLiteral("الثاني")}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    QCOMPARE(reg.sheet().text(0, JobColumns::Title), QStringLiteral("الأول")); // the grid shows it
    // Another workstation deleted job 5 and saved a new job that got the same number.
    QVERIFY(fixture.exec(QStringLiteral("DELETE FROM FLOW WHERE n2 = 5")));
    QVERIFY(fixture.addJob({5, QStringLiteral("جديد")}) > 0);

    const JobRegister::Result result = reg.remove(rowOf(reg.sheet(), 5));
    QVERIFY(!result.ok);
    QCOMPARE(result.message, JobStore::missingJobMessage());
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(*) FROM FLOW WHERE sn > 1")).toInt(), 2);
}

void tst_JobRegister::largeRegisterReadByPages()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Numbers 1..450 stored in reverse, so key order and number order differ.
    QVERIFY(fixture.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 450 UNION ALL SELECT n - 1 FROM k WHERE n > 1) "
                                        "INSERT INTO FLOW (n2, s1) SELECT n, 'job ' || n FROM k")));
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    const JobSheet &sheet = reg.sheet();
    QCOMPARE(sheet.rowCount(), 450);
    // Rows are asked for out of order, the last one first. Sorted by number, row r shows job r + 1
    // whatever the storage order.
    for (const int row : {449, 0, 200, 199, 401})
        QCOMPARE(sheet.text(row, JobColumns::Title), QStringLiteral("job %1").arg(row + 1));

    // Removing a row moves the later ones up, read or not.
    QVERIFY(reg.remove(5).ok);
    QCOMPARE(sheet.rowCount(), 449);
    // Row 5 held job 6. From there on row r shows job r + 2: row 198 gives job 200 and row 448
    // gives job 450.
    QCOMPARE(sheet.text(5, JobColumns::Title), QStringLiteral("job 7"));
    QCOMPARE(sheet.text(198, JobColumns::Title), QStringLiteral("job 200"));
    QCOMPARE(sheet.text(199, JobColumns::Title), QStringLiteral("job 201"));
    QCOMPARE(sheet.text(448, JobColumns::Title), QStringLiteral("job 450"));
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(*) FROM FLOW WHERE n2 = 6")).toInt(), 0);
}

// The window's reading: the first page's keys at once, the others after it; what was read and
// typed on the first page stays, also when another workstation changed the first rows between
// the two readings.
void tst_JobRegister::firstPageThenTheRest_data()
{
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::newRow("nothing changed meanwhile") << false;
    QTest::newRow("a job with a lower number added meanwhile") << true;
}

// Jobs 2 to 450 are stored, 449 in all, and number 1 is left free so that a job added later sorts
// in front of the page already shown.
void tst_JobRegister::firstPageThenTheRest()
{
    QFETCH(bool, changedMeanwhile);
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 2 UNION ALL SELECT n + 1 FROM k WHERE n < 450) "
                                        "INSERT INTO FLOW (n2, s1) SELECT n, 'job ' || n FROM k")));
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open(JobRegister::Reading::FirstPage).ok);
    JobSheet &sheet = reg.sheet();
    QCOMPARE(sheet.rowCount(), JobSheet::PageRows);
    QVERIFY(reg.hasRestToRead());
    QCOMPARE(sheet.text(3, JobColumns::Title), QStringLiteral("job 5"));
    sheet.setText(3, JobColumns::Title, QStringLiteral("typed"));
    if (changedMeanwhile)
        QVERIFY(fixture.addJob({1, QStringLiteral("job 1")}) > 0);

    // Reading the rest and showing it are two steps. appends tells whether the remaining rows can
    // simply follow the first page; a job inserted in front makes that false. It is checked before
    // the move, after which rest must not be relied on.
    JobRegister::Rest rest = reg.readRest();
    QVERIFY2(rest.result.ok, qPrintable(rest.result.message));
    QCOMPARE(rest.appends, !changedMeanwhile);
    reg.showRest(std::move(rest));
    QVERIFY(!reg.hasRestToRead());
    // With job 1 in front, each earlier row moves down by one. The typed text follows its job from
    // row 3 to row 4, and job 450 goes from row 448 to 449.
    const int shift = changedMeanwhile ? 1 : 0;
    QCOMPARE(sheet.rowCount(), 449 + shift);
    QCOMPARE(sheet.text(3 + shift, JobColumns::Title), QStringLiteral("typed"));
    QVERIFY(sheet.isChanged(3 + shift));
    QCOMPARE(sheet.text(448 + shift, JobColumns::Title), QStringLiteral("job 450"));
    QCOMPARE(sheet.text(0, JobColumns::Title), changedMeanwhile ? QStringLiteral("job 1") : QStringLiteral("job 2"));

    // A register of one page is whole at once.
    QVERIFY(reg.search(JobCriteria{QStringLiteral("2"), QStringLiteral("9")}, JobRegister::Reading::FirstPage).ok);
    QCOMPARE(sheet.rowCount(), 8);
    QVERIFY(!reg.hasRestToRead());
}

// Texts typed on rows other than the one stored, and a new job not saved, are named in the
// question asked before Search or closing drops them.
void tst_JobRegister::unsavedTextsAreNamed()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    for (int n = 1; n <= 6; ++n)
        QVERIFY(fixture.addJob({n, QStringLiteral("job %1").arg(n)}) > 0);
    JobRegister reg(fixture.dataDir(), QStringLiteral("MASTER"));
    QVERIFY(reg.open().ok);
    JobSheet &sheet = reg.sheet();
    QCOMPARE(reg.unsavedQuestion(), QString());
    sheet.setText(1, JobColumns::Title, QStringLiteral("changed"));
    sheet.setText(4, JobColumns::Owner, QStringLiteral("changed"));
    QCOMPARE(sheet.changedRows(), (QList<int>{1, 4}));
    QVERIFY(sheet.isCellChanged(4, JobColumns::Owner));
    QVERIFY(!sheet.isCellChanged(4, JobColumns::Title));
    // Rows 1 and 4, counted from 0, are named to the user as 2 and 5; the leading 2 is how many
    // there are.
    QVERIFY(reg.unsavedQuestion().contains(QStringLiteral("2 من الصفوف (2، 5)")));
    // Typing back what was shown is no change.
    sheet.setText(1, JobColumns::Title, QStringLiteral("job 2"));
    // Storing row 4 clears its change, and row 1 is back to its shown text, so nothing is left to
    // ask about.
    QVERIFY(reg.modify(4).ok);
    QCOMPARE(reg.unsavedQuestion(), QString());

    QVERIFY(reg.addNew().ok);
    // The new row's proposed number and defaults are not the user's typing.
    QCOMPARE(reg.unsavedQuestion(), QString());
    sheet.setText(sheet.rowCount() - 1, JobColumns::Title, QStringLiteral("new"));
    QVERIFY(reg.unsavedQuestion().contains(QStringLiteral("عمل جديد لم يحفظ")));
}

QTEST_GUILESS_MAIN(tst_JobRegister)
#include "tst_jobregister.moc"
