/*
 * Exercises record sets, transactions, search conditions, folding, write waits and schema steps
 * against a real database, with the same expectations for both engines where they share a
 * behaviour. A test gets a new folder from init(), which prepares it for the engine of the run and
 * creates the archive in it; dataDir() is then the key by which record sets, transactions and
 * connections find that database. Most tests add rows with addItem() and read them back with
 * keywordsWhere(), so the s6 text serves as the label of a row. Tests that need a server skip
 * themselves in the SQLite run. cleanup() closes the thread's connections before it deletes the
 * folder.
 */
#include "ArabicFolding.h"
#include "CDFSet.h"
#include "CUserSet.h"
#include "Database.h"
#include "EngineChoice.h"
#include "FoldSqlFunction.h"
#include "FoldingCases.h"
#include "LikePattern.h"
#include "SchemaMigrations.h"
#include "ServerSchema.h"
#include "SqlDialect.h"
#include "WriteTransaction.h"
#include "DatabaseBusyScope.h"
#include "DatabaseWriteWait.h"
#include "ServerCluster.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <QScopeGuard>

#include <atomic>
#include <memory>

// The database layer through its own calls, on whichever engine the run is for: the SQLite
// files of a folder, or (tst_ServerEngine_postgres) a database of a PostgreSQL cluster the
// test starts. What only a server has (its indexes, its messages) is tested in that run.
class tst_ServerEngine final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newArchiveHasItsFirstRows();
    void rowsAddedChangedAndDeleted();
    void staleEditIsRefused();
    void nestedTransactionUndoesOnlyItsOwn();
    void likeMatchesTypedTextOnly_data();
    void likeMatchesTypedTextOnly();
    void classMarksTellLetterCase();
    void foldingAsArabicFolding_data();
    void foldingAsArabicFolding();
    void loginNamesIgnoreLetterCase();
    void writeWaitGivesUpAsBusy_data();
    void writeWaitGivesUpAsBusy();

    void serverStepsAreTheFilesVersions();
    void serverSearchUsesTrigramIndexes();
    void cardFieldIndexesComeWithTheirVersion();
    void serverDownIsSaidClearly();
    void droppedConnectionIsMadeAgain();
    void missingExtensionIsNamed();

private:
    bool server() const { return ServerCluster::requested(); }
    QString dataDir() const { return m_dir->path(); }
    // Returns the key of the new row, or -1 if it could not be written. Callers test for > 1,
    // which rules out both a failure and the counter row.
    qint64 addItem(const QString &fileName, const QString &keywords, const QString &marks = QStringLiteral("@1@"));
    QStringList keywordsWhere(const QString &condition, const QVariant &value);

    // Set only between init() and cleanup(); dataDir() dereferences it without a check.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// A QSKIP here skips the whole class, so a machine where the cluster can't be started reports a
// skip with the reason instead of a failure in test after test.
void tst_ServerEngine::initTestCase()
{
    if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
}

// Qt Test calls this before each data row too, so rows added for one data row are not there for
// the next.
void tst_ServerEngine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QString error;
    // Comes before create(), which has to find the folder already set up for the engine of the
    // run. The comparison below then proves that the run is not quietly testing the other engine.
    QVERIFY2(ServerCluster::prepare(dataDir(), &error), qPrintable(error));
    QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
    QCOMPARE(SqlDialect::current().engine(), server() ? SqlDialect::Engine::PostgreSQL : SqlDialect::Engine::SQLite);
}

void tst_ServerEngine::cleanup()
{
    // The connections go first, while the folder still exists: database files that are still open
    // can't be deleted on every platform.
    Database::closeThreadConnections();
    m_dir.reset();
}

qint64 tst_ServerEngine::addItem(const QString &fileName, const QString &keywords, const QString &marks)
{
    // The set is opened on the counter row only because addNew() needs an open set; sn = 1 keeps
    // that query to one row however many items there are.
    CDFSet set(dataDir());
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) || !set.addNew())
        return -1;
    set.m_n1 = 7;
    set.m_n2 = 1;
    // The same n3 for every item: nestedTransactionUndoesOnlyItsOwn() finds its rows by this
    // value.
    set.m_n3 = 2;
    set.m_s1 = marks;
    set.m_s5 = fileName;
    set.m_s6 = keywords;
    set.m_d1 = QDate(2024, 1, 15).startOfDay();
    set.m_b1 = true;
    if (!set.update()) {
        qWarning("%s", qPrintable(set.lastError()));
        return -1;
    }
    // Read after update(), when the set holds the key the new row was given.
    return set.m_sn;
}

