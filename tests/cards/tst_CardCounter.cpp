/*
 * Checks how card numbers are handed out from n9 of the FILESERVER row with sn 1, and what is left
 * behind when that fails. Each test builds its own database in a temporary folder, calls
 * CardCounter on it, and uses a second connection to read or alter the same row independently. The
 * failure cases run as table rows: one setup breaks or locks the database, a shared check expects
 * the refusal, and where the cause can be undone a further call shows which number comes next.
 */
#include "CardCounter.h"
#include "Database.h"
#include "FoldSqlFunction.h"
#include "ServerCluster.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// Runs sql on a connection of its own, as another workstation would; fn gets the open query.
template <class Fn>
void withOtherConnection(const QString &dataDir, Fn fn)
{
    // The name is fixed, so calls must not nest; removing the connection at the end lets the next
    // call use it again.
    const QString name = QStringLiteral("other");
    {
        // With the folding function on SQLite: Arch.db's triggers call it, as on every workstation.
        QSqlDatabase db = ServerCluster::otherConnection(dataDir, DbFile::Arch, name);
        QVERIFY(db.isOpen());
        QSqlQuery query(db);
        fn(query);
    }
    // Qt wants no QSqlDatabase or QSqlQuery object still using a connection when it is removed,
    // hence the inner block that ends before this.
    QSqlDatabase::removeDatabase(name);
}

int storedCounter(const QString &dataDir)
{
    // Stays -1 when the query fails or the row is gone, which no test expects as a counter.
    int value = -1;
    withOtherConnection(dataDir, [&](QSqlQuery &query) {
        if (query.exec(QStringLiteral("SELECT n9 FROM FILESERVER WHERE sn = 1")) && query.next())
            value = query.value(0).toInt();
    });
    return value;
}

} // namespace

class tst_CardCounter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void nextAndProposed();
    void failures_data();
    void failures();
};

void tst_CardCounter::initTestCase()
{
    if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    // The locked case holds the write lock in the same thread that then calls next(), so waiting
    // could never see it released.
    Database::setBusyTimeout(0); // a locked database fails at once instead of after a wait
}

void tst_CardCounter::nextAndProposed()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(ServerCluster::prepare(dir.path(), &error), qPrintable(error));
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));

    QCOMPARE(CardCounter::proposed(dir.path(), &error), std::optional<int>(1));
    QCOMPARE(CardCounter::proposed(dir.path(), &error), std::optional<int>(1)); // nothing reserved
    QCOMPARE(CardCounter::next(dir.path(), &error), std::optional<int>(1));
    QCOMPARE(CardCounter::next(dir.path(), &error), std::optional<int>(2));
    QCOMPARE(CardCounter::proposed(dir.path(), &error), std::optional<int>(3));
    // n9 keeps the last number given out, not the next one: two calls to next() leave 2, and
    // proposed() answers 3.
    QCOMPARE(storedCounter(dir.path()), 2);

    withOtherConnection(dir.path(), [](QSqlQuery &query) {
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET n9 = 41 WHERE sn = 1")));
    });
    // 41 was written behind CardCounter's back, so 42 shows that the stored row is read on each
    // call.
    QCOMPARE(CardCounter::next(dir.path(), &error), std::optional<int>(42));
}

void tst_CardCounter::failures_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("words");
    // False only for the locked row: proposed() just reads, and a reader still gets its answer
    // while another connection is writing.
    QTest::addColumn<bool>("proposedFails");

    QTest::newRow("no database") << "none" << "غير موجود" << true;
    QTest::newRow("not a database") << "junk" << "ليس قاعدة بيانات Marqelo" << true;
    QTest::newRow("counter row missing") << "norow" << "صف عداد البطاقات مفقود" << true;
    QTest::newRow("another workstation writing") << "locked" << "مقفلة" << false;
}

// A failed advance leaves the counter as it was and no transaction open: once the cause is
// gone the next number is the one that was due.
void tst_CardCounter::failures()
{
    QFETCH(QString, setup);
    QFETCH(QString, words);
    QFETCH(bool, proposedFails);

    if (ServerCluster::requested() && (setup == QLatin1String("none") || setup == QLatin1String("junk")))
        QSKIP("a database file that is missing or not one: the SQLite run");
    QTemporaryDir dir;
    const QString arch = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(ServerCluster::prepare(dir.path()));
    if (setup == QLatin1String("junk")) {
        QFile file(arch);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    } else if (setup != QLatin1String("none")) {
        QVERIFY(Database::create(dir.path()));
    }
    if (setup == QLatin1String("norow")) {
        withOtherConnection(dir.path(), [](QSqlQuery &query) {
            QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE sn = 1")));
        });
    }

    const auto check = [&] {
        QString error;
        QCOMPARE(CardCounter::next(dir.path(), &error), std::nullopt);
        QVERIFY2(error.contains(words), qPrintable(error));
        // Emptied so that the message from next() cannot pass for one from proposed().
        error.clear();
        QCOMPARE(CardCounter::proposed(dir.path(), &error).has_value(), !proposedFails);
        QCOMPARE(error.isEmpty(), !proposedFails);
    };

    if (setup == QLatin1String("locked")) {
        withOtherConnection(dir.path(), [&](QSqlQuery &query) {
            // Fetches the connection by the name withOtherConnection gave it; false keeps Qt from
            // opening it.
            QVERIFY(SqlDialect::current().beginWrite(QSqlDatabase::database(QStringLiteral("other"), false), query));
            QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET s2 = 'x' WHERE sn = 1")));
            // Has to run in here, while the transaction is still open; the rollback then drops the
            // change and the lock.
            check();
            QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
        });
    } else {
        check();
    }
    // A failed QVERIFY or QCOMPARE inside a lambda returns from that lambda only, so the test has
    // to stop itself here.
    if (QTest::currentTestFailed())
        return;

    if (setup == QLatin1String("norow")) {
        withOtherConnection(dir.path(), [](QSqlQuery &query) {
            QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (sn, n1, n9) VALUES (1, 0, 7)")));
        });
        QString error;
        // The row put back holds 7, so 8 is due.
        QCOMPARE(CardCounter::next(dir.path(), &error), std::optional<int>(8));
    } else if (setup == QLatin1String("locked")) {
        // The refused call used up no number: n9 is still 0 and the next card gets 1.
        QCOMPARE(storedCounter(dir.path()), 0);
        QString error;
        QCOMPARE(CardCounter::next(dir.path(), &error), std::optional<int>(1));
    }
}

QTEST_GUILESS_MAIN(tst_CardCounter)
#include "tst_CardCounter.moc"
