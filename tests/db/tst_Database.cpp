#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "Database.h"
#include "DbFixture.h"
#include "FoldedIndexCatchUp.h"
#include "SchemaMigrations.h"

using namespace DbFixture;

class tst_Database final : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void createAndReopen();
    void createKeepsExistingFiles();
    void columnOrder_data();
    void columnOrder();
    void badFolderOrFile_data();
    void badFolderOrFile();
    void newerSchemaRefused();
    void lockedDatabase();
    void readOnlyFolder();
    void newFilesTakeTheUmask_data();
    void newFilesTakeTheUmask();
    void anotherAccountsOwnerOnlyFileIsNamed();
    void archiveNeedsTrigramSqlite();
    void olderArchivesGetTheIndexInBatches_data();
    void olderArchivesGetTheIndexInBatches();
    void writesDuringTheFillKeepTheIndexRight();
    void indexesOfEarlierFilesAreMergedOnce();
    void version4ArchiveGetsTheFoldedIndexInBatches();
    void version6ArchiveKeepsAndIndexesPictureText();
    void missingFoldedIndexIsMadeAndFilled_data();
    void missingFoldedIndexIsMadeAndFilled();
    void firstOpenWhileAnotherWorkstationWrites();
    void pageTextsOfVersion7BelongToTheirPictures();
    void version9ArchiveIsFoldedAnew();
    void version14ArchiveIndexesTheCardFields();
    void upgradedArchiveNeedsNoFoldingToWrite_data();
    void upgradedArchiveNeedsNoFoldingToWrite();
    void plainShellWritesAreCaughtUp();
    void connectionPerThread();
};

namespace {

// Numbered column names with both ends included: series("d", 4, 16) gives d4 to d16, 13 names.
// When from is greater than to, the list is empty.
QStringList series(const QString &prefix, int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names.append(prefix + QString::number(i));
    return names;
}

// Tries to create a file instead of reading the permission bits, because root can write into a
// folder whose bits forbid it. readOnlyFolder() uses the answer to decide whether it must change
// user. The probe file is removed again, so the folder's file count stays as it was.
bool folderIsWritable(const QString &dir)
{
    QFile probe(QDir(dir).filePath(QStringLiteral("probe")));
    const bool writable = probe.open(QIODevice::WriteOnly);
    probe.remove();
    return writable;
}

} // namespace

// Qt Test calls this after every test function and data row, also after a failed one, so the zero
// timeout of lockedDatabase() does not reach the next test. The connections are closed here
// because they would otherwise outlive the temporary folder they point into.
void tst_Database::cleanup()
{
    Database::setBusyTimeout(10000);
    Database::closeThreadConnections();
}

// Checks the fresh files twice: from outside through raw connections (version, journal mode), then
// through the record sets, which must find the initial rows.
void tst_Database::createAndReopen()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        const QString path = Database::filePath(dir.path(), file);
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QCOMPARE(scalar(path, QStringLiteral("SELECT version FROM marqelo_schema")).toInt(),
                 SchemaMigrations::latestVersion(file));
        // With this journal mode SQLite deletes the rollback journal at the end of each
        // transaction, which the count of three files below relies on. WAL mode would be recorded
        // in the file itself and so would show up through this second connection.
        QCOMPARE(scalar(path, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
    }
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // no leftovers

    // Reopened through fresh connections, the initial rows are there.
    Database::closeThreadConnections();
    CDFSet counter(dir.path());
    QVERIFY2(counter.open(QStringLiteral("SELECT * FROM FILESERVER  WHERE sn=1 ; ")), qPrintable(counter.lastError()));
    QCOMPARE(counter.recordCount(), 1);
    QCOMPARE(counter.m_sn, 1);
    QCOMPARE(counter.m_n1, 0);
    QCOMPARE(counter.m_n9, 0);

    CFLOWSET flow(dir.path());
    QVERIFY(flow.open());
    QCOMPARE(flow.recordCount(), 1);
    QCOMPARE(flow.m_sn, 1);
    QCOMPARE(flow.m_n9, 0);

    CUserSet users(dir.path());
    QVERIFY(users.open());
    QCOMPARE(users.recordCount(), 1);
    QCOMPARE(users.m_user, QStringLiteral("MASTER"));
    QVERIFY(users.m_password.isEmpty());
    QCOMPARE(users.m_s3, QStringLiteral("@"));
    // Every permission of the initial MASTER user starts at 7; a permission column left out of the
    // initial row would show here as another value.
    for (const int permission :
         {users.m_FilesBask, users.m_ScanneBask, users.m_FaxBask, users.m_constant, users.m_classes,
          users.m_docser, users.m_fileser, users.m_docnew, users.m_docadd, users.m_docdel,
          users.m_docmod, users.m_printjob, users.m_ex1, users.m_ex2, users.m_ex3, users.m_ex4,
          users.m_ex5, users.m_ex6, users.m_ex7, users.m_ex8})
        QCOMPARE(permission, 7);

    CClaSet classes(dir.path());
    QVERIFY(classes.open());
    QCOMPARE(classes.recordCount(), 0);
}

// Running create() on a folder where only one file is missing must add that file and leave the
// others alone. The changed password is the evidence: had SUS.db been written anew, it would be
// empty again, as createAndReopen() shows for a new user file.
void tst_Database::createKeepsExistingFiles()
{
    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    CUserSet users(dir.path());
    QVERIFY(users.open());
    QVERIFY(users.edit());
    users.m_password = QStringLiteral("stored-hash");
    QVERIFY(users.update());
    QFile::remove(Database::filePath(dir.path(), DbFile::Classes));
    // Ends the connections used so far, so that create() and the second users.open() have to go to
    // the files again. The same record set object is reused across the closing.
    Database::closeThreadConnections();

    QString error;
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(Database::filePath(dir.path(), DbFile::Classes)));
    QVERIFY(users.open());
    QCOMPARE(users.recordCount(), 1);
    QCOMPARE(users.m_password, QStringLiteral("stored-hash"));
}

// Each row lists the columns in their exact order, with the primary key first. The order is not
// always numeric: FILESERVER has s12 between s9 and s10, and USERS has s4 before s3. FLOW has d1
// to d3 before the b columns and d4 to d16 after them. Class, for example, comes to 1 + 20 + 10 +
// 2 + 3 = 36 names.
void tst_Database::columnOrder_data()
{
    QTest::addColumn<int>("file");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("Class") << int(DbFile::Classes) << "Class"
                           << QStringList{"sn"} + series("n", 1, 20) + series("s", 1, 10)
                                  + QStringList{"d1", "d2"} + series("f", 1, 3);
    QTest::newRow("FILESERVER") << int(DbFile::Arch) << "FILESERVER"
                                << QStringList{"sn"} + series("n", 1, 10) + series("s", 1, 9)
                                       + QStringList{"s12", "s10", "s11"} + series("m", 1, 3)
                                       + series("g", 1, 3) + series("d", 1, 3) + series("b", 1, 4);
    QTest::newRow("FLOW") << int(DbFile::Arch) << "FLOW"
                          << QStringList{"sn"} + series("n", 1, 10) + series("s", 1, 12) + series("m", 1, 3)
                                 + series("g", 1, 3) + series("d", 1, 3) + series("b", 1, 4)
                                 + series("d", 4, 16) + series("cr", 1, 15);
    QTest::newRow("USERS") << int(DbFile::Users) << "USERS"
                           << QStringList{"رقم معرف", "sn", "FilesBask", "ScanneBask", "FaxBask",
                                          "constant", "classes", "docser", "fileser", "docnew",
                                          "docadd", "docdel", "docmod", "printjob", "user", "password"}
                                  + series("ex", 1, 8) + QStringList{"s1", "s2", "s4", "s3", "d1", "d2"};
}

// Holds the file and the record set against one expected list, so that a column added or moved in
// only one of the two is caught.
void tst_Database::columnOrder()
{
    QFETCH(int, file);
    QFETCH(QString, table);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    const QString path = Database::filePath(dir.path(), DbFile(file));
    // The names are returned as plain string lists, since the connection and its query are gone
    // once withRawConnection() returns.
    const auto [names, keys] = withRawConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        QStringList names, keys;
        while (query.next()) {
            names.append(query.value("name").toString());
            if (query.value("pk").toInt() != 0)
                keys.append(query.value("name").toString());
        }
        return std::pair{names, keys};
    });
    QCOMPARE(names, expected);
    // Exactly one key column, and it is the first of the table.
    QCOMPARE(keys, QStringList{expected.constFirst()});

    // The record set binds the same columns in the same order.
    TableColumns bound;
    if (table == QLatin1String("Class"))
        bound = CClaSet::tableColumns();
    else if (table == QLatin1String("FILESERVER"))
        bound = CDFSet::tableColumns();
    else if (table == QLatin1String("FLOW"))
        bound = CFLOWSET::tableColumns();
    else
        bound = CUserSet::tableColumns();
    QStringList boundNames;
    for (const TableColumn &column : bound)
        boundNames.append(column.name);
    QCOMPARE(boundNames, expected);
}

