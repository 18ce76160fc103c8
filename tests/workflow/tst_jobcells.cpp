/*
 * Checks the rules for one job's cells with plain values and no database: which mark a job gets on
 * a given day, which text a date cell shows, and what typed text turns into. Each test slot runs
 * once per row of the slot with the same name plus _data, and fetches that row's columns by name,
 * so the types in addColumn and QFETCH must match. No state passes from one row to the next.
 */
#include <QtTest>

#include "JobCells.h"
#include "JobColumns.h"

// Registers Mark with the meta-type system, through which table columns and QFETCH carry values.
// The macro specialises a global template, so it stands outside the class.
Q_DECLARE_METATYPE(JobCells::Mark)

class tst_JobCells : public QObject
{
    Q_OBJECT

private slots:
    void mark_data();
    void mark();
    void shownText_data();
    void shownText();
    void readCell_data();
    void readCell();
};

// The rows fit a limit two calendar months after delivery, with the limit day itself still
// unmarked: 30 May gives 30 July as the last quiet day and 31 July as the first overdue one.
void tst_JobCells::mark_data()
{
    QTest::addColumn<QDate>("delivery");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<JobCells::Mark>("expected");

    using M = JobCells::Mark;
    QTest::newRow("due 30 May, on 30 July") << QDate(2026, 5, 30) << false << QDate(2026, 7, 30) << M::None;
    QTest::newRow("due 30 May, from 31 July") << QDate(2026, 5, 30) << false << QDate(2026, 7, 31) << M::Overdue;
    QTest::newRow("due 31 May, on 31 July") << QDate(2026, 5, 31) << false << QDate(2026, 7, 31) << M::None;
    QTest::newRow("due 31 May, from 1 August") << QDate(2026, 5, 31) << false << QDate(2026, 8, 1) << M::Overdue;
    QTest::newRow("due in December, overdue in February") << QDate(2025, 12, 10) << false << QDate(2026, 2, 11) << M::Overdue;
    QTest::newRow("due in December, not yet in February") << QDate(2025, 12, 10) << false << QDate(2026, 2, 10) << M::None;
    // February has no day 31, so the limit falls back to the month's last day, 28 February 2026,
    // and 1 March is the first overdue day.
    QTest::newRow("due 31 December, from 1 March") << QDate(2025, 12, 31) << false << QDate(2026, 3, 1) << M::Overdue;
    QTest::newRow("due 31 December, not on 28 February") << QDate(2025, 12, 31) << false << QDate(2026, 2, 28) << M::None;
    QTest::newRow("due next year in March, not in August") << QDate(2027, 3, 1) << false << QDate(2026, 8, 1) << M::None;
    QTest::newRow("completed and long overdue") << QDate(2020, 1, 1) << true << QDate(2026, 8, 1) << M::Done;
    QTest::newRow("completed, due later") << QDate(2027, 1, 1) << true << QDate(2026, 8, 1) << M::Done;
    // A missing date outranks the done flag: this row is None, while the completed jobs with a
    // date are Done, overdue or not.
    QTest::newRow("no delivery date, completed") << QDate() << true << QDate(2026, 8, 1) << M::None;
    QTest::newRow("no delivery date") << QDate() << false << QDate(2026, 8, 1) << M::None;
}

// Passing today in keeps the result independent of the clock. The delivery date goes in through d6
// and completion through b3; the other fields keep their defaults.
void tst_JobCells::mark()
{
    QFETCH(QDate, delivery);
    QFETCH(bool, done);
    QFETCH(QDate, today);
    QFETCH(JobCells::Mark, expected);
    FlowJob job;
    job.d6 = delivery;
    job.b3 = done;
    QCOMPARE(JobCells::mark(job, today), expected);
}

// Days and months are shown without leading zeros. The stage columns leave dates before 2000
// blank, so 31/12/1999 and 1/1/2000 test both sides of the bound.
void tst_JobCells::shownText_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");

    QTest::newRow("delivery date") << int(JobColumns::Delivery) << QDate(2026, 1, 31) << QStringLiteral("31/1/2026");
    QTest::newRow("no delivery date") << int(JobColumns::Delivery) << QDate() << QString();
    QTest::newRow("printing date") << int(JobColumns::Printing) << QDate(2026, 6, 5) << QStringLiteral("5/6/2026");
    QTest::newRow("cleared printing stage") << int(JobColumns::Printing) << QDate(1999, 1, 1) << QString();
    QTest::newRow("binding date in 1999") << int(JobColumns::Binding) << QDate(1999, 12, 31) << QString();
    QTest::newRow("warehouse date of 2000") << int(JobColumns::Warehouse) << QDate(2000, 1, 1) << QStringLiteral("1/1/2000");
}

