/*
 * Checks JobSearch::compose() against a real store: the fixture is filled once with eight jobs,
 * then each row of criteria is composed into a query, loaded through JobStore and compared with
 * the expected job numbers. The rows make sense only beside the register in initTestCase(), so
 * changing one job there can shift expectations all through finds_data(). Two smaller tests call
 * JobSearch directly and need no jobs: one for a number that cannot be read, one for the value
 * behind a choice text.
 */
#include <QtTest>

#include "JobSearch.h"
#include "JobStore.h"
#include "WorkflowFixture.h"

// Lets the test table hold JobCriteria values, since addColumn() and QFETCH look the type up in
// Qt's meta-type system.
Q_DECLARE_METATYPE(JobCriteria)

// Searches run on a small register whose jobs each differ in what the criteria look at.
class tst_JobSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void finds_data();
    void finds();
    void unreadableNumber();
    void choiceValue_data();
    void choiceValue();

private:
    WorkflowFixture m_fixture;
};

void tst_JobSearch::initTestCase()
{
    // A failure in initTestCase() makes QtTest skip the other tests, so none of them runs on a
    // half-filled register.
    QVERIFY2(m_fixture.isValid(), qPrintable(m_fixture.error()));
    using Job = WorkflowFixture::Job;
    // The three flags are printing, binding and warehouse entered, in that order. They do not have
    // to build up: job 5 has only the warehouse and job 6 only binding, which tells the stage
    // filters apart. Job 6 also has no owner and no date.
    const QList<Job> jobs = {
        {1, QStringLiteral("دفتر"), QStringLiteral("وزارة التربية"), QDate(2026, 1, 1), false, false, false},
        {2, QStringLiteral("كتاب"), QStringLiteral("البلدية"), QDate(2026, 1, 31), true, false, false},
        {3, QStringLiteral("كتاب 50%"), QStringLiteral("O'Hara"), QDate(2026, 2, 1), true, true, false},
        {4, QStringLiteral("مجلة"), QStringLiteral("البلدية"), QDate(2026, 2, 28), true, true, true},
        {5, QStringLiteral("كتاب_ب"), QStringLiteral("وزارة"), QDate(2026, 3, 1), false, false, true},
        {6, QStringLiteral("نشرة"), QString(), QDate(), false, true, false},
        {7, QStringLiteral("بطاقة"), QStringLiteral("المصرف"), QDate(2025, 12, 31), false, false, false},
        {8, QStringLiteral("ملصق"), QStringLiteral("المصرف"), QDate(2026, 1, 30), true, false, false},
    };
    for (const Job &job : jobs)
        QVERIFY(m_fixture.addJob(job) > 0);
}