void tst_Database::badFolderOrFile_data()
{
    QTest::addColumn<QString>("fileName");      // file put into the folder, if any
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QString>("expectedWords");

    QTest::newRow("missing folder") << QString() << QByteArray() << false << "مجلد قاعدة البيانات";
    QTest::newRow("missing file") << QString() << QByteArray() << true << "ملف قاعدة البيانات";
    QTest::newRow("not a database") << "SUS.db" << QByteArray("MARQELO users list\n").repeated(300) << true
                                    << "ليس قاعدة بيانات Marqelo";
    QTest::newRow("damaged database") << "SUS.db" << QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\xff')
                                      << true << "ليس قاعدة بيانات Marqelo";
}

// Runs each bad case through the record set, Database::connection() and Database::create(), and
// expects the same words in the error each time one of them refuses.
void tst_Database::badFolderOrFile()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, contents);
    QFETCH(bool, folderExists);
    QFETCH(QString, expectedWords);

    QTemporaryDir sandbox;
    const QString dataDir = sandbox.filePath(QStringLiteral("data"));
    // For the "missing folder" row the path stays uncreated, so the checks below can tell whether
    // opening made it.
    if (folderExists)
        QVERIFY(QDir().mkpath(dataDir));
    const QString path = Database::filePath(dataDir, DbFile::Users);
    if (!fileName.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }

    CUserSet users(dataDir);
    QVERIFY(!users.open());
    QVERIFY2(users.lastError().contains(expectedWords), qPrintable(users.lastError()));
    QVERIFY(!users.isOpen());
    // After a failed open the set reports both ends at once, so a loop that runs until isEOF()
    // does not start.
    QVERIFY(users.isEOF() && users.isBOF());
    QCOMPARE(users.recordCount(), 0);
    QVERIFY(!users.addNew());

    QString error;
    // The same refusal without a record set: the caller gets an invalid connection and the reason
    // in error.
    QVERIFY(!Database::connection(dataDir, DbFile::Users, &error).isValid());
    QVERIFY2(error.contains(expectedWords), qPrintable(error));

    // Nothing was created or changed.
    QCOMPARE(QFileInfo::exists(dataDir), folderExists);
    // SQLite by default creates a missing file on opening, so the absence of the file has to be
    // checked and not assumed.
    if (fileName.isEmpty())
        QVERIFY(!QFileInfo::exists(path));
    else
        QCOMPARE(DbFixture::contents(path), contents);
    if (folderExists) {
        QCOMPARE(QDir(dataDir).entryList(QDir::Files | QDir::Hidden).size(), fileName.isEmpty() ? 0 : 1);
        // create() does not replace the bad file either.
        const bool created = Database::create(dataDir, &error);
        // Among the rows with an existing folder, only "missing file" has an empty fileName, and
        // there create() must succeed. With a bad SUS.db in place it must fail and leave the bytes
        // as they are.
        QCOMPARE(created, fileName.isEmpty());
        if (!created) {
            QVERIFY2(error.contains(expectedWords), qPrintable(error));
            QCOMPARE(DbFixture::contents(path), contents);
        }
    } else {
        // create() fills an existing folder but does not make the folder itself.
        QVERIFY(!Database::create(dataDir, &error));
        QVERIFY(!QFileInfo::exists(dataDir));
    }
}

void tst_Database::newerSchemaRefused()
{
    QTemporaryDir made;
    QVERIFY(Database::create(made.path()));
    QTemporaryDir dir; // a path this process has not opened yet
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(QFile::copy(Database::filePath(made.path(), DbFile::Arch), path));
    withRawConnection(path, [](QSqlDatabase &db) {
        return QSqlQuery(db).exec(QStringLiteral("UPDATE marqelo_schema SET version = 99"));
    });
    const QByteArray before = contents(path);

    CDFSet set(dir.path());
    QVERIFY(!set.open());
    QVERIFY2(set.lastError().contains(QStringLiteral("إصدار أحدث")), qPrintable(set.lastError()));
    QCOMPARE(contents(path), before);
}

void tst_Database::lockedDatabase()
{
    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    Database::closeThreadConnections();
    Database::setBusyTimeout(0); // fail at once instead of waiting for the lock
    const QString path = Database::filePath(dir.path(), DbFile::Arch);

    CDFSet set(dir.path());
    withRawConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery lock(db);
        QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        QVERIFY(!set.open());
        QVERIFY2(set.lastError().contains(QStringLiteral("مقفلة")), qPrintable(set.lastError()));
        lock.exec(QStringLiteral("ROLLBACK"));
    });
    // Once the other side lets go, the same record set works.
    QVERIFY2(set.open(), qPrintable(set.lastError()));
    QCOMPARE(set.recordCount(), 1);
}

// The checks run in a helper process as a user who may not write the folders: the tests'
// own user, or "nobody" when that is root (root writes into read-only folders).
void tst_Database::readOnlyFolder()
{
    const QString helper = QCoreApplication::applicationDirPath() + QLatin1String("/tst_db_readonly");
    QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));

    QTemporaryDir sandbox;
    const QString emptyDir = sandbox.filePath(QStringLiteral("empty"));
    const QString dataDir = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(emptyDir));
    QVERIFY(QDir().mkpath(dataDir));
    QVERIFY(Database::create(dataDir));
    Database::closeThreadConnections();
    // "nobody" may not reach the build folder (a checkout under /root): the helper runs from
    // the sandbox instead.
    const QString sandboxHelper = sandbox.filePath(QStringLiteral("tst_db_readonly"));
    QVERIFY(QFile::copy(helper, sandboxHelper));
    const QFileDevice::Permissions readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    // QTemporaryDir makes its folder for the owner alone. Another user needs read and execute
    // rights on it to reach the folders inside, while the owner keeps the write right for the
    // later removal.
    QVERIFY(QFile::setPermissions(sandbox.path(), readOnly | QFileDevice::WriteOwner));
    QVERIFY(QFile::setPermissions(emptyDir, readOnly));
    // Readable by everyone, as in a shared folder, whatever the umask of the test run.
    for (const QFileInfo &file : QDir(dataDir).entryInfoList(QDir::Files))
        QVERIFY(QFile::setPermissions(file.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                           | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QVERIFY(QFile::setPermissions(dataDir, readOnly));
    QVERIFY(QFile::setPermissions(sandboxHelper, readOnly));
    // Declared after sandbox and so run before its destructor: an ordinary user cannot delete
    // files out of a folder without write permission, and the temporary folder would stay behind.
    const auto restore = qScopeGuard([&] {
        const QFileDevice::Permissions writable = readOnly | QFileDevice::WriteOwner;
        QFile::setPermissions(emptyDir, writable);
        QFile::setPermissions(dataDir, writable);
    });

    const QString path = Database::filePath(dataDir, DbFile::Users);
    const QByteArray before = contents(path);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR")); // root's, closed to another user
    process.setProcessEnvironment(environment);
    // Still writable in spite of the permission bits means the tests run with root's rights. The
    // helper is then started under user and group 65534 with the supplementary groups dropped, as
    // one of those could give access again. Otherwise the tests' own user is already restricted
    // and runs the helper from the build folder.
    if (folderIsWritable(dataDir)) {
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), sandboxHelper, emptyDir, dataDir});
    } else {
        process.start(helper, {emptyDir, dataDir});
    }
    // Also fails when the program could not be started at all, for instance without setpriv;
    // errorString() then gives the cause.
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    // The helper reports through its exit code, and its error output becomes the failure message.
    // A crash counts as a failure whatever code comes with it.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(dataDir).entryList(QDir::Files | QDir::Hidden).size(), 3); // no journal left
}

// New databases are shared by every account that reaches the folder: they get the permissions
// the umask gives any other new file there (the data files beside them), not owner-only ones.
void tst_Database::newFilesTakeTheUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("002, a group share") << 002 << 0664;
    QTest::newRow("077, kept private") << 077 << 0600;
}

void tst_Database::newFilesTakeTheUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    const mode_t before = ::umask(mode_t(mask));
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QTemporaryDir dir;
    QString error;
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(Database::filePath(dir.path(), file)).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), mode);
    }
}