void tst_JobCells::shownText()
{
    QFETCH(int, column);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    FlowJob job;
    job.d6 = job.d7 = job.d8 = job.d9 = date;
    QCOMPARE(JobCells::text(job, column), expected);
}

// A plain cell yields one value; a stage column yields its date and then whether the stage was
// entered. Refused text yields no values at all.
void tst_JobCells::readCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("expected"); // values of the fields, in order
    QTest::addColumn<bool>("refused");

    const QVariantList none;
    QTest::newRow("quantity") << int(JobColumns::Quantity) << QStringLiteral("250") << QVariantList{250} << false;
    QTest::newRow("empty quantity is 0") << int(JobColumns::Quantity) << QString() << QVariantList{0} << false;
    QTest::newRow("leading digits") << int(JobColumns::Quantity) << QStringLiteral("12 نسخة") << QVariantList{12} << false;
    QTest::newRow("Arabic-Indic digits") << int(JobColumns::Transfer) << QStringLiteral("٤٥") << QVariantList{45} << false;
    QTest::newRow("words in a number cell") << int(JobColumns::Quantity) << QStringLiteral("كثير") << none << true;
    QTest::newRow("number too large") << int(JobColumns::Receipt) << QStringLiteral("99999999999") << none << true;
    QTest::newRow("text kept as typed") << int(JobColumns::Title) << QStringLiteral(" كتاب 'الصف' ") << QVariantList{QStringLiteral(" كتاب 'الصف' ")} << false;
    QTest::newRow("delivery date") << int(JobColumns::Delivery) << QStringLiteral("31/1/2026") << QVariantList{QDate(2026, 1, 31)} << false;
    QTest::newRow("empty delivery date") << int(JobColumns::Delivery) << QString() << QVariantList{QDate()} << false;
    QTest::newRow("delivery date 31 February") << int(JobColumns::Delivery) << QStringLiteral("31/2/2026") << none << true;
    // Too short a date counts as clearing the stage: 1 January 1999 with false, which the stage
    // columns then show as blank. Text such as "later on" is an error instead.
    QTest::newRow("short printing date clears the stage") << int(JobColumns::Printing) << QStringLiteral("5/6")
                                                          << QVariantList{QDate(1999, 1, 1), false} << false;
    QTest::newRow("empty binding date clears the stage") << int(JobColumns::Binding) << QString()
                                                         << QVariantList{QDate(1999, 1, 1), false} << false;
    QTest::newRow("warehouse date enters the stage") << int(JobColumns::Warehouse) << QStringLiteral("5/6/2026")
                                                     << QVariantList{QDate(2026, 6, 5), true} << false;
    QTest::newRow("unreadable stage date") << int(JobColumns::Printing) << QStringLiteral("later on") << none << true;
    // Two-digit years are placed in a century: 98 becomes 1998 and 26, in the next row, 2026. A
    // delivery date may lie before 2000, a stage date may not.
    QTest::newRow("delivery date with a two-digit year of the last century")
        << int(JobColumns::Delivery) << QStringLiteral("5/3/98") << QVariantList{QDate(1998, 3, 5)} << false;
    QTest::newRow("stage date with a two-digit year") << int(JobColumns::Binding) << QStringLiteral("5/3/26")
                                                      << QVariantList{QDate(2026, 3, 5), true} << false;
    // It would store the stage as entered and show no date.
    QTest::newRow("stage date before 2000") << int(JobColumns::Printing) << QStringLiteral("5/3/98") << none << true;
}

void tst_JobCells::readCell()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QVariantList, expected);
    QFETCH(bool, refused);

    const JobCells::CellRead read = JobCells::read(column, text);
    QCOMPARE(!read.error.isEmpty(), refused);
    if (refused) {
        // The message names the column the user has to correct.
        QVERIFY2(read.error.contains(JobColumns::info(column).header), qPrintable(read.error));
        QVERIFY(read.values.isEmpty());
        return;
    }
    QVariantList values;
    for (const JobCells::FieldValue &field : read.values)
        values.append(field.value);
    QCOMPARE(values, expected);
}

// Runs the slots under QCoreApplication, so no display is needed. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_JobCells)
#include "tst_jobcells.moc"
