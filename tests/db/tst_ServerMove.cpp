/*
 * Builds small SQLite archives in temporary folders, moves them to newly created PostgreSQL
 * databases and checks both sides afterwards. The cases fill a folder, take a database name from
 * newTarget() and hand the server's address to ServerMove::run, or to the command-line program as
 * a URL. Whether a move took effect is read from the data folder: after a success engine.ini names
 * the server and Arch.db has been renamed, after a refusal engine.ini is absent and Arch.db is
 * still in place. Database keeps connections per thread, so they are closed after filling and
 * after each case.
 */
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "Database.h"
#include "EngineChoice.h"
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "SchemaMigrations.h"
#include "ServerCluster.h"
#include "ServerMove.h"
#include "SqlDialect.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

// The move of an SQLite archive onto a server: every row and column arrives, the installation
// then works on the server, and a move that cannot be done leaves the SQLite files in use.
// Needs the server run (tst_ServerMove_postgres); the SQLite run has nothing to move to.
class tst_ServerMove final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the cases and cleanup after each of them; the
    // remaining slots are the cases, run in the order declared here.
    void initTestCase();
    void cleanup();
    void everyRowAndColumnArrives();
    void nonEmptyTargetIsRefused();
    void failedMoveLeavesTheFilesInUse();
    void adminCommandMovesAndShowsTheServer();

private:
    // An SQLite archive with cards in both spellings of Arabic, page texts, digests, jobs and
    // a second user.
    static void fill(const QString &dataDir, int cards);
    static QString newTarget();
    static QStringList rowsOf(QSqlDatabase db, const QString &table, const QString &order);
};

// A skip raised here skips all the cases of the class, so none of them has to ask for a server
// itself.
void tst_ServerMove::initTestCase()
{
    if (!ServerCluster::requested())
        QSKIP("moving to a server: the PostgreSQL run (tst_ServerMove_postgres)");
    // An empty string means the server is up. Any other text becomes the reason of the skip, so a
    // machine that cannot start the server reports a skip and not a failure.
    if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
}

// Runs even when a case stops at a failed check, so a connection to one case's folder or database
// is not carried into the next.
void tst_ServerMove::cleanup()
{
    Database::closeThreadConnections();
}

// Writes through the record sets where the test has one, and by plain SQL for OCRTEXT and
// ITEMDIGEST. Most values depend on a remainder of the card number, so neighbouring rows differ
// and a column copied into the wrong row or place shows up.
void tst_ServerMove::fill(const QString &dataDir, int cards)
{
    QString error;
    QVERIFY2(Database::create(dataDir, &error), qPrintable(error));
    CDFSet set(dataDir);
    // Row sn = 1 already exists in a new archive and is not a card. The cards follow it: card 1
    // gets sn 2, card 300 gets sn 301.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")));
    for (int card = 1; card <= cards; ++card) {
        QVERIFY(set.addNew());
        set.m_n1 = card;
        set.m_n2 = 1;
        // Odd cards get 2 and even ones 55. The OCRTEXT insert below picks the rows with 2, so 300
        // cards give 150 page texts.
        set.m_n3 = card % 2 ? 2 : 55;
        set.m_s1 = QStringLiteral("@%1@").arg(card % 5);
        // Every third card takes the spelling without hamzas: cards 1 and 2 have them, card 3 does
        // not. A copy that normalised letters would differ from the source.
        set.m_s2 = card % 3 ? QStringLiteral("أحمد إبراهيم %1").arg(card) : QStringLiteral("احمد ابراهيم %1").arg(card);
        // The apostrophe, the percent sign and the guillemets would break a copy that pasted
        // values unescaped into SQL or a format string.
        set.m_s6 = QStringLiteral("مدرسة «النور» 50% d'or");
        // Cards 7, 14 and so on repeat the text zero times and get an empty string; card 6 gets
        // six repeats.
        set.m_m1 = QStringLiteral("نص طويل ").repeated(card % 7);
        // The remainder keeps the day between 1 and 28, valid in any month: card 27 falls on the
        // 28th, card 28 on the 1st again.
        set.m_d1 = QDate(2024, 1, 1 + card % 28).startOfDay();
        // Card 1 gives a third, which has no exact binary form, so a number column that loses
        // precision on the way is noticed.
        set.m_g1 = card / 3.0;
        set.m_b1 = card % 2;
        QVERIFY2(set.update(), qPrintable(set.lastError()));
    }
    // Goes back to row 1 and stores the card count in its n9; everyRowAndColumnArrives expects to
    // read 300 there from the server.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")));
    QVERIFY(set.edit());
    set.m_n9 = cards;
    QVERIFY(set.update());

    QSqlQuery query(Database::connection(dataDir, DbFile::Arch));
    // Some readings failed for a fault of the picture, which is kept with them.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text, item_sn, fault) SELECT n1, n2, 1, "
                                      "'صفحة مقروءة ' || n1, sn, n1 % 2 FROM FILESERVER WHERE n3 = 2 AND sn <> 1")));
    // No columns are named, so the values must follow the column order of the table.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO ITEMDIGEST VALUES (1, 1, '1&1&a.jpg', 'Ser1', 'abc', 10, 2, '2024-01-01')")));
    CFLOWSET jobs(dataDir);
    QVERIFY(jobs.open(QStringLiteral("SELECT * FROM FLOW WHERE sn = 1")));
    QVERIFY(jobs.addNew());
    jobs.m_n2 = 1;
    jobs.m_s1 = QStringLiteral("طباعة كتيب");
    jobs.m_cr1 = 12345678;
    QVERIFY2(jobs.update(), qPrintable(jobs.lastError()));
    CUserSet users(dataDir);
    QVERIFY(users.open(QStringLiteral("SELECT * FROM USERS")));
    QVERIFY(users.addNew());
    users.m_user = QStringLiteral("سعاد");
    users.m_s3 = QStringLiteral("@1@");
    QVERIFY2(users.update(), qPrintable(users.lastError()));
    // Leaves the files without open connections of this thread; failedMoveLeavesTheFilesInUse
    // reads Arch.db as raw bytes right after this.
    Database::closeThreadConnections();
}