// A database left owner-only by another account (as earlier releases made them) is refused
// with a message that says this account lacks the right to open it. Checked by a helper as an
// account other than the file's owner: "nobody" when the tests run as root.
void tst_Database::anotherAccountsOwnerOnlyFileIsNamed()
{
    const QString helper = QCoreApplication::applicationDirPath() + QLatin1String("/tst_db_readonly");
    QTemporaryDir sandbox;
    const QString dataDir = sandbox.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(dataDir));
    QVERIFY(Database::create(dataDir));
    Database::closeThreadConnections();
    const QString sandboxHelper = sandbox.filePath(QStringLiteral("tst_db_readonly"));
    QVERIFY(QFile::copy(helper, sandboxHelper));
    const QFileDevice::Permissions open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(sandbox.path(), open));
    QVERIFY(QFile::setPermissions(dataDir, open));
    QVERIFY(QFile::setPermissions(sandboxHelper, open));
    const QString users = Database::filePath(dataDir, DbFile::Users);
    QVERIFY(QFile::setPermissions(users, QFileDevice::ReadOwner | QFileDevice::WriteOwner));

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    process.setProcessEnvironment(environment);
    if (::geteuid() == 0) {
        process.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                  QStringLiteral("--clear-groups"), sandboxHelper,
                                                  QStringLiteral("--unreadable"), dataDir});
    } else {
        // The owner itself: it loses the right to read, as another account has none.
        QVERIFY(QFile::setPermissions(users, QFileDevice::WriteOwner));
        process.start(helper, {QStringLiteral("--unreadable"), dataDir});
    }
    QVERIFY2(process.waitForFinished(60000), qPrintable(process.errorString()));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             process.readAllStandardError().constData());
}

// A workstation whose SQLite cannot keep the text index refuses Arch.db at once, naming the
// SQLite it needs, instead of failing every later write; the file stays as it was.
void tst_Database::archiveNeedsTrigramSqlite()
{
    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    Database::closeThreadConnections();
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    const QByteArray before = contents(path);

    SchemaMigrations::assumeTextIndexSupport(false);
    // nullopt ends the assumption. The guard does this even when a QVERIFY leaves the function
    // early; otherwise later tests would find Arch.db refused.
    const auto restore = qScopeGuard([] { SchemaMigrations::assumeTextIndexSupport(std::nullopt); });
    QString error;
    QVERIFY(!Database::connection(dir.path(), DbFile::Arch, &error).isValid());
    QVERIFY2(error.contains(QLatin1String("SQLite 3.34")) && error.contains(QLatin1String("trigram")), qPrintable(error));
    CDFSet set(dir.path());
    QVERIFY(!set.open());
    QVERIFY2(set.lastError().contains(QLatin1String("SQLite 3.34")), qPrintable(set.lastError()));
    QCOMPARE(contents(path), before);
    // The other files do not need it: the login still works.
    QVERIFY(Database::connection(dir.path(), DbFile::Users).isValid());

    QTemporaryDir empty;
    QVERIFY(!Database::create(empty.path(), &error));
    QVERIFY2(error.contains(QLatin1String("SQLite 3.34")), qPrintable(error));
    // The refusal has to come before the first file is written: not even the class or user file,
    // which do not need the index, may be left in the folder.
    QVERIFY(QDir(empty.path()).isEmpty());
}

namespace {

// An Arch.db as an older release left it: version 1 with rows, then brought to version 2 by
// a workstation with (the index filled in one go) or without the trigram tokenizer.
bool writeOlderArchive(const QString &path, int rowCount, bool withOldIndex)
{
    return withRawConnection(path, [&](QSqlDatabase &db) {
        // Only the first step is run, which gives version 1 with its counter row at sn 1. The rows
        // added below therefore start at sn 2: row i gets sn i + 1.
        if (!SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(1)))
            return false;
        QSqlQuery query(db);
        if (!query.exec(QStringLiteral("BEGIN")))
            return false;
        for (int i = 1; i <= rowCount; ++i) {
            query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, m3) VALUES (?, 1, 1, ?, ?)"));
            query.addBindValue(i);
            query.addBindValue(QStringLiteral("file%1.tif").arg(i));
            query.addBindValue(QStringLiteral("وصف رقم %1 lease").arg(i));
            if (!query.exec())
                return false;
        }
        // Version 2 is written by hand instead of through the current steps. DELETE followed by
        // INSERT leaves a single version row, whatever the table held before.
        QStringList older{QStringLiteral("CREATE TABLE marqelo_schema (version INTEGER NOT NULL)"),
                          QStringLiteral("DELETE FROM marqelo_schema"),
                          QStringLiteral("INSERT INTO marqelo_schema VALUES (2)")};
        // The rows are already in the table when the trigger is created, so the trigger never sees
        // them; 'rebuild' reads them from FILESERVER into the index.
        if (withOldIndex) {
            older << QStringLiteral("CREATE VIRTUAL TABLE FILESERVER_fts USING fts5(s5, s6, m3, m1, content='FILESERVER', "
                                    "content_rowid='sn', tokenize='trigram case_sensitive 0', detail='none', columnsize=0)")
                  << QStringLiteral("CREATE TRIGGER FILESERVER_fts_insert AFTER INSERT ON FILESERVER BEGIN "
                                    "INSERT INTO FILESERVER_fts (rowid, s5, s6, m3, m1) VALUES (new.sn, new.s5, new.s6, new.m3, new.m1); END")
                  << QStringLiteral("INSERT INTO FILESERVER_fts (FILESERVER_fts) VALUES ('rebuild')");
        }
        for (const QString &statement : older) {
            // The version table may exist already, so a failure of that one statement is accepted.
            // Such an error does not end the transaction in SQLite, and the next statements still
            // run inside it.
            if (!query.exec(statement) && !statement.startsWith(QLatin1String("CREATE TABLE marqelo_schema")))
                return false;
        }
        return query.exec(QStringLiteral("COMMIT"));
    });
}

// The rows whose texts the index offers for text (every trigram of it), as "sn" numbers.
QList<int> indexedRows(const QSqlDatabase &db, const QString &text,
                       const QString &table = SchemaMigrations::textIndexTable())
{
    QStringList trigrams;
    // "lease" becomes "lea" AND "eas" AND "ase". An index with detail='none' cannot match phrases,
    // so the pieces are asked for one by one, and where they stand in the text is not checked. The
    // quotes keep characters such as the dot in "file2345.tif" from being read as query syntax.
    for (qsizetype i = 0; i + 3 <= text.size(); ++i)
        trigrams.append(QLatin1Char('"') + text.mid(i, 3) + QLatin1Char('"'));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? ORDER BY rowid").arg(table));
    query.addBindValue(trigrams.join(QLatin1String(" AND ")));
    QList<int> rows;
    // No row has the number -1, so a failed query cannot pass for an empty result.
    if (!query.exec())
        return {-1};
    while (query.next())
        rows.append(query.value(0).toInt());
    return rows;
}

// FTS5 takes commands as an INSERT into the column named like the table, and 'integrity-check'
// makes that INSERT fail when the index is found corrupt. All four indexes of Arch.db are checked,
// so this suits only a fully upgraded file. Which rows an index offers is tested separately with
// indexedRows().
bool indexIntact(const QSqlDatabase &db)
{
    for (const QString &table : {SchemaMigrations::textIndexTable(), SchemaMigrations::foldedIndexTable(),
                                 SchemaMigrations::pictureTextIndexTable(), SchemaMigrations::foldedPictureTextIndexTable()}) {
        if (!QSqlQuery(db).exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(table)))
            return false;
    }
    return true;
}

// The rows the flexible general search finds for phrase: the folded index offers them and the
// folding function's own test over the fields it reads decides, as the search composes it.
QList<int> flexiblyFound(const QSqlDatabase &db, const QString &phrase)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT %1(?)").arg(FoldSqlFunction::name()));
    query.addBindValue(phrase);
    if (!query.exec() || !query.next())
        return {-1};
    const QString folded = query.value(0).toString();
    query.finish();
    QStringList trigrams;
    for (qsizetype i = 0; i + 3 <= folded.size(); ++i)
        trigrams.append(QLatin1Char('"') + folded.mid(i, 3) + QLatin1Char('"'));
    const QStringList columns{QStringLiteral("s5"), QStringLiteral("s6"), QStringLiteral("m3"), QStringLiteral("m1"),
                              QStringLiteral("s2"), QStringLiteral("s3"), QStringLiteral("s4")};
    QStringList tests;
    for (const QString &column : columns)
        tests.append(QStringLiteral("%1(%2, ?)").arg(FoldSqlFunction::containsName(), column));
    query.prepare(QStringLiteral("SELECT sn FROM FILESERVER WHERE sn IN (SELECT rowid FROM %1 WHERE %1 MATCH ?) AND (%2) "
                                 "ORDER BY sn")
                      .arg(SchemaMigrations::foldedIndexTable(), tests.join(QLatin1String(" OR "))));
    query.addBindValue(trigrams.join(QLatin1String(" AND ")));
    for (qsizetype i = 0; i < columns.size(); ++i)
        query.addBindValue(folded);
    QList<int> rows;
    if (!query.exec())
        return {-1};
    while (query.next())
        rows.append(query.value(0).toInt());
    return rows;
}

} // namespace