// Returns the s6 of the matching rows in key order. The condition is pasted into the SQL and must
// hold exactly one placeholder, to which the value is bound. The counter row is left out by sn >
// 1. A query that fails comes back as a one-entry list with the error, so the caller's QCOMPARE
// fails and shows the message instead of seeing an empty result.
QStringList tst_ServerEngine::keywordsWhere(const QString &condition, const QVariant &value)
{
    CDFSet set(dataDir());
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn > 1 AND ") + condition + QStringLiteral(" ORDER BY sn"),
                  {value}))
        return {QStringLiteral("error: ") + set.lastError()};
    QStringList found;
    for (; !set.isEOF(); set.moveNext())
        found.append(set.m_s6);
    return found;
}

void tst_ServerEngine::newArchiveHasItsFirstRows()
{
    CDFSet counter(dataDir());
    QVERIFY2(counter.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")), qPrintable(counter.lastError()));
    QVERIFY(!counter.isEOF());
    QCOMPARE(counter.m_n9, 0);

    CUserSet users(dataDir());
    QVERIFY2(users.open(QStringLiteral("SELECT * FROM USERS")), qPrintable(users.lastError()));
    QVERIFY(!users.isEOF());
    QCOMPARE(users.m_user, QStringLiteral("MASTER"));
    QCOMPARE(users.m_docnew, 7);

    // Created again: brought up to date, nothing added.
    QString error;
    // This second call runs on the folder init() has already created. A first user inserted again
    // would make the count below 2.
    QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
    QVERIFY(users.open(QStringLiteral("SELECT * FROM USERS")));
    QCOMPARE(users.recordCount(), 1);
}

void tst_ServerEngine::rowsAddedChangedAndDeleted()
{
    const qint64 first = addItem(QStringLiteral("scan.jpg"), QStringLiteral("عقد"));
    const qint64 second = addItem(QStringLiteral("letter.pdf"), QStringLiteral("رسالة"));
    QVERIFY(first > 1); // the counter row keeps key 1
    QVERIFY(second > first);

    CDFSet set(dataDir());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {first}));
    QCOMPARE(set.m_s5, QStringLiteral("scan.jpg"));
    QCOMPARE(set.m_d1, QDate(2024, 1, 15).startOfDay());
    QCOMPARE(set.m_b1, true);
    // update() writes what was changed since edit(), so the new text is assigned between the two.
    QVERIFY(set.edit());
    set.m_s6 = QStringLiteral("عقد ايجار");
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    QCOMPARE(keywordsWhere(QStringLiteral("sn = ?"), first), QStringList{QStringLiteral("عقد ايجار")});

    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {second}));
    QVERIFY2(set.remove(), qPrintable(set.lastError()));
    QCOMPARE(keywordsWhere(QStringLiteral("sn = ?"), second), QStringList());
}

// Two sets hold the same row and both start editing before either writes. The first to write wins;
// the other's update() must fail and leave the stored text alone.
void tst_ServerEngine::staleEditIsRefused()
{
    const qint64 key = addItem(QStringLiteral("a.jpg"), QStringLiteral("اول"));
    CDFSet mine(dataDir());
    CDFSet theirs(dataDir());
    QVERIFY(mine.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {key}));
    QVERIFY(theirs.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {key}));
    QVERIFY(mine.edit());
    QVERIFY(theirs.edit());
    theirs.m_s6 = QStringLiteral("ثان");
    QVERIFY(theirs.update());
    mine.m_s6 = QStringLiteral("ثالث");
    QVERIFY(!mine.update());
    // The text of the refused edit would show up here if the later write had gone through.
    QCOMPARE(keywordsWhere(QStringLiteral("sn = ?"), key), QStringList{QStringLiteral("ثان")});
}