// Creates an empty database for one move and returns its name. A failed CREATE DATABASE is only
// logged and the name is returned all the same, so the warning explains the error the move then
// meets.
QString tst_ServerMove::newTarget()
{
    const QString database = ServerCluster::newDatabaseName();
    QString error;
    if (!ServerCluster::cluster().admin({QStringLiteral("CREATE DATABASE \"%1\"").arg(database)}, &error))
        qWarning("%s", qPrintable(error));
    return database;
}

// Turns a table into one string per row with the columns joined by '|', so two engines can be
// compared even if their drivers return different types. The table and order go into the SQL as
// they are and must be constants of the code.
QStringList tst_ServerMove::rowsOf(QSqlDatabase db, const QString &table, const QString &order)
{
    QSqlQuery query(db);
    // A failed query returns its error text as the only row, so a comparison prints the reason
    // instead of an empty list.
    if (!query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order)))
        return {query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        const QSqlRecord record = query.record();
        QStringList values;
        // NULL is spelled out because toString() would make it the same empty text as an empty
        // string, and a copy that confused the two would pass.
        for (int i = 0; i < record.count(); ++i)
            values.append(record.isNull(i) ? QStringLiteral("NULL") : record.value(i).toString());
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

void tst_ServerMove::everyRowAndColumnArrives()
{
    QTemporaryDir dir;
    fill(dir.path(), 300);
    const QString database = newTarget();
    const EngineChoice target = ServerCluster::cluster().choiceFor(database);
    QStringList tables;
    // The callback may name a table more than once; each name is kept at its first appearance,
    // which gives the copying order checked below.
    const ServerMove::Result result = ServerMove::run(dir.path(), target, [&](const QString &table, qint64, qint64) {
        if (!tables.contains(table))
            tables.append(table);
    });
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(tables, (QStringList{"Class", "FILESERVER", "FLOW", "OCRTEXT", "ITEMDIGEST", "USERS"}));
    QVERIFY2(result.message.contains(ServerMove::movedAsideName(QStringLiteral("Arch.db"))), qPrintable(result.message));

    // engine.ini names the server; the files are aside, unchanged.
    const std::optional<EngineChoice> now = EngineChoice::read(dir.path());
    // Also guards the dereference in the next check, which needs a stored choice.
    QVERIFY(now && now->isServer());
    QCOMPARE(now->database(), database);
    QVERIFY(!QFile::exists(Database::filePath(dir.path(), DbFile::Arch)));
    const QString aside = dir.filePath(ServerMove::movedAsideName(QStringLiteral("Arch.db")));
    QVERIFY(QFile::exists(aside));

    // Every row, every column, compared by a query on both sides.
    QSqlDatabase server = Database::connection(dir.path(), DbFile::Arch);
    // The same folder and file as before the move now lead to the server, because engine.ini
    // decides where the connection goes.
    QVERIFY(server.isValid());
    {
        // The renamed file is opened directly with the SQLite driver, since Database would go to
        // the server. The inner block destroys this handle before removeDatabase, which requires
        // that none is left.
        QSqlDatabase old = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
        old.setDatabaseName(aside);
        QVERIFY(old.open());
        // Neither engine promises a row order without ORDER BY, so each table is sorted by columns
        // that fix it.
        for (const auto &[table, order] : {std::pair{"FILESERVER", "sn"}, {"FLOW", "sn"}, {"OCRTEXT", "id"}, {"ITEMDIGEST", "n1, n2"}}) {
            const QStringList before = rowsOf(old, QString::fromLatin1(table), QString::fromLatin1(order));
            // Two empty lists would compare equal and prove nothing.
            QVERIFY(before.size() >= 1);
            QCOMPARE(rowsOf(server, QString::fromLatin1(table), QString::fromLatin1(order)), before);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));

    // The server's schema is the files' latest, with every step's indexes (the card's fields
    // searched as the item's texts).
    QCOMPARE(SchemaMigrations::version(server), SchemaMigrations::latestVersion(DbFile::Arch));
    // pg_indexes is a view of PostgreSQL itself, so the query also shows that this connection is
    // not SQLite.
    QSqlQuery indexes(server);
    QVERIFY(indexes.exec(QStringLiteral("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = current_schema() "
                                        "AND indexname IN ('fileserver_s2_trgm', 'fileserver_s2_fold', 'fileserver_s4_fold')"))
            && indexes.next());
    QCOMPARE(indexes.value(0).toInt(), 3);

    // The installation goes on there: keys after the moved ones, the users as they were.
    CDFSet set(dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")));
    QCOMPARE(set.m_n9, 300);
    QVERIFY(set.addNew());
    set.m_n1 = 301;
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    // Row 1 and the 300 cards use sn 1 to 301, so the next key is 302. A key sequence still at its
    // start would hand out a number already taken.
    QCOMPARE(set.m_sn, 302);
    CUserSet users(dir.path());
    // Unquoted, user is a reserved word in PostgreSQL that returns the name of the connected role,
    // so the column needs the quotes.
    QVERIFY(users.open(QStringLiteral("SELECT * FROM USERS WHERE \"user\" = ?"), {QStringLiteral("سعاد")}));
    QVERIFY(!users.isEOF());
}

// The first archive occupies the database, then a second folder tries to move there. The refusal
// must leave both the second folder's files and the first archive's rows as they were.
void tst_ServerMove::nonEmptyTargetIsRefused()
{
    QTemporaryDir first;
    fill(first.path(), 5);
    const QString database = newTarget();
    const EngineChoice target = ServerCluster::cluster().choiceFor(database);
    QVERIFY(ServerMove::run(first.path(), target).ok);

    QTemporaryDir second;
    fill(second.path(), 3);
    const ServerMove::Result again = ServerMove::run(second.path(), target);
    QVERIFY(!again.ok);
    QVERIFY2(again.message.contains(QStringLiteral("ليست فارغة")), qPrintable(again.message));
    QVERIFY(!QFile::exists(EngineChoice::filePath(second.path())));
    QVERIFY(QFile::exists(Database::filePath(second.path(), DbFile::Arch)));
    // Nothing of the second archive reached the server.
    CDFSet set(first.path());
    // The first folder now reads from the server. Leaving out row 1, exactly its 5 cards may be
    // found; the second archive's 3 would raise the count to 8.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn > 1")));
    QCOMPARE(set.recordCount(), 5);
}

// Fails at two stages: first the server cannot be reached, then it is reached but rejects a row of
// the data.
void tst_ServerMove::failedMoveLeavesTheFilesInUse()
{
    QTemporaryDir dir;
    fill(dir.path(), 4);
    const QByteArray before = [&] {
        QFile file(Database::filePath(dir.path(), DbFile::Arch));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    QTemporaryDir noServer;
    EngineChoice down;
    // PostgreSQL's client library takes a host that starts with a slash as the folder of a Unix
    // socket. This folder is empty, so the connection fails without using a network.
    down.setServer(noServer.path(), 5432, QStringLiteral("archive"), QString());
    const ServerMove::Result result = ServerMove::run(dir.path(), down);
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QStringLiteral("تعذر الاتصال")), qPrintable(result.message));
    QVERIFY(!QFile::exists(EngineChoice::filePath(dir.path())));
    QFile file(Database::filePath(dir.path(), DbFile::Arch));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);

    // A table that cannot be copied (a text in a number column) undoes everything.
    {
        // SQLite accepts text in a number column and PostgreSQL does not, so the archive is
        // readable at the source and fails only while being copied.
        QSqlQuery query(Database::connection(dir.path(), DbFile::Arch));
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET n5 = 'not a number' WHERE n1 = 2")));
    }
    const QString database = newTarget();
    const ServerMove::Result broken = ServerMove::run(dir.path(), ServerCluster::cluster().choiceFor(database));
    QVERIFY(!broken.ok);
    QVERIFY2(broken.message.contains(QStringLiteral("FILESERVER")), qPrintable(broken.message));
    QVERIFY(!QFile::exists(EngineChoice::filePath(dir.path())));
    QString error;
    QVERIFY2(Database::connection(dir.path(), DbFile::Arch, &error).isValid(), qPrintable(error));
    // current() takes no folder, so its setting reaches beyond one archive; left on the server's
    // engine, it would not match the files still in use.
    QCOMPARE(SqlDialect::current().engine(), SqlDialect::Engine::SQLite);
    // The server database stayed empty, so the move can be tried again there.
    QVERIFY(ServerCluster::cluster().admin({QStringLiteral("SELECT 1")}));
    // The folder still leads to SQLite, so the server is inspected over a connection of its own.
    QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("target"));
    target.setHostName(ServerCluster::cluster().socketDir());
    target.setPort(ServerCluster::Cluster::port());
    target.setUserName(ServerCluster::Cluster::user());
    target.setDatabaseName(database);
    QVERIFY(target.open());
    QSqlQuery schemas(target);
    QVERIFY(schemas.exec(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname LIKE 'marqelo%'")) && schemas.next());
    QCOMPARE(schemas.value(0).toInt(), 0);
    // Gives up the handle first, because removeDatabase expects the connection to be unused.
    target = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("target"));
}