void tst_Database::olderArchivesGetTheIndexInBatches_data()
{
    QTest::addColumn<bool>("withOldIndex");
    QTest::newRow("version 2 without the index") << false;
    QTest::newRow("version 2 with the index") << true;
}

// Every older Arch.db ends up with the same index over all its rows, and keeps it in step
// with later writes.
void tst_Database::olderArchivesGetTheIndexInBatches()
{
    QFETCH(bool, withOldIndex);
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    constexpr int rowCount = 2500; // more than two batches
    QVERIFY(writeOlderArchive(path, rowCount, withOldIndex));

    QString error;
    const QSqlDatabase db = Database::connection(dir.path(), DbFile::Arch, &error);
    QVERIFY2(db.isValid(), qPrintable(error));
    QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
    QCOMPARE(indexedRows(db, QStringLiteral("lease")).size(), rowCount);
    QCOMPARE(indexedRows(db, QStringLiteral("file2345.tif")), QList<int>{2346}); // sn 1 is the counter row
    QVERIFY(indexIntact(db));
    // Filled in batches, each index is merged into one b-tree afterwards: a search probes
    // every segment for every trigram of its phrase.
    for (const QString &index : {SchemaMigrations::textIndexTable(), SchemaMigrations::foldedIndexTable()})
        QCOMPARE(SchemaMigrations::indexSegments(db, index), 1);
    QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM marqelo_index_merge")).toInt(), 0);

    CDFSet set(dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 2346")));
    QVERIFY(set.edit());
    set.m_m3 = QStringLiteral("tenancy");
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    set.addNew();
    set.m_n1 = 9999;
    set.m_s6 = QStringLiteral("tenancy");
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    QCOMPARE(indexedRows(db, QStringLiteral("tenancy")), (QList<int>{2346, 2502}));
    QCOMPARE(indexedRows(db, QStringLiteral("lease")).size(), rowCount - 1);
    QVERIFY(indexIntact(db));
}

// Other workstations write while the old rows are being indexed: rows not yet reached are
// left to the fill, the others follow every write, and the index ends up right.
void tst_Database::writesDuringTheFillKeepTheIndexRight()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    // The 30 rows get sn 2 to 31, after the counter row.
    QVERIFY(writeOlderArchive(path, 30, false));
    withRawConnection(path, [](QSqlDatabase &db) {
        // This workstation upgrades and indexes the first batch, then stops.
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QSqlQuery query(db);
        // Plays the first batch by hand. The rows copied (sn up to 10) and the recorded progress
        // (done = 10) have to agree, because the progress decides which rows count as indexed and
        // which still wait.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER_fts (rowid, s5, s6, m3, m1) "
                                          "SELECT sn, s5, s6, m3, m1 FROM FILESERVER WHERE sn <= 10")));
        QVERIFY(query.exec(QStringLiteral("UPDATE marqelo_text_index_fill SET done = 10")));

        // Writes of another workstation: a row already indexed, rows still waiting, a new row.
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'tenancy' WHERE sn IN (5, 20)")));
        QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE sn IN (6, 21)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, m3) VALUES (99, 'tenancy')")));
        QVERIFY(indexIntact(db));

        // The fill (resumed by another process) takes the remaining rows as they are now.
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 7, &error), qPrintable(error));
        QVERIFY(indexIntact(db));
        // 5 followed its update directly, 20 was taken by the fill with its new text, and 32 is
        // the row added after 31.
        QCOMPARE(indexedRows(db, QStringLiteral("tenancy")), (QList<int>{5, 20, 32}));
        // Rows 5 and 20 lost the word through the update, 6 and 21 through the deletion, which
        // leaves 26.
        QCOMPARE(indexedRows(db, QStringLiteral("lease")).size(), 30 - 4);
        // SQL does the comparison and returns 1 when the progress has reached the last row to be
        // filled.
        QVERIFY(query.exec(QStringLiteral("SELECT done = last FROM marqelo_text_index_fill")) && query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    });
}

// The files written before the merge: their indexes were filled by the triggers and the
// batches in many segments. The upgrade lists every index once, the open merges each into one
// segment and takes it off the list; later writes leave small segments to FTS5's automerge.
void tst_Database::indexesOfEarlierFilesAreMergedOnce()
{
    QTemporaryDir dir;
    QString error;
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    withRawConnection(path, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // One transaction per card, as cards are added: a segment per commit in every index.
        for (int card = 1; card <= 6; ++card) {
            QVERIFY(query.exec(QStringLiteral("BEGIN")));
            query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, m3) VALUES (?, 1, 2, ?, 'عقد الإيجار')"));
            query.addBindValue(card);
            query.addBindValue(QStringLiteral("scan%1.jpg").arg(card));
            QVERIFY(query.exec());
            query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) VALUES (?, 1, last_insert_rowid(), 1, 'كشف الجرد')"));
            query.addBindValue(card);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
            QVERIFY(query.exec(QStringLiteral("COMMIT")));
        }
        // Back to version 14, before the list and the waiting tables.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE marqelo_index_merge")));
        QVERIFY(query.exec(QStringLiteral("DROP TABLE ") + FoldedIndexCatchUp::itemTable()));
        QVERIFY(query.exec(QStringLiteral("DROP TABLE ") + FoldedIndexCatchUp::pageTable()));
        QVERIFY(query.exec(QStringLiteral("UPDATE marqelo_schema SET version = 14")));
        for (const QString &index : SchemaMigrations::mergedIndexTables())
            QVERIFY2(SchemaMigrations::indexSegments(db, index) > 1, qPrintable(index));

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 2, &error), qPrintable(error)); // a few pages at a time
        for (const QString &index : SchemaMigrations::mergedIndexTables())
            QVERIFY2(SchemaMigrations::indexSegments(db, index) == 1, qPrintable(index));
        QVERIFY(query.exec(QStringLiteral("SELECT COUNT(*) FROM marqelo_index_merge")) && query.next());
        QCOMPARE(query.value(0).toInt(), 0);
        query.finish();
        QVERIFY(indexIntact(db));
        QCOMPARE(indexedRows(db, QStringLiteral("scan4.jpg")).size(), 1);
        QCOMPARE(indexedRows(db, QStringLiteral("عقد الايجار"), SchemaMigrations::foldedIndexTable()).size(), 6);
        QCOMPARE(indexedRows(db, QStringLiteral("الجرد"), SchemaMigrations::pictureTextIndexTable()).size(), 6);

        // Nothing listed: the next open merges nothing, and a new card adds a segment of its own.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5) VALUES (7, 1, 1, 'late.pdf')")));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 2, &error), qPrintable(error));
        QCOMPARE(SchemaMigrations::indexSegments(db, SchemaMigrations::textIndexTable()), 2);
    });
}

// An Arch.db of version 4 with rows gets the index of folded texts: empty at first, the old
// rows waiting for the fill, which indexes them in batches while writes go on.
void tst_Database::version4ArchiveGetsTheFoldedIndexInBatches()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    constexpr int rowCount = 30;
    QVERIFY(writeOlderArchive(path, rowCount, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(4), &error), qPrintable(error));
        // Finishes the index of unfolded texts first, so that the upgrade below leaves only the
        // folded one waiting.
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
        QSqlQuery query(db);
        // Puts a word with vowel marks before each description except the counter row's. Folding
        // drops the marks and turns the final ى into ي, so the searches below use "مستشفي".
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'مُسْتَشْفَى ' || m3 WHERE sn > 1")));

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QCOMPARE(SchemaMigrations::version(db), int(SchemaMigrations::steps(DbFile::Arch).size()));
        const QString folded = SchemaMigrations::foldedIndexTable();
        // Empty although 30 rows hold the word: the upgrade creates the index but leaves the rows
        // already there to the fill.
        QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), QList<int>{});

        // A waiting row changed and a new row: the first is left to the fill, the second indexed.
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'عيادة' WHERE sn = 5")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, m3) VALUES (99, 'مستشفى جديد')")));
        // Counter row plus 30 rows end at sn 31, so the new row is 32. The changed row 5 must not
        // appear early.
        QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), QList<int>{rowCount + 2});

        QVERIFY2(SchemaMigrations::completeTextIndex(db, 7, &error), qPrintable(error));
        QVERIFY(indexIntact(db));
        QList<int> expected;
        // All rows from 2 to 32 except 5, whose text was replaced before the fill got to it; the
        // next check finds it under its new word, with ة folded to ه.
        for (int sn = 2; sn <= rowCount + 2; ++sn) {
            if (sn != 5)
                expected.append(sn);
        }
        QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), expected);
        QCOMPARE(indexedRows(db, QStringLiteral("عياده"), folded), QList<int>{5});
        QVERIFY(query.exec(QStringLiteral("SELECT done = last FROM marqelo_folded_index_fill")) && query.next());
        QCOMPARE(query.value(0).toInt(), 1);
    });
}