// addItem() opens a set of its own on the same folder, and its writes must still belong to
// whichever transaction is open at that moment. The inner one ends without a commit and takes only
// its own row with it; the outer one then commits the row added before.
void tst_ServerEngine::nestedTransactionUndoesOnlyItsOwn()
{
    {
        WriteTransaction outer(dataDir(), DbFile::Arch);
        QVERIFY2(outer.isActive(), qPrintable(outer.error()));
        QVERIFY(WriteTransaction::isOpen(outer.database()));
        QVERIFY(addItem(QStringLiteral("kept.jpg"), QStringLiteral("باق")) > 1);
        {
            WriteTransaction inner(dataDir(), DbFile::Arch);
            QVERIFY(inner.isActive());
            QVERIFY(addItem(QStringLiteral("undone.jpg"), QStringLiteral("ملغى")) > 1);
        } // not committed: undone
        QVERIFY2(outer.commit(), qPrintable(outer.error()));
        // Asked while outer still exists: it is the commit that ends the transaction, not the end
        // of the block.
        QVERIFY(!WriteTransaction::isOpen(outer.database()));
    }
    // Both items were written with n3 = 2, so the undone row would be listed here too if it had
    // survived.
    QCOMPARE(keywordsWhere(QStringLiteral("n3 = ?"), 2), QStringList{QStringLiteral("باق")});
}

// A row gives the text as typed and the complete list of stored texts it may find. Characters with
// a meaning in LIKE or in wildcard searches must count as themselves: 50% finds the text ending in
// 50% but not the one ending in 500.
void tst_ServerEngine::likeMatchesTypedTextOnly_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("percent") << QStringLiteral("50%") << QStringList{QStringLiteral("خصم 50%")};
    QTest::newRow("underscore") << QStringLiteral("a_b") << QStringList{QStringLiteral("a_b")};
    QTest::newRow("star") << QStringLiteral("x*y") << QStringList{QStringLiteral("x*y")};
    QTest::newRow("backslash") << QStringLiteral("c\\d") << QStringList{QStringLiteral("c\\d")};
    QTest::newRow("quote") << QStringLiteral("d'or") << QStringList{QStringLiteral("d'or")};
    QTest::newRow("ASCII letters in either case") << QStringLiteral("REPORT") << QStringList{QStringLiteral("annual report")};
    // The stored text starts with a small é. Only ASCII letters are matched in either case, so
    // nothing is found, and both engines must agree on that.
    QTest::newRow("other letters exactly") << QStringLiteral("École") << QStringList();
}

void tst_ServerEngine::likeMatchesTypedTextOnly()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    // Most special texts are stored beside a near miss that a wildcard reading would also find:
    // a_b with axb, x*y with xzy, c\\d with cd.
    for (const QString &keywords : {QStringLiteral("خصم 50%"), QStringLiteral("خصم 500"), QStringLiteral("a_b"), QStringLiteral("axb"),
                                    QStringLiteral("x*y"), QStringLiteral("xzy"), QStringLiteral("c\\d"), QStringLiteral("cd"),
                                    QStringLiteral("d'or"), QStringLiteral("annual report"), QStringLiteral("école")})
        QVERIFY(addItem(QString(), keywords) > 1);
    const SqlDialect &dialect = SqlDialect::current();
    QCOMPARE(keywordsWhere(dialect.likeCondition(QStringLiteral("s6")), LikePattern::contains(typed)),
             found);
}

// Marks are looked up as plain text, case included, unlike the typed searches above. Read as a
// LIKE pattern, @1%@ would match all three rows; here it must find only the row that really
// contains the percent sign.
void tst_ServerEngine::classMarksTellLetterCase()
{
    QVERIFY(addItem(QString(), QStringLiteral("lower"), QStringLiteral("@1a@")) > 1);
    QVERIFY(addItem(QString(), QStringLiteral("upper"), QStringLiteral("@1A@")) > 1);
    QVERIFY(addItem(QString(), QStringLiteral("with a wildcard"), QStringLiteral("@1%@")) > 1);
    const SqlDialect &dialect = SqlDialect::current();
    QCOMPARE(keywordsWhere(dialect.containsText(QStringLiteral("s1")), QStringLiteral("@1A@")), QStringList{QStringLiteral("upper")});
    QCOMPARE(keywordsWhere(dialect.containsText(QStringLiteral("s1")), QStringLiteral("@1%@")),
             QStringList{QStringLiteral("with a wildcard")});
}

void tst_ServerEngine::foldingAsArabicFolding_data()
{
    FoldingCases::addRows();
}

// The server's marqelo_fold (SQL) and SQLite's (ArabicFolding through FoldSqlFunction) give
// what ArabicFolding gives, so rows written by either are found by the same folded phrase.
void tst_ServerEngine::foldingAsArabicFolding()
{
    QFETCH(QString, text);
    QFETCH(QString, folded);
    // The C++ function is checked first, so a failure further down points to the SQL function.
    QCOMPARE(ArabicFolding::fold(text), folded);
    QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
    QSqlQuery query(db);
    // The cast gives the bound parameter a definite type, whichever engine prepares the statement.
    QVERIFY(query.prepare(QStringLiteral("SELECT %1(CAST(? AS TEXT))").arg(FoldSqlFunction::name())));
    // A null QString would be bound as SQL NULL, so it is replaced before binding.
    query.addBindValue(text.isNull() ? QString(QLatin1String("")) : text);
    QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
    QCOMPARE(query.value(0).toString(), folded);
}

