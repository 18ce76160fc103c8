/*
 * Starts several job_adder processes on one fixture database, waits for them all, then checks by
 * SQL that the stored job numbers have neither duplicates nor gaps.
 */
#include <QProcess>
#include <QtTest>

#include <memory>
#include <vector>

#include "WorkflowFixture.h"

// Workstations saving new jobs at the same time on one database folder: real processes, each
// pressing New and Save in a loop, so New proposals collide all the time.
class tst_JobNumbers : public QObject
{
    Q_OBJECT

private slots:
    void concurrentSavesGetDistinctNumbers();
};

void tst_JobNumbers::concurrentSavesGetDistinctNumbers()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    constexpr int processes = 2;
    constexpr int perProcess = 40;

    // QProcess can be neither copied nor moved, hence the pointers. Being declared after the
    // fixture, they are destroyed first, which kills an adder still running if a check fails
    // early.
    std::vector<std::unique_ptr<QProcess>> adders;
    for (int p = 0; p < processes; ++p) {
        adders.push_back(std::make_unique<QProcess>());
        adders.back()->start(QCoreApplication::applicationDirPath() + QLatin1String("/job_adder"),
                             {fixture.dataDir(), QString::number(perProcess), QStringLiteral("p%1-").arg(p)});
    }
    for (const auto &adder : adders) {
        QVERIFY(adder->waitForFinished(240000));
        QVERIFY2(adder->exitStatus() == QProcess::NormalExit && adder->exitCode() == 0,
                 adder->readAllStandardError().constData());
    }

    constexpr int total = processes * perProcess;
    // Together the first four checks allow only the numbers 1 to 80: 80 rows, 80 distinct values,
    // smallest 1, largest 80.
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(*) FROM FLOW WHERE sn > 1")).toInt(), total);
    QCOMPARE(fixture.value(QStringLiteral("SELECT COUNT(DISTINCT n2) FROM FLOW WHERE sn > 1")).toInt(), total);
    QCOMPARE(fixture.value(QStringLiteral("SELECT MIN(n2) FROM FLOW WHERE sn > 1")).toInt(), 1);
    QCOMPARE(fixture.value(QStringLiteral("SELECT MAX(n2) FROM FLOW WHERE sn > 1")).toInt(), total);
    // The row with sn 1 holds the counter, which must end at the highest number given out.
    QCOMPARE(fixture.value(QStringLiteral("SELECT n9 FROM FLOW WHERE sn = 1")).toInt(), total);
}

QTEST_GUILESS_MAIN(tst_JobNumbers)
#include "tst_jobnumbers.moc"