// The text read off pictures before its indexes existed: every row of the queue is kept as
// it was (read, unreadable, claimed, retried), the read texts are found through both indexes,
// and later reads, changes and removals keep the indexes right.
void tst_Database::version6ArchiveKeepsAndIndexesPictureText()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(writeOlderArchive(path, 3, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        // Gives the first column of the first row, or an invalid QVariant, which reads as 0, when
        // the statement fails or finds nothing.
        const auto value = [&db](const QString &sql) {
            QSqlQuery query(db);
            return query.exec(sql) && query.next() ? query.value(0) : QVariant();
        };
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(6), &error), qPrintable(error));
        QSqlQuery query(db);
        // One row for each kind the queue can hold: text read (state 1), unreadable with a reason
        // (state 2), and still pending but claimed, with three tries (state 0).
        QVERIFY(query.exec(QStringLiteral(
            "INSERT INTO OCRTEXT (n1, n2, state, text, reason, claimed_by, claimed_at, tries) VALUES "
            "(1, 1, 1, 'طلب إجازة مُسْتَشْفَى', '', '', 0, 0), "
            "(2, 1, 2, '', 'الملف فارغ', '', 0, 0), "
            "(3, 1, 0, '', '', 'host:42', 1700000000, 3)")));

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
        QVERIFY(query.exec(QStringLiteral("SELECT n1, n2, state, text, reason, claimed_by, claimed_at, tries "
                                          "FROM OCRTEXT ORDER BY n1")));
        QStringList rows;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < 8; ++i)
                values.append(query.value(i).toString());
            rows.append(values.join(QLatin1Char('|')));
        }
        // Empty fields stay visible as neighbouring bars, so a value that slipped into the next
        // column would change the string.
        QCOMPARE(rows, (QStringList{QStringLiteral("1|1|1|طلب إجازة مُسْتَشْفَى|||0|0"),
                                    QStringLiteral("2|1|2||الملف فارغ||0|0"),
                                    QStringLiteral("3|1|0|||host:42|1700000000|3")}));
        // Each picture item still has one row: queueing it again changes nothing.
        QVERIFY(query.exec(QStringLiteral("INSERT OR IGNORE INTO OCRTEXT (n1, n2, state) VALUES (1, 1, 0)")));
        // The insert is ignored only while n1 and n2 together are unique in the upgraded table.
        // Had that constraint been lost, there would be four rows.
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM OCRTEXT")).toInt(), 3);

        const QString exact = SchemaMigrations::pictureTextIndexTable();
        const QString folded = SchemaMigrations::foldedPictureTextIndexTable();
        // The indexes refer to rows by id, so the ids are read back from the table rather than
        // assumed to follow n1.
        const int first = value(QStringLiteral("SELECT id FROM OCRTEXT WHERE n1 = 1")).toInt();
        const int third = value(QStringLiteral("SELECT id FROM OCRTEXT WHERE n1 = 3")).toInt();
        QCOMPARE(indexedRows(db, QStringLiteral("إجازة"), exact), QList<int>{first});
        // Found although the stored text has إ, ة and vowel marks, since both words are given in
        // folded form.
        QCOMPARE(indexedRows(db, QStringLiteral("اجازه مستشفي"), folded), QList<int>{first});
        // The other index keeps the text as written, marks included, so the folded spelling finds
        // nothing there.
        QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), exact), QList<int>{});

        // A pending picture is read, a read one read again, then removed with its card.
        QVERIFY(query.exec(QStringLiteral("UPDATE OCRTEXT SET state = 1, text = 'عقد إيجار' WHERE n1 = 3")));
        QVERIFY(query.exec(QStringLiteral("UPDATE OCRTEXT SET text = 'شهادة' WHERE n1 = 1")));
        QCOMPARE(indexedRows(db, QStringLiteral("ايجار"), folded), QList<int>{third});
        QCOMPARE(indexedRows(db, QStringLiteral("إجازة"), exact), QList<int>{});
        QCOMPARE(indexedRows(db, QStringLiteral("اجازه"), folded), QList<int>{});
        QVERIFY(query.exec(QStringLiteral("DELETE FROM OCRTEXT WHERE n1 = 3")));
        QCOMPARE(indexedRows(db, QStringLiteral("ايجار"), folded), QList<int>{});
        QCOMPARE(indexedRows(db, QStringLiteral("إيجار"), exact), QList<int>{});
        QVERIFY(indexIntact(db));
    });
}

void tst_Database::missingFoldedIndexIsMadeAndFilled_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QString>("dropped"); // dropped afterwards: a part of the index lost
    // A build held only a placeholder for version 5, so its files reached 6 without the index
    // of folded texts; a build of version 7 then added the picture indexes on top.
    QTest::newRow("placeholder 5, at version 6") << 6 << QString();
    QTest::newRow("placeholder 5, at version 7") << 7 << QString();
    // A file that lost one trigger: rows written meanwhile are not in the index.
    QTest::newRow("one trigger missing") << 7 << QStringLiteral("TRIGGER FILESERVER_fold_update");
}

// Whatever a file lacks of the folded index is made when it is opened and filled with every
// row, which the flexible search then finds; the index stays right with later writes.
void tst_Database::missingFoldedIndexIsMadeAndFilled()
{
    QFETCH(int, version);
    QFETCH(QString, dropped);
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    constexpr int rowCount = 30;
    QVERIFY(writeOlderArchive(path, rowCount, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        SchemaMigrations::Steps steps = SchemaMigrations::steps(DbFile::Arch).first(version);
        if (dropped.isEmpty())
            steps[4] = {}; // the placeholder of version 5
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, steps, &error), qPrintable(error));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
        QSqlQuery query(db);
        if (!dropped.isEmpty())
            QVERIFY(query.exec(QStringLiteral("DROP ") + dropped));
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'مُسْتَشْفَى ' || m3 WHERE sn > 1")));
        QCOMPARE(db.tables().contains(SchemaMigrations::foldedIndexTable()), !dropped.isEmpty());
    });

    QString error;
    const QSqlDatabase db = Database::connection(dir.path(), DbFile::Arch, &error);
    QVERIFY2(db.isValid(), qPrintable(error));
    QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
    const QString folded = SchemaMigrations::foldedIndexTable();
    QList<int> everyRow;
    for (int sn = 2; sn <= rowCount + 1; ++sn) // sn 1 is the counter row
        everyRow.append(sn);
    QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), everyRow);
    QVERIFY(indexIntact(db));

    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'عيادة' WHERE sn = 5")));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE sn = 6")));
    QCOMPARE(indexedRows(db, QStringLiteral("عياده"), folded), QList<int>{5});
    QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded).size(), rowCount - 2);
    // The index of the texts as stored was whole and is left as it was.
    QCOMPARE(indexedRows(db, QStringLiteral("lease")).size(), rowCount - 2);
    QVERIFY(indexIntact(db));
}

// A program that starts while another workstation holds the write lock opens the archive and
// searches it: nothing is left to index, so it has no reason to wait for the lock.
void tst_Database::firstOpenWhileAnotherWorkstationWrites()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(writeOlderArchive(path, 5, false));
    withRawConnection(path, [](QSqlDatabase &db) {
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
    });
    Database::setBusyTimeout(300); // longer than a read takes, far shorter than the write

    const QString other = QStringLiteral("other workstation");
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
        writer.setDatabaseName(path);
        QVERIFY(writer.open());
        FoldSqlFunction::install(writer);
        QSqlQuery write(writer);
        QVERIFY(write.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(write.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, m3) VALUES (77, 1, 1, 'lease')")));

        CDFSet set(dir.path());
        QVERIFY2(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE m3 LIKE ? ORDER BY sn"), {QStringLiteral("%lease%")}),
                 qPrintable(set.lastError()));
        QCOMPARE(set.recordCount(), 5); // the other workstation's row is not written yet

        QVERIFY(write.exec(QStringLiteral("COMMIT")));
        writer.close();
    }
    QSqlDatabase::removeDatabase(other);
}

