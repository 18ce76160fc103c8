/*
 * Checks SchemaMigrations with small step lists written here. A test calls migrate(), then reads
 * the outcome back from the file with version() and rows() instead of relying on what migrate()
 * returned. init() names the file after the running test function, so a test starts at version 0
 * although the folder is shared.
 */
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "DbFixture.h"
#include "SchemaMigrations.h"

using namespace DbFixture;

// Ordered steps on a plain database file: each runs once, all of a run or none.
class tst_SchemaMigrations final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void stepsRunOnceInOrder();
    void failingStepLeavesFileAsItWas();
    void newerFileRefused();

private:
    int rows(const QString &table);
    bool migrate(const SchemaMigrations::Steps &steps, QString *error = nullptr);
    int version();

    QTemporaryDir m_dir;
    QString m_path;
};

namespace {

// An inner list is one step, and its place in the outer list gives the version it leads to. The
// second step also inserts into a, so the steps work in this order only.
const SchemaMigrations::Steps twoSteps{
    {QStringLiteral("CREATE TABLE a (x INTEGER)"), QStringLiteral("INSERT INTO a VALUES (1)")},
    {QStringLiteral("CREATE TABLE b (y TEXT)"), QStringLiteral("INSERT INTO a VALUES (2)")},
};

} // namespace

void tst_SchemaMigrations::init()
{
    m_path = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1String(".db"));
}

int tst_SchemaMigrations::rows(const QString &table)
{
    const QVariant count = scalar(m_path, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    // An empty table gives 0, so the two cases stay apart.
    return count.isValid() ? count.toInt() : -1; // -1: no such table
}

int tst_SchemaMigrations::version()
{
    return withRawConnection(m_path, [](QSqlDatabase &db) { return SchemaMigrations::version(db); });
}

bool tst_SchemaMigrations::migrate(const SchemaMigrations::Steps &steps, QString *error)
{
    return withRawConnection(m_path, [&](QSqlDatabase &db) { return SchemaMigrations::migrate(db, steps, error); });
}

void tst_SchemaMigrations::stepsRunOnceInOrder()
{
    QCOMPARE(version(), 0);
    QString error;
    QVERIFY2(migrate(twoSteps, &error), qPrintable(error));
    QCOMPARE(version(), 2);
    QCOMPARE(rows(QStringLiteral("a")), 2);
    QCOMPARE(rows(QStringLiteral("b")), 0);

    // Again: nothing runs twice.
    QVERIFY(migrate(twoSteps));
    // Running the first step again would already fail at CREATE TABLE a.
    QCOMPARE(rows(QStringLiteral("a")), 2);

    // A later release appends a step: only that one runs.
    SchemaMigrations::Steps threeSteps = twoSteps;
    threeSteps.append({QStringLiteral("INSERT INTO b VALUES ('three')")});
    QVERIFY(migrate(threeSteps));
    QCOMPARE(version(), 3);
    QCOMPARE(rows(QStringLiteral("a")), 2);
    QCOMPARE(rows(QStringLiteral("b")), 1);
    // After three runs and three steps the version table still holds a single row.
    QCOMPARE(rows(QStringLiteral("marqelo_schema")), 1);
}

void tst_SchemaMigrations::failingStepLeavesFileAsItWas()
{
    SchemaMigrations::Steps steps = twoSteps;
    // The step's first statement succeeds and its second fails, so table c and both earlier steps
    // have to be undone together.
    steps.append({QStringLiteral("CREATE TABLE c (z INTEGER)"), QStringLiteral("INSERT INTO missing VALUES (1)")});
    QString error;
    QVERIFY(!migrate(steps, &error));
    QVERIFY2(error.contains(QStringLiteral("إصدار المخطط 3")) && error.contains(QLatin1String("missing")),
             qPrintable(error));
    QCOMPARE(version(), 0);
    QCOMPARE(rows(QStringLiteral("a")), -1);
    QCOMPARE(rows(QStringLiteral("c")), -1);

    // Fixed in the next build, the same file migrates.
    steps.last().last() = QStringLiteral("INSERT INTO c VALUES (1)");
    // This run starts from the first step again, so a leftover table a, b or c would make its
    // CREATE TABLE fail.
    QVERIFY2(migrate(steps, &error), qPrintable(error));
    QCOMPARE(version(), 3);
    QCOMPARE(rows(QStringLiteral("c")), 1);
}

void tst_SchemaMigrations::newerFileRefused()
{
    SchemaMigrations::Steps threeSteps = twoSteps;
    threeSteps.append({QStringLiteral("CREATE TABLE c (z INTEGER)")});
    QVERIFY(migrate(threeSteps));
    // The file is at version 3 and the refused list ends at 2. Comparing the bytes also catches a
    // write that leaves the version alone.
    const QByteArray before = contents(m_path);

    QString error;
    QVERIFY(!migrate(twoSteps, &error));
    QVERIFY2(error.contains(QStringLiteral("إصدار أحدث")), qPrintable(error));
    QCOMPARE(version(), 3);
    QCOMPARE(contents(m_path), before);
}

QTEST_GUILESS_MAIN(tst_SchemaMigrations)
#include "tst_SchemaMigrations.moc"