void tst_ServerEngine::loginNamesIgnoreLetterCase()
{
    CUserSet users(dataDir());
    // user is a reserved word in PostgreSQL and names the column only when quoted. The stored name
    // is MASTER: it is found by master and comes back as it was stored.
    QVERIFY(users.open(QStringLiteral("SELECT * FROM USERS WHERE \"user\" = ?"), {QStringLiteral("master")}));
    QVERIFY(!users.isEOF());
    QCOMPARE(users.m_user, QStringLiteral("MASTER"));
}

void tst_ServerEngine::writeWaitGivesUpAsBusy_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::newRow("waited long enough") << false;
    QTest::newRow("stopped") << true;
}

// Another process holds the archive's write lock: a wait for it that is bounded gives up as
// busy once its time is out, one that is stopped gives up when told, on either engine, and
// the same wait finds the database free once the other process lets go.
void tst_ServerEngine::writeWaitGivesUpAsBusy()
{
    QFETCH(bool, stopped);
    const QString name = QStringLiteral("other process");
    {
        // The handle and the query end with this block, but the connection stays registered under
        // its name with its transaction open, and so keeps the lock. Code below reaches it again
        // by that name.
        QSqlDatabase other = ServerCluster::otherConnection(dataDir(), DbFile::Arch, name);
        QVERIFY(other.isOpen());
        QSqlQuery query(other);
        QVERIFY(SqlDialect::current().beginWrite(other, query));
    }
    // Runs on an early return too, since a failed QCOMPARE leaves the function at once. On the
    // normal path the lock has already been released below, and this second ROLLBACK has nothing
    // to undo; its result is not looked at. No handle may be left when removeDatabase() is called.
    const auto release = qScopeGuard([&name] {
        {
            QSqlQuery(QSqlDatabase::database(name)).exec(QStringLiteral("ROLLBACK"));
        }
        QSqlDatabase::removeDatabase(name);
    });
    std::atomic_bool stop{stopped}; // stopped before the wait: it must not begin at all
    QString error;
    // Each data row leaves one way out: the stopped wait has no time limit, so only the flag can
    // end it, and the other has a limit of 200 with the flag down, so only the time can.
    const DatabaseWriteWait::Result result =
        DatabaseWriteWait::wait(dataDir(), DbFile::Arch, stopped ? DatabaseBusyScope::Forever : 200, &stop, &error);
    QCOMPARE(result, stopped ? DatabaseWriteWait::Result::Stopped : DatabaseWriteWait::Result::TimedOut);
    if (!stopped)
        QVERIFY2(error.contains(QStringLiteral("مقفلة")), qPrintable(error));
    QSqlQuery(QSqlDatabase::database(name)).exec(QStringLiteral("ROLLBACK"));
    // The flag must come down first, or the stopped row would be told Stopped again instead of
    // Free.
    stop = false;
    QCOMPARE(DatabaseWriteWait::wait(dataDir(), DbFile::Arch, 200, &stop, &error), DatabaseWriteWait::Result::Free);
}