// The page texts an archive of version 7 holds are tied to the picture item that has their
// number, and go when it goes; one whose item was removed earlier is tied to none.
void tst_Database::pageTextsOfVersion7BelongToTheirPictures()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(writeOlderArchive(path, 0, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        const auto count = [&db](const QString &sql) {
            QSqlQuery query(db);
            return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
        };
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(7), &error), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5) VALUES "
                                          "(4, 1, 2, 'a.png'), (4, 2, 1, 'b.pdf'), (5, 1, 2, 'c.png')")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text) VALUES "
                                          "(4, 1, 1, 'عقد'), (4, 3, 1, 'رسالة قديمة'), (5, 1, 0, '')")));

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QVERIFY(query.exec(QStringLiteral("SELECT o.n1, o.n2, o.text, o.item_sn = IFNULL(f.sn, 0), o.read_size "
                                          "FROM OCRTEXT o LEFT JOIN FILESERVER f ON f.n1 = o.n1 AND f.n2 = o.n2 "
                                          "AND f.n3 = 2 ORDER BY o.n1, o.n2")));
        QStringList rows;
        while (query.next()) {
            rows.append(QStringLiteral("%1/%2 %3 %4 %5").arg(query.value(0).toInt()).arg(query.value(1).toInt())
                            .arg(query.value(2).toString()).arg(query.value(3).toInt()).arg(query.value(4).toInt()));
        }
        QCOMPARE(rows, (QStringList{QStringLiteral("4/1 عقد 1 -1"), QStringLiteral("4/3 رسالة قديمة 1 -1"),
                                    QStringLiteral("5/1  1 -1")}));
        QCOMPARE(count(QStringLiteral("SELECT item_sn FROM OCRTEXT WHERE n1 = 4 AND n2 = 3")), 0);

        // A file item's removal leaves page texts alone; a picture's takes its own.
        QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE n1 = 4 AND n2 = 2")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OCRTEXT")), 3);
        QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE n1 = 4 AND n2 = 1")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OCRTEXT WHERE n1 = 4 AND n2 = 1")), 0);
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET n3 = 1 WHERE n1 = 5")));
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM OCRTEXT WHERE n1 = 5")), 0);
        QVERIFY(indexIntact(db));
    });
}

// An archive of version 9 holds its texts folded the old way (no-break spaces, direction
// marks and presentation forms kept) in both contentless indexes. The upgrade removes every
// row of the old folding and indexes the rows folded anew (the page texts at once, the items
// in batches), so that the new phrase finds them, the old folding finds nothing, and a row
// removed later leaves nothing behind; the page texts get the index without spaces too.
void tst_Database::version9ArchiveIsFoldedAnew()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    QVERIFY(writeOlderArchive(path, 0, false));
    const QString notes = QStringLiteral("طلب\u00A0إجازة \u200Fمستشفى");
    const QString notesFoldedBefore = QStringLiteral("طلب\u00A0اجازه \u200Fمستشفي");
    const QString page = QStringLiteral("تقرير \uFEE3\uFEAE\uFEA3\uFE92\uFE8E الم ست شفى");
    const QString pageFoldedBefore = QStringLiteral("تقرير \uFEE3\uFEAE\uFEA3\uFE92\uFE8E الم ست شفي");
    withRawConnection(path, [&](QSqlDatabase &db) {
        const auto value = [&db](const QString &sql) {
            QSqlQuery query(db);
            return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
        };
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(9), &error), qPrintable(error));
        QSqlQuery query(db);
        // The rows, then their index entries replaced by what the old folding wrote.
        query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, m3) VALUES (1, 1, 2, 'a.png', ?)"));
        query.addBindValue(notes);
        QVERIFY(query.exec());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) "
                                          "SELECT 1, 1, sn, 1, '' FROM FILESERVER WHERE n1 = 1")));
        query.prepare(QStringLiteral("UPDATE OCRTEXT SET text = ? WHERE n1 = 1"));
        query.addBindValue(page);
        QVERIFY(query.exec());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER_fold (FILESERVER_fold, rowid, s5, s6, m3, m1) "
                                          "SELECT 'delete', sn, marqelo_fold(s5), marqelo_fold(s6), marqelo_fold(m3), "
                                          "marqelo_fold(m1) FROM FILESERVER WHERE n1 = 1")));
        query.prepare(QStringLiteral("INSERT INTO FILESERVER_fold (rowid, s5, s6, m3, m1) "
                                     "SELECT sn, 'a.png', '', ?, '' FROM FILESERVER WHERE n1 = 1"));
        query.addBindValue(notesFoldedBefore);
        QVERIFY(query.exec());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT_fold (OCRTEXT_fold, rowid, text) "
                                          "SELECT 'delete', id, marqelo_fold(text) FROM OCRTEXT")));
        query.prepare(QStringLiteral("INSERT INTO OCRTEXT_fold (rowid, text) SELECT id, ? FROM OCRTEXT"));
        query.addBindValue(pageFoldedBefore);
        QVERIFY(query.exec());
        const QString cards = SchemaMigrations::foldedIndexTable();
        const QString pages = SchemaMigrations::foldedPictureTextIndexTable();
        const int item = value(QStringLiteral("SELECT sn FROM FILESERVER WHERE n1 = 1"));
        const int text = value(QStringLiteral("SELECT id FROM OCRTEXT"));
        QCOMPARE(indexedRows(db, QStringLiteral("طلب اجازه"), cards), QList<int>{});
        QCOMPARE(indexedRows(db, QStringLiteral("\uFEE3\uFEAE\uFEA3"), pages), QList<int>{text});

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
        // The page texts are indexed anew at once, the items wait for the fill.
        QCOMPARE(indexedRows(db, QStringLiteral("تقرير مرحبا"), pages), QList<int>{text});
        QCOMPARE(indexedRows(db, QStringLiteral("\uFEE3\uFEAE\uFEA3"), pages), QList<int>{});
        QCOMPARE(indexedRows(db, QStringLiteral("\u00A0اج"), cards), QList<int>{});
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
        QCOMPARE(indexedRows(db, QStringLiteral("طلب اجازه مستشفي"), cards), QList<int>{item});
        QCOMPARE(indexedRows(db, QStringLiteral("\u00A0اج"), cards), QList<int>{});
        const QString squeezed = SchemaMigrations::squeezedPictureTextIndexTable();
        QCOMPARE(indexedRows(db, QStringLiteral("مرحباالمستشفي"), squeezed), QList<int>{text});

        // Written and removed after the upgrade: nothing of either folding stays behind.
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'عيادة' WHERE n1 = 1")));
        QCOMPARE(indexedRows(db, QStringLiteral("طلب اجازه"), cards), QList<int>{});
        QCOMPARE(indexedRows(db, QStringLiteral("عياده"), cards), QList<int>{item});
        QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE n1 = 1")));
        QCOMPARE(value(QStringLiteral("SELECT COUNT(*) FROM OCRTEXT")), 0);
        for (const QString &table : {cards, pages, squeezed}) {
            QSqlQuery rows(db);
            QVERIFY(rows.exec(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH '\"a.p\" OR \"عيا\" OR \"تقر\" OR \"مرح\" OR \"شفي\" OR \"\uFEE3\uFEAE\uFEA3\"'")
                                  .arg(table)));
            QVERIFY2(!rows.next(), qPrintable(table));
        }
        QVERIFY(indexIntact(db));
    });
}