// The administrators' command: the move, then what engine shows; a second move refused.
void tst_ServerMove::adminCommandMovesAndShowsTheServer()
{
    // The command receives only the home folder, so the paths record that leads to the data folder
    // has to be written before the first call.
    QTemporaryDir home;
    const QString dataDir = home.filePath(QStringLiteral("DataBase"));
    QVERIFY(QDir().mkpath(dataDir) && QDir().mkpath(home.filePath(QStringLiteral("COM"))));
    PathsRecord paths;
    paths.setField(PathsRecord::DataDir, dataDir);
    paths.setField(PathsRecord::ServerDir, home.filePath(QStringLiteral("FileServer")));
    QVERIFY(paths.write(InstallLayout::pathsFile(home.path())));
    fill(dataDir, 20);

    // Runs the program to its end, waiting at most two minutes, and returns the exit code with
    // standard output followed by the error output, so a check need not know which stream carried
    // a message.
    const auto admin = [&](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(MARQELO_ADMIN), arguments);
        process.waitForFinished(120000);
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError())};
    };
    const auto [before, shownBefore] = admin({QStringLiteral("engine"), QStringLiteral("--home"), home.path()});
    QCOMPARE(before, 0);
    QVERIFY2(shownBefore.contains(QStringLiteral("SQLite")), qPrintable(shownBefore));

    const QString database = newTarget();
    // The host parameter carries the socket folder through which the test server is reached.
    const QString url = QStringLiteral("postgresql://%1@localhost:%2/%3?host=%4")
                            .arg(ServerCluster::Cluster::user())
                            .arg(ServerCluster::Cluster::port())
                            .arg(database, ServerCluster::cluster().socketDir());
    const auto [moved, movedText] = admin({QStringLiteral("move-to-postgres"), QStringLiteral("--home"), home.path(),
                                           QStringLiteral("--server"), url});
    QVERIFY2(moved == 0, qPrintable(movedText));
    QVERIFY2(movedText.contains(ServerMove::movedAsideName(QStringLiteral("Arch.db"))), qPrintable(movedText));

    // This is a new process, so its answer can come only from what the move stored, not from
    // memory.
    const auto [after, shownAfter] = admin({QStringLiteral("engine"), QStringLiteral("--home"), home.path()});
    QCOMPARE(after, 0);
    QVERIFY2(shownAfter.contains(QStringLiteral("PostgreSQL")) && shownAfter.contains(database), qPrintable(shownAfter));

    const auto [again, againText] = admin({QStringLiteral("move-to-postgres"), QStringLiteral("--home"), home.path(),
                                           QStringLiteral("--server"), url});
    QCOMPARE(again, 2);
    QVERIFY(!againText.isEmpty());
    // The output may end up in a terminal log, so a password given in the URL must not be repeated
    // there.
    const auto [password, passwordText] = admin({QStringLiteral("move-to-postgres"), QStringLiteral("--home"), home.path(),
                                                 QStringLiteral("--server"), QStringLiteral("postgresql://a:secret@h/db")});
    QCOMPARE(password, 2);
    QVERIFY(!passwordText.contains(QStringLiteral("secret")));
}

// Runs without a GUI application, so no display is needed. The include after it supplies the
// meta-object code of a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_ServerMove)
#include "tst_ServerMove.moc"