void tst_ServerEngine::serverSearchUsesTrigramIndexes()
{
    if (!server())
        QSKIP("the server's own indexes: the PostgreSQL run");
    QVERIFY(addItem(QStringLiteral("scan.jpg"), QStringLiteral("أحمد")) > 1);
    QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
    QSqlQuery query(db);
    // With so few rows the planner would read the whole table whatever indexes exist. Turning
    // sequential scans off makes it take an index wherever one fits the condition.
    QVERIFY(query.exec(QStringLiteral("SET enable_seqscan = off")));
    // Each search expression is paired with the index that has to serve it. PostgreSQL uses an
    // expression index only if the query has the same expression, so a change to asciiLowered() or
    // to the folding call without its index fails here.
    for (const auto &[condition, index] : {std::pair{SqlDialect::current().asciiLowered(QStringLiteral("s6")) + QStringLiteral(" LIKE '%احمد%'"), QStringLiteral("fileserver_s6_trgm")},
                                           {QStringLiteral("marqelo_fold(s6) LIKE '%احمد%'"), QStringLiteral("fileserver_s6_fold")}}) {
        QVERIFY2(query.exec(QStringLiteral("EXPLAIN SELECT sn FROM fileserver WHERE ") + condition), qPrintable(query.lastError().text()));
        QString plan;
        while (query.next())
            plan += query.value(0).toString() + QLatin1Char('\n');
        // EXPLAIN names the index it chose. On failure the whole plan is shown.
        QVERIFY2(plan.contains(index), qPrintable(plan));
    }
    // The plans say nothing about results, so this counts them: the item was stored with a hamza
    // on its alif and is found by the folded spelling without it.
    QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM fileserver WHERE marqelo_fold(s6) LIKE '%احمد%'")) && query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

// Both engines carry the same version numbers: a step the files gain has its server step, if
// only an empty one, or a server would be taken for older or newer than the files.
void tst_ServerEngine::serverStepsAreTheFilesVersions()
{
    // SQLite is made current so that SchemaMigrations::steps() is asked for the files' list even
    // in the server run. The guard puts the engine back also when a QCOMPARE returns early. Only
    // the number of steps is compared, as that number is the version.
    const SqlDialect::Engine engine = SqlDialect::current().engine();
    SqlDialect::setCurrent(SqlDialect::Engine::SQLite);
    const auto restore = qScopeGuard([&] { SqlDialect::setCurrent(engine); });
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
        QCOMPARE(ServerSchema::steps(file).size(), SchemaMigrations::steps(file).size());
}

// The general search reads the card's name, notes and editor (s2, s3, s4) through trigram
// indexes as the item's texts: a new server database has them, and one made before they were
// (at version 14) gets them when it is brought up to date.
void tst_ServerEngine::cardFieldIndexesComeWithTheirVersion()
{
    if (!server())
        QSKIP("the server's own indexes: the PostgreSQL run");
    const QStringList columns{QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")};
    // Checks six plans, two for each of three columns: for s2 the indexes are fileserver_s2_trgm
    // for the lowered text and fileserver_s2_fold for the folded one. A failing QVERIFY in here
    // leaves only the lambda, so the caller has to ask currentTestFailed() before it goes on.
    const auto usesIndexes = [&](QSqlQuery &query) {
        QVERIFY(query.exec(QStringLiteral("SET enable_seqscan = off")));
        for (const QString &column : columns) {
            for (const auto &[condition, index] :
                 {std::pair{SqlDialect::current().asciiLowered(column) + QStringLiteral(" LIKE '%صيانة%'"),
                            QStringLiteral("fileserver_%1_trgm").arg(column)},
                  {QStringLiteral("marqelo_fold(%1) LIKE '%صيانه%'").arg(column), QStringLiteral("fileserver_%1_fold").arg(column)}}) {
                QVERIFY2(query.exec(QStringLiteral("EXPLAIN SELECT sn FROM fileserver WHERE ") + condition),
                         qPrintable(query.lastError().text()));
                QString plan;
                while (query.next())
                    plan += query.value(0).toString() + QLatin1Char('\n');
                QVERIFY2(plan.contains(index), qPrintable(plan));
            }
        }
        // The migration below uses this thread's connection as well, so the planner setting is
        // taken back.
        QVERIFY(query.exec(QStringLiteral("RESET enable_seqscan")));
    };
    {
        QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
        QSqlQuery query(db);
        usesIndexes(query);
        if (QTest::currentTestFailed())
            return;
        // As a database of version 14 was left.
        for (const QString &column : columns) {
            // Indexes and version go back together. With the version left as it was, migrate()
            // would find no step to run and the dropped indexes would stay away.
            QVERIFY(query.exec(QStringLiteral("DROP INDEX fileserver_%1_trgm").arg(column)));
            QVERIFY(query.exec(QStringLiteral("DROP INDEX fileserver_%1_fold").arg(column)));
        }
        QVERIFY(query.exec(QStringLiteral("UPDATE marqelo_schema SET version = 14")));
        QCOMPARE(SchemaMigrations::version(db), 14);
    }
    // Brought up to date by the steps a connection of another process runs on it (this
    // process knows its database current already).
    QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
    QString error;
    QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
    // Compared with the latest version, not a fixed number, so steps added later don't break the
    // test.
    QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
    QSqlQuery query(db);
    // The last statement, so a failure inside needs no check after it.
    usesIndexes(query);
}

void tst_ServerEngine::serverDownIsSaidClearly()
{
    if (!server())
        QSKIP("a server that is down: the PostgreSQL run");
    // The PostgreSQL client takes a host that is an absolute path as the folder of a Unix socket.
    // This one is empty, so nothing can answer there, even if a server is running on the machine
    // with the same port.
    QTemporaryDir socketDir;
    // A folder of its own, so the choice written into it leaves the one init() prepared alone.
    QTemporaryDir other;
    EngineChoice choice;
    choice.setServer(socketDir.path(), 5432, QStringLiteral("archive"), QStringLiteral("clerk"));
    QVERIFY(choice.write(other.path()));
    QString error;
    QVERIFY(!Database::create(other.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("تعذر الاتصال بخادم قاعدة البيانات")), qPrintable(error));
    // Asking for a connection directly must fail as well, not only creating the archive.
    QVERIFY(!Database::connection(other.path(), DbFile::Arch, &error).isValid());
}

// The server drops this program's connections (a restart, a network cut): the task that meets
// the dropped connection fails with a message, the next one connects again.
void tst_ServerEngine::droppedConnectionIsMadeAgain()
{
    if (!server())
        QSKIP("a connection the server dropped: the PostgreSQL run");
    const qint64 key = addItem(QStringLiteral("a.jpg"), QStringLiteral("قبل"));
    QVERIFY(key > 1);
    QString error;
    // Ends the connections to this test's database only; pg_backend_pid() leaves out the one that
    // runs the statement.
    QVERIFY2(ServerCluster::cluster().admin({QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                                            "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                                                 .arg(ServerCluster::databaseOf(dataDir()))},
                                            &error),
             qPrintable(error));
    CDFSet set(dataDir());
    // The first open may fail or may already have connected again; both are accepted, but a
    // failure has to carry a message. The second open must succeed and read the row written before
    // the cut.
    const bool first = set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {key});
    if (!first)
        QVERIFY2(!set.lastError().isEmpty(), "a failure without a message");
    QVERIFY2(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {key}), qPrintable(set.lastError()));
    QCOMPARE(set.m_s6, QStringLiteral("قبل"));
}

void tst_ServerEngine::missingExtensionIsNamed()
{
    if (!server())
        QSKIP("the server's extensions: the PostgreSQL run");
    // A role that may use its schemas but not create an extension in the database.
    const QString database = ServerCluster::newDatabaseName();
    QString error;
    // The administrator creates the database, so clerk does not own it and gets no rights on it
    // that way. Roles belong to the whole cluster, not to one database.
    QVERIFY2(ServerCluster::cluster().admin({QStringLiteral("CREATE ROLE clerk LOGIN"),
                                             QStringLiteral("CREATE DATABASE \"%1\"").arg(database)},
                                            &error),
             qPrintable(error));
    {
        const QString name = QStringLiteral("schemas");
        {
            // CREATE SCHEMA acts on the connected database, hence a direct connection to the new
            // one under the cluster's own user.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(ServerCluster::cluster().socketDir());
            db.setPort(ServerCluster::Cluster::port());
            db.setUserName(ServerCluster::Cluster::user());
            db.setDatabaseName(database);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // The schemas are there already and belong to clerk, so creating the archive is not
            // stopped by a missing schema before it comes to the extension.
            for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
                QVERIFY(query.exec(QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION clerk").arg(Database::schemaName(file))));
            // PostgreSQL lets a role with CREATE on the database install extensions marked as
            // trusted, so clerk must not have that right through PUBLIC.
            QVERIFY(query.exec(QStringLiteral("REVOKE CREATE ON DATABASE \"%1\" FROM PUBLIC").arg(database)));
        }
        // Called after the inner block, when db and query are gone; Qt warns if a connection is
        // removed while still in use.
        QSqlDatabase::removeDatabase(name);
    }
    QTemporaryDir other;
    EngineChoice choice = ServerCluster::cluster().choiceFor(database);
    // Host, port and database stay as the cluster gave them; only the user changes to clerk.
    choice.setServer(choice.host(), choice.port(), database, QStringLiteral("clerk"));
    QVERIFY(choice.write(other.path()));
    QVERIFY(!Database::create(other.path(), &error));
    QVERIFY2(error.contains(QStringLiteral("pg_trgm")) && error.contains(QStringLiteral("الامتداد")), qPrintable(error));
    // other is deleted on return, before cleanup() runs, so connections opened for it are closed
    // here.
    Database::closeThreadConnections();
}

// Runs with a QCoreApplication, so neither engine's run needs a display.
QTEST_GUILESS_MAIN(tst_ServerEngine)
#include "tst_ServerEngine.moc"