// An archive of version 14 has both indexes over the item's four texts only. The upgrade makes
// them anew over the card's name, notes and editor as well: every old row waits for the fill,
// which indexes it in batches with all seven fields, a row written meanwhile is indexed at
// once, and later changes to the card's fields follow.
void tst_Database::version14ArchiveIndexesTheCardFields()
{
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    constexpr int rowCount = 30;
    QVERIFY(writeOlderArchive(path, rowCount, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(14), &error), qPrintable(error));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET s2 = 'عقد صيانة', s3 = 'يراجع آخر السنة', "
                                          "s4 = 'أحمد' WHERE sn > 1")));
        const QString folded = SchemaMigrations::foldedIndexTable();
        QCOMPARE(indexedRows(db, QStringLiteral("lease")).size(), rowCount);
        QCOMPARE(indexedRows(db, QStringLiteral("عقد صيانة")), QList<int>{});

        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error), qPrintable(error));
        QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
        // Everything waits for the fill but what is written now.
        QCOMPARE(indexedRows(db, QStringLiteral("lease")), QList<int>{});
        QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, s2, s4) VALUES (99, 'عقد صيانة جديد', 'سالم')")));
        QCOMPARE(indexedRows(db, QStringLiteral("عقد صيانة")), QList<int>{rowCount + 2});
        QCOMPARE(indexedRows(db, QStringLiteral("سالم"), folded), QList<int>{rowCount + 2});

        QVERIFY2(SchemaMigrations::completeTextIndex(db, 7, &error), qPrintable(error));
        QVERIFY(indexIntact(db));
        QList<int> old;
        for (int sn = 2; sn <= rowCount + 1; ++sn)
            old.append(sn);
        QCOMPARE(indexedRows(db, QStringLiteral("lease")), old);
        QCOMPARE(indexedRows(db, QStringLiteral("عقد صيانة")), old + QList<int>{rowCount + 2});
        QCOMPARE(indexedRows(db, QStringLiteral("آخر السنة")), old);
        QCOMPARE(indexedRows(db, QStringLiteral("احمد"), folded), old);
        QCOMPARE(indexedRows(db, QStringLiteral("اخر السنه"), folded), old);

        // A card renamed and given another editor is found by the new ones only.
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET s2 = 'عقد تنظيف', s4 = 'سالم' WHERE sn = 5")));
        QCOMPARE(indexedRows(db, QStringLiteral("عقد تنظيف")), QList<int>{5});
        QCOMPARE(indexedRows(db, QStringLiteral("سالم"), folded), (QList<int>{5, rowCount + 2}));
        QVERIFY(!indexedRows(db, QStringLiteral("احمد"), folded).contains(5));
        QVERIFY(indexIntact(db));
    });
}

namespace {

// Runs the plain sqlite3 shell on path with sql on its standard input, stopping at the first
// error; its standard output, or a failure that names what the shell said.
QByteArray sqliteShell(const QStringList &arguments, const QByteArray &input, bool *ok)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), QStringList{QStringLiteral("-bail")} + arguments);
    *ok = shell.waitForStarted();
    if (!*ok)
        return "sqlite3 did not start: " + shell.errorString().toUtf8();
    shell.write(input);
    shell.closeWriteChannel();
    *ok = shell.waitForFinished(60000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    const QByteArray errors = shell.readAllStandardError();
    if (!errors.isEmpty())
        *ok = false;
    return *ok ? shell.readAllStandardOutput() : errors;
}

} // namespace

// The plain sqlite3 shell, which has none of the program's functions, inserts, changes and
// deletes items and page texts; the rows it wrote wait, the flexible search's index finds them
// once the program has caught up, and the standard backup by dump restores a working archive.
void tst_Database::plainShellWritesAreCaughtUp()
{
    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    const QString folded = SchemaMigrations::foldedIndexTable();
    const QString pages = SchemaMigrations::foldedPictureTextIndexTable();
    const QString squeezed = SchemaMigrations::squeezedPictureTextIndexTable();
    QSqlDatabase db = Database::connection(dir.path(), DbFile::Arch);
    QSqlQuery query(db);
    // Written by the program: folded at once.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, m3) VALUES (1, 1, 2, 'مُسْتَشْفَى قديم'), "
                                      "(2, 1, 1, 'مخزن')")));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text) VALUES (1, 1, 1, 'شهادة')")));
    const int first = scalar(path, QStringLiteral("SELECT sn FROM FILESERVER WHERE n1 = 1")).toInt();
    const int firstPage = scalar(path, QStringLiteral("SELECT id FROM OCRTEXT WHERE n1 = 1")).toInt();
    QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), QList<int>{first});
    QCOMPARE(indexedRows(db, QStringLiteral("شهاده"), pages), QList<int>{firstPage});

    bool ok = false;
    const QByteArray said = sqliteShell({path}, QStringLiteral(
        "INSERT INTO FILESERVER (n1, n2, n3, m3) VALUES (3, 1, 1, 'عيادة الأسنان');\n"
        "UPDATE FILESERVER SET m3 = 'مدرسة' WHERE n1 = 1;\n"
        "DELETE FROM FILESERVER WHERE n1 = 2;\n"
        "UPDATE OCRTEXT SET text = 'إجازة مَرَضِيّة' WHERE n1 = 1;\n"
        "INSERT INTO OCRTEXT (n1, n2, state, text) VALUES (3, 1, 1, 'عقد إيجار');\n"
        // The card's fields: a card known by its name alone, an editor given to another.
        "INSERT INTO FILESERVER (n1, n2, n3, s2) VALUES (4, 1, 1, 'عقد صِيانة المبنى');\n"
        "UPDATE FILESERVER SET s4 = 'سالم' WHERE n1 = 3;\n").toUtf8(), &ok);
    QVERIFY2(ok, said.constData());
    const int added = scalar(path, QStringLiteral("SELECT sn FROM FILESERVER WHERE n1 = 3")).toInt();
    const int addedPage = scalar(path, QStringLiteral("SELECT id FROM OCRTEXT WHERE n1 = 3")).toInt();
    const int nameOnly = scalar(path, QStringLiteral("SELECT sn FROM FILESERVER WHERE n1 = 4")).toInt();

    // Until the catch-up the rows the shell wrote are not in the folded indexes, and nothing
    // of what they held before is left there; the index of the texts as stored has them.
    QCOMPARE(FoldedIndexCatchUp::pending(db), 5);
    QCOMPARE(indexedRows(db, QStringLiteral("مستشفي"), folded), QList<int>{});
    QCOMPARE(indexedRows(db, QStringLiteral("عياده"), folded), QList<int>{});
    QCOMPARE(flexiblyFound(db, QStringLiteral("عقد صيانه")), QList<int>{});
    QCOMPARE(indexedRows(db, QStringLiteral("عقد صِيانة")), QList<int>{nameOnly});
    QCOMPARE(indexedRows(db, QStringLiteral("شهاده"), pages), QList<int>{});
    QVERIFY(indexIntact(db));

    // The standard backup by dump, taken with rows still waiting.
    const QByteArray dump = sqliteShell({path, QStringLiteral(".dump")}, {}, &ok);
    QVERIFY2(ok, dump.constData());
    QTemporaryDir restored;
    QVERIFY(restored.isValid());
    const QString restoredPath = Database::filePath(restored.path(), DbFile::Arch);
    const QByteArray restoring = sqliteShell({restoredPath}, dump, &ok);
    QVERIFY2(ok, restoring.constData());

    qint64 caughtUp = 0;
    QString error;
    QVERIFY2(FoldedIndexCatchUp::run(db, 1, &error, &caughtUp), qPrintable(error));
    QCOMPARE(caughtUp, 5);
    QCOMPARE(FoldedIndexCatchUp::pending(db), 0);
    // Caught up in many batches, so in many segments: the indexes are merged as after a fill.
    QCOMPARE(scalar(path, QStringLiteral("SELECT group_concat(name) FROM (SELECT name FROM marqelo_index_merge ORDER BY name)"))
                 .toString(),
             QStringLiteral("FILESERVER_fold,OCRTEXT_fold,OCRTEXT_squeezed"));
    QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
    QCOMPARE(SchemaMigrations::indexSegments(db, folded), 1);
    QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM marqelo_index_merge")).toInt(), 0);
    // The first catch-up of the restored file runs when the program opens it.
    for (const QString &folder : {dir.path(), restored.path()}) {
        const QSqlDatabase archive = Database::connection(folder, DbFile::Arch, &error);
        QVERIFY2(archive.isValid(), qPrintable(error));
        QCOMPARE(FoldedIndexCatchUp::pending(archive), 0);
        QCOMPARE(indexedRows(archive, QStringLiteral("عياده الاسنان"), folded), QList<int>{added});
        QCOMPARE(indexedRows(archive, QStringLiteral("مدرسه"), folded), QList<int>{first});
        QCOMPARE(indexedRows(archive, QStringLiteral("مستشفي"), folded), QList<int>{});
        QCOMPARE(indexedRows(archive, QStringLiteral("مخزن"), folded), QList<int>{});
        QCOMPARE(indexedRows(archive, QStringLiteral("اجازه مرضيه"), pages), QList<int>{firstPage});
        QCOMPARE(indexedRows(archive, QStringLiteral("عقدايجار"), squeezed), QList<int>{addedPage});
        QCOMPARE(indexedRows(archive, QStringLiteral("شهاده"), pages), QList<int>{});
        QCOMPARE(flexiblyFound(archive, QStringLiteral("عقد صيانه المبني")), QList<int>{nameOnly});
        QCOMPARE(flexiblyFound(archive, QStringLiteral("سالم")), QList<int>{added});
        QCOMPARE(flexiblyFound(archive, QStringLiteral("عياده الاسنان")), QList<int>{added});
        QVERIFY(indexIntact(archive));
        QVERIFY(QSqlQuery(archive).exec(QStringLiteral("INSERT INTO %1 (%1) VALUES ('integrity-check')").arg(squeezed)));

        // The program's own writes to the restored file are folded at once again.
        QSqlQuery write(archive);
        QVERIFY(write.exec(QStringLiteral("UPDATE FILESERVER SET m3 = 'مَكْتَبَة' WHERE n1 = 3")));
        QCOMPARE(indexedRows(archive, QStringLiteral("مكتبه"), folded), QList<int>{added});
        QCOMPARE(FoldedIndexCatchUp::pending(archive), 0);
    }
}