void tst_JobSearch::finds_data()
{
    QTest::addColumn<JobCriteria>("criteria");
    QTest::addColumn<QList<int>>("numbers");

    JobCriteria all;
    QTest::newRow("everything") << all << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};

    // c carries its settings from row to row until it is reset from all; the stage rows below
    // still have completion 2 from here.
    JobCriteria c = all;
    c.completion = 2;
    QTest::newRow("completed, all stages: warehouse entered") << c << QList<int>{4, 5};
    c.stage = 2;
    QTest::newRow("completed, agency: printing entered") << c << QList<int>{2, 3, 4, 8};
    c.stage = 3;
    QTest::newRow("completed, printing: binding entered") << c << QList<int>{3, 4, 6};
    c.stage = 4;
    QTest::newRow("completed, binding-warehouse") << c << QList<int>{4, 5};

    c = all;
    // With all stages, 3 is not the opposite of 2: jobs 2, 3, 6 and 8 have begun but not reached
    // the warehouse, so they are in neither result. With one stage chosen the two do split the
    // register, as {2, 3, 4, 8} and {1, 5, 6, 7} for stage 2.
    c.completion = 3;
    QTest::newRow("not completed, all stages: no stage entered") << c << QList<int>{1, 7};
    c.stage = 2;
    QTest::newRow("not completed, agency") << c << QList<int>{1, 5, 6, 7};
    c.stage = 4;
    QTest::newRow("not completed, binding-warehouse") << c << QList<int>{1, 2, 3, 6, 7, 8};

    c = all;
    c.fromNumber = QStringLiteral("5");
    c.toNumber = QStringLiteral("7");
    QTest::newRow("numbers 5 to 7, both ends included") << c << QList<int>{5, 6, 7};
    c.toNumber.clear();
    QTest::newRow("only the lower end: ignored") << c << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};
    c.fromNumber.clear();
    c.toNumber = QStringLiteral("2");
    QTest::newRow("only the upper end: ignored") << c << QList<int>{1, 2, 3, 4, 5, 6, 7, 8};

    c = all;
    c.title = QStringLiteral("كتاب");
    QTest::newRow("title contains") << c << QList<int>{2, 3, 5};
    c.title = QStringLiteral("50%");
    QTest::newRow("title with a percent sign taken literally") << c << QList<int>{3};
    // As a wildcard the underscore would also match the space in job 3's title, giving 3 and 5.
    c.title = QStringLiteral("كتاب_");
    QTest::newRow("title with an underscore taken literally") << c << QList<int>{5};
    c = all;
    c.owner = QStringLiteral("O'Hara");
    QTest::newRow("owner with a quote") << c << QList<int>{3};
    // Jobs 2 and 4 share this owner; job 4 has entered the warehouse, so the two conditions
    // together leave only job 2.
    c.owner = QStringLiteral("البلدية");
    c.completion = 3;
    c.stage = 4;
    QTest::newRow("owner and not completed") << c << QList<int>{2};

    c = all;
    // Job 6 has no date and appears in none of the date rows.
    c.useDates = true;
    c.fromDate = QDate(2026, 1, 1);
    c.toDate = QDate(2026, 1, 31);
    QTest::newRow("January: first and last day, not 1 February") << c << QList<int>{1, 2, 8};
    c.fromDate = QDate(2026, 2, 1);
    c.toDate = QDate(2026, 2, 28);
    QTest::newRow("February ends on the 28th") << c << QList<int>{3, 4};
    c.fromDate = QDate(2025, 12, 31);
    c.toDate = QDate(2025, 12, 31);
    QTest::newRow("one day across a year end") << c << QList<int>{7};
    // A reversed range finds nothing and is not swapped: from 1 January to 2 March would have
    // found 1, 2, 3, 4, 5 and 8.
    c.fromDate = QDate(2026, 3, 2);
    c.toDate = QDate(2026, 1, 1);
    QTest::newRow("from after to") << c << QList<int>{};
}

void tst_JobSearch::finds()
{
    QFETCH(JobCriteria, criteria);
    QFETCH(QList<int>, numbers);

    QList<FlowJob> jobs;
    QString error;
    QVERIFY2(JobStore(m_fixture.dataDir()).load(JobSearch::compose(criteria), &jobs, &error), qPrintable(error));
    QList<int> found;
    for (const FlowJob &job : jobs)
        found.append(job.n2);
    // Comparing lists also compares order, so the jobs must come back by ascending number.
    QCOMPARE(found, numbers);
}

void tst_JobSearch::unreadableNumber()
{
    JobCriteria criteria;
    criteria.fromNumber = QStringLiteral("خمسة");
    // The upper end is readable, so the error can only come from the lower one; the message must
    // contain its label.
    criteria.toNumber = QStringLiteral("7");
    const JobQuery query = JobSearch::compose(criteria);
    QVERIFY(query.where.isEmpty());
    QVERIFY2(query.error.contains(QStringLiteral("من")), qPrintable(query.error));
}

void tst_JobSearch::choiceValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("all") << QStringLiteral("1-الكل") << 1;
    QTest::newRow("not completed") << QStringLiteral("3-غير المنجزة") << 3;
    QTest::newRow("binding-warehouse") << QStringLiteral("4-التجليد-المستودع") << 4;
    // A text without a leading number falls back to 1, the same value as the "all" choice.
    QTest::newRow("no number") << QStringLiteral("الكل") << 1;
}

void tst_JobSearch::choiceValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(JobSearch::choiceValue(text), value);
}

QTEST_GUILESS_MAIN(tst_JobSearch)
#include "tst_jobsearch.moc"