void tst_Database::upgradedArchiveNeedsNoFoldingToWrite_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 14, three steps in one open") << 14;
    QTest::newRow("version 16") << 16;
}

// An archive whose triggers call the folding is upgraded on its first open: none of the file's
// own triggers calls a function of the program any more, every old row is folded anew with the
// card's fields and nothing of the old entries stays, the indexes are merged, and from then on
// the plain shell writes it. A refill of the folded index keeps to the waiting table.
void tst_Database::upgradedArchiveNeedsNoFoldingToWrite()
{
    QFETCH(int, version);
    QTemporaryDir dir;
    const QString path = Database::filePath(dir.path(), DbFile::Arch);
    constexpr int rowCount = 30;
    QVERIFY(writeOlderArchive(path, rowCount, false));
    withRawConnection(path, [&](QSqlDatabase &db) {
        QString error;
        QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(version), &error),
                 qPrintable(error));
        QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET s2 = 'عقد صِيانة', s4 = 'أحمد' WHERE sn > 1")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text) VALUES (1, 1, 1, 'شهادة')")));
    });
    QList<int> old;
    for (int sn = 2; sn <= rowCount + 1; ++sn) // sn 1 is the counter row
        old.append(sn);

    QString error;
    const QSqlDatabase db = Database::connection(dir.path(), DbFile::Arch, &error);
    QVERIFY2(db.isValid(), qPrintable(error));
    QCOMPARE(SchemaMigrations::version(db), SchemaMigrations::latestVersion(DbFile::Arch));
    QSqlQuery query(db);
    for (const QString &function : {FoldSqlFunction::name(), FoldSqlFunction::squeezedName(),
                                    FoldSqlFunction::containsName(), FoldSqlFunction::pageHoldsName()}) {
        query.prepare(QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'trigger' "
                                     "AND instr(sql, ?) > 0"));
        query.addBindValue(function + QLatin1Char('('));
        QVERIFY(query.exec() && query.next());
        QVERIFY2(query.value(0).isNull(), qPrintable(query.value(0).toString()));
    }
    query.finish();
    QCOMPARE(FoldedIndexCatchUp::pending(db), 0);
    QCOMPARE(flexiblyFound(db, QStringLiteral("عقد صيانه")), old);
    QCOMPARE(flexiblyFound(db, QStringLiteral("احمد")), old);
    QCOMPARE(flexiblyFound(db, QStringLiteral("lease")), old);
    QCOMPARE(indexedRows(db, QStringLiteral("عقد صِيانة")), old);
    QCOMPARE(indexedRows(db, QStringLiteral("شهاده"), SchemaMigrations::foldedPictureTextIndexTable()).size(), 1);
    QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM marqelo_index_merge")).toInt(), 0);
    // The folded indexes, made anew by the upgrade and filled by the catch-up in batches.
    for (const QString &index : {SchemaMigrations::foldedIndexTable(), SchemaMigrations::foldedPictureTextIndexTable(),
                                 SchemaMigrations::squeezedPictureTextIndexTable()})
        QCOMPARE(SchemaMigrations::indexSegments(db, index), 1);
    QVERIFY(indexIntact(db));

    // A renamed card leaves nothing of its old name in the folded index.
    QVERIFY(query.exec(QStringLiteral("UPDATE FILESERVER SET s2 = 'عقد تنظيف' WHERE sn = 5")));
    QCOMPARE(indexedRows(db, QStringLiteral("عقد صيانه"), SchemaMigrations::foldedIndexTable()).size(), rowCount - 1);
    QCOMPARE(flexiblyFound(db, QStringLiteral("عقد تنظيف")), QList<int>{5});

    bool ok = false;
    const QByteArray said = sqliteShell({path}, QStringLiteral(
        "INSERT INTO FILESERVER (n1, n2, n3, s2) VALUES (99, 1, 1, 'ملف الموظف');\n"
        "UPDATE FILESERVER SET s3 = 'يُراجَع آخر السنة' WHERE sn = 6;\n"
        "DELETE FROM FILESERVER WHERE sn = 7;\n").toUtf8(), &ok);
    QVERIFY2(ok, said.constData());
    QVERIFY2(FoldedIndexCatchUp::run(db, 1000, &error), qPrintable(error));
    QCOMPARE(flexiblyFound(db, QStringLiteral("ملف الموظف")), QList<int>{rowCount + 2});
    QCOMPARE(flexiblyFound(db, QStringLiteral("يراجع اخر السنه")), QList<int>{6});
    QVERIFY(!flexiblyFound(db, QStringLiteral("عقد صيانه")).contains(7));
    QVERIFY(indexIntact(db));

    // The fill of the folded index, asked for again, indexes every row once.
    QVERIFY(query.exec(QStringLiteral("UPDATE marqelo_folded_index_fill SET done = 0, last = (SELECT MAX(sn) FROM FILESERVER)")));
    QVERIFY2(SchemaMigrations::completeTextIndex(db, 7, &error), qPrintable(error));
    QVERIFY(indexIntact(db));
    QCOMPARE(flexiblyFound(db, QStringLiteral("ملف الموظف")), QList<int>{rowCount + 2});
    QVERIFY(query.exec(QStringLiteral("DELETE FROM FILESERVER WHERE sn IN (8, %1)").arg(rowCount + 2)));
    QCOMPARE(indexedRows(db, QStringLiteral("ملف الموظف"), SchemaMigrations::foldedIndexTable()), QList<int>{});
    QVERIFY(!indexedRows(db, QStringLiteral("عقد صيانه"), SchemaMigrations::foldedIndexTable()).contains(8));
    QCOMPARE(FoldedIndexCatchUp::pending(db), 0);
    QVERIFY(indexIntact(db));
}

void tst_Database::connectionPerThread()
{
    QTemporaryDir dir;
    QVERIFY(Database::create(dir.path()));
    CDFSet mine(dir.path());
    QVERIFY(mine.open());
    // Leaves out the connections of withRawConnection(), whose names begin with "raw|", so that
    // only those opened by the program are counted.
    const auto ownNames = [] {
        QStringList names = QSqlDatabase::connectionNames();
        names.removeIf([](const QString &name) { return name.startsWith(QLatin1String("raw|")); });
        return names;
    };
    const QStringList before = ownNames();

    // A worker thread gets its own connection (a connection cannot cross threads) and removes
    // it when done.
    QString workerError;
    QStringList duringWorker;
    // The lambda uses this function's locals by reference. That works because they are declared
    // before the thread starts and are read here only after wait() has returned. Failures are
    // collected in workerError and checked on the main thread.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        CDFSet set(dir.path());
        if (!set.open() || !set.addNew()) {
            workerError = set.lastError();
            return;
        }
        set.m_s2 = QStringLiteral("from worker");
        if (!set.update())
            workerError = set.lastError();
        // The names are taken before closing, while the worker's connection still exists. The
        // closing must happen inside the worker, as it concerns the connections of the calling
        // thread.
        duringWorker = ownNames();
        Database::closeThreadConnections();
    }));
    worker->start();
    QVERIFY(worker->wait());
    QVERIFY2(workerError.isEmpty(), qPrintable(workerError));
    // Exactly one more than before: the worker neither shared the main thread's connection nor
    // opened several. Afterwards the list must be back to what it was.
    QCOMPARE(duringWorker.size(), before.size() + 1);
    QCOMPARE(ownNames(), before);

    // This thread's connection is still there and sees the row.
    QVERIFY(mine.open(QStringLiteral("SELECT * FROM FILESERVER WHERE s2 = ?"), {QStringLiteral("from worker")}));
    QCOMPARE(mine.recordCount(), 1);
}

// Runs on a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(tst_Database)
#include "tst_Database.moc"
