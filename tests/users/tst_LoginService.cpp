/*
 * Tests how a typed name and password are matched against the stored users, how the kinds of
 * refusal are told apart, and how the last login name is kept in a file. Each test starts from a
 * fixture with users whose names and passwords probe letter case, quotes, wildcards and unhashed
 * storage. The failure tests make the database unusable through a missing folder, foreign content,
 * an exclusive lock or refused reads, and expect a database error, not an unknown user. Where the
 * obstacle is temporary, it is removed and the same login must then succeed.
 */
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include "Database.h"
#include "InstallLayout.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "UserFixture.h"

using Status = LoginResult::Status;

namespace {

// Lets the first `allowed` SELECT statements of a connection through and refuses the rest.
struct ReadCutter
{
    int allowed = 0;
    // Counts refused statements as well, so a value above `allowed` proves that at least one was
    // refused.
    int seen = 0;

    // SQLite calls this while it compiles a statement, so the limit applies to prepared SELECTs
    // and not to the rows they return. `self` is the pointer handed over when the callback was
    // registered.
    static int authorize(void *self, int action, const char *, const char *, const char *, const char *)
    {
        // Other actions, such as reading a single column, pass uncounted; otherwise the limit
        // would depend on how many columns a query names.
        if (action != SQLITE_SELECT)
            return SQLITE_OK;
        auto *cutter = static_cast<ReadCutter *>(self);
        // Counts first and compares afterwards. With `allowed` at 3, statements 1 to 3 pass and
        // the fourth is refused.
        return ++cutter->seen > cutter->allowed ? SQLITE_DENY : SQLITE_OK;
    }
};

} // namespace

// Login checks against a real USERS table, and the remembered-login file.
class tst_LoginService final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        // One hash serves four of the rows, so they all accept "pw1". The legacy row keeps its
        // password as plain text for the rehash test.
        const QString pw = PasswordHash::hash(QStringLiteral("pw1"));
        // AXB comes first so that a lookup reading * or _ as a wildcard would find it.
        const QList<UserFixture::Row> rows = {
            {QStringLiteral("AXB"), pw, 0, QStringLiteral("@")},
            {QStringLiteral("clerk"), pw, 7, QStringLiteral("@3@12@")},
            {QStringLiteral("O'NEIL"), pw, 0, QStringLiteral("@")},
            {QStringLiteral("A*B"), pw, 0, QStringLiteral("@")},
            {QStringLiteral("legacy"), QStringLiteral("Plain1"), 0, QStringLiteral("@")},
        };
        for (const UserFixture::Row &row : rows)
            QVERIFY2(m_fixture->addUser(row), qPrintable(m_fixture->error()));
    }

    void check_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("storedName");
        // The name is typed in capitals but stored in small letters. The last column holds the
        // stored spelling and stays empty where the login is refused.
        QTest::newRow("case ignored") << "CLERK" << "pw1" << int(Status::Ok) << "clerk";
        QTest::newRow("quote") << "O'NEIL" << "pw1" << int(Status::Ok) << "O'NEIL";
        QTest::newRow("asterisk") << "A*B" << "pw1" << int(Status::Ok) << "A*B";
        // Read as a wildcard, this would find both AXB and A*B. The two rows below do the same for
        // the % and _ wildcards of SQL.
        QTest::newRow("asterisk alone") << "A*" << "pw1" << int(Status::UnknownUser) << "";
        QTest::newRow("percent") << "A%" << "pw1" << int(Status::UnknownUser) << "";
        QTest::newRow("underscore") << "A_B" << "pw1" << int(Status::UnknownUser) << "";
        // Pasted into the SQL text, the quotes would turn the condition into one that is true for
        // every row. It must be looked up as a plain name.
        QTest::newRow("injection") << "' OR '1'='1" << "pw1" << int(Status::UnknownUser) << "";
        QTest::newRow("unknown") << "NOBODY" << "pw1" << int(Status::UnknownUser) << "";
        QTest::newRow("empty name") << "" << "" << int(Status::UnknownUser) << "";
        // Letter case is ignored in the name but counts in the password.
        QTest::newRow("wrong password") << "CLERK" << "PW1" << int(Status::WrongPassword) << "";
        // A user without a password is let in by no password at all, the empty one included.
        QTest::newRow("no password stored, none typed") << "MASTER" << "" << int(Status::NoPassword) << "";
        QTest::newRow("no password stored, one typed") << "MASTER" << "x" << int(Status::NoPassword) << "";
    }

    void check()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, storedName);
        const LoginResult result = LoginService::check(m_fixture->dataDir(), name, password);
        QCOMPARE(int(result.status), status);
        switch (Status(status)) {
        case Status::Ok:
            QVERIFY(result.message.isEmpty());
            // `name` returns the spelling that was typed, `storedName` the one in the table: CLERK
            // and clerk in the first row.
            QCOMPARE(result.user.name, name);
            QCOMPARE(result.user.storedName, storedName);
            break;
        case Status::UnknownUser:
            QCOMPARE(result.message, QStringLiteral("مستخدم غير موجود"));
            break;
        case Status::WrongPassword:
            QCOMPARE(result.message, QStringLiteral("كلمة مرور خاطئة"));
            break;
        case Status::NoPassword:
            QCOMPARE(result.message, LoginService::noPasswordMessage());
            QVERIFY(result.message.contains(QStringLiteral("كلمة مرور")));
            QVERIFY(result.message.contains(QStringLiteral("برنامج التنصيب")));
            // A refused login must not hand back a user that a caller could mistake for a
            // logged-in one.
            QVERIFY(result.user.name.isEmpty());
            break;
        // `status` is the expected value, so this is reached only if a data row asks for a
        // database error; such cases belong to unusableDatabase() and the tests after it.
        case Status::DatabaseError:
            QFAIL("unexpected database error");
        }
    }

    void copiesTheUsersRow()
    {
        // The third value fills the permissions of the row: 7 for clerk in init(), 1 here. The
        // password is plain text, so this login also takes the path of an unhashed password.
        QVERIFY(m_fixture->addUser({QStringLiteral("PARTIAL"), QStringLiteral("pw2"), 1, QStringLiteral("@5@")}));
        const LoginResult clerk = LoginService::check(m_fixture->dataDir(), QStringLiteral("CLERK"),
                                                      QStringLiteral("pw1"));
        QCOMPARE(clerk.user.classList, QStringLiteral("@3@12@"));
        for (Permission p : {Permission::Constant, Permission::Users, Permission::Classes,
                             Permission::Search, Permission::Print, Permission::Add,
                             Permission::Delete, Permission::Modify})
            QVERIFY(clerk.user.isGranted(p));

        // Only 7 grants; any other value does not.
        const LoginResult partial = LoginService::check(m_fixture->dataDir(),
                                                        QStringLiteral("PARTIAL"), QStringLiteral("pw2"));
        QCOMPARE(partial.status, Status::Ok);
        QCOMPARE(partial.user.classList, QStringLiteral("@5@"));
        // The stored number is kept as it is, so a 1 can be read back although it grants nothing.
        QCOMPARE(partial.user.valueOf(Permission::Search), 1);
        QVERIFY(!partial.user.isGranted(Permission::Search));
        QVERIFY(!partial.user.isGranted(Permission::Users));
    }

    void legacyPasswordIsRehashedAtLogin()
    {
        const QString dataDir = m_fixture->dataDir();
        QCOMPARE(LoginService::check(dataDir, QStringLiteral("LEGACY"), QStringLiteral("plain1")).status,
                 Status::WrongPassword);
        // A failed attempt must leave the stored text alone; only a successful login replaces it
        // with a hash.
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("legacy")), QStringLiteral("Plain1"));

        QCOMPARE(LoginService::check(dataDir, QStringLiteral("LEGACY"), QStringLiteral("Plain1")).status,
                 Status::Ok);
        const QString stored = m_fixture->storedPassword(QStringLiteral("legacy"));
        QVERIFY(PasswordHash::isHashed(stored));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("Plain1")));

        // The hashed value now decides: the same password still works, another does not.
        QCOMPARE(LoginService::check(dataDir, QStringLiteral("LEGACY"), QStringLiteral("Plain1")).status,
                 Status::Ok);
        // Typed text that looks like the start of a hash is still just a password to be verified,
        // and here a wrong one.
        QCOMPARE(LoginService::check(dataDir, QStringLiteral("LEGACY"), QStringLiteral("$argon2id$")).status,
                 Status::WrongPassword);
        // Neither the successful nor the refused login after the rehash writes the password again.
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("legacy")), stored);
    }

    void unusableDatabase_data()
    {
        // Null and empty differ here: the test asks isNull() to decide whether the folder and the
        // file are created at all.
        QTest::addColumn<QByteArray>("content"); // of SUS.db; null = the database folder is missing
        QTest::newRow("missing folder") << QByteArray();
        // 23 bytes repeated 100 times give 2300, well beyond the 100-byte header of an SQLite
        // file, so the content is rejected for what it says and not for being too short.
        QTest::newRow("not a database") << QByteArray("this is not a database\n").repeated(100);
    }

    void unusableDatabase()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dataDir = dir.filePath(QStringLiteral("DataBase"));
        const QString file = Database::filePath(dataDir, DbFile::Users);
        if (!content.isNull()) {
            QVERIFY(QDir().mkpath(dataDir));
            // The inner scope closes the file, which flushes the content to disk before the login
            // opens it.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // On a working fixture this login would end in NoPassword, so the expected status can only
        // come from the unusable database.
        const LoginResult result = LoginService::check(dataDir, QStringLiteral("MASTER"), QString());
        QCOMPARE(result.status, Status::DatabaseError);
        QVERIFY(!result.message.isEmpty());
        // The foreign file must still hold the same bytes: a failed login may not replace it with
        // a fresh database.
        if (!content.isNull()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    // Another workstation holds the database locked longer than the busy timeout: the login
    // reports the engine's error, never an unknown user.
    void lockedDatabase()
    {
        QVERIFY(m_fixture->addUser({QStringLiteral("LAST"), PasswordHash::hash(QStringLiteral("pw"))}));
        // The old timeout is remembered because the setting outlives this test; the shorter one
        // keeps the wait for the lock brief.
        const int timeout = Database::busyTimeout();
        Database::setBusyTimeout(50);
        Database::closeThreadConnections(); // the timeout applies to new connections

        const QString file = Database::filePath(m_fixture->dataDir(), DbFile::Users);
        // Declared outside the block because the second connection has to be gone before the
        // result is examined.
        LoginResult result;
        {
            // The block ends the life of `other` and `lock` before removeDatabase(), which must
            // not be called while objects still use the connection.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QSqlQuery lock(other);
            // With a rollback journal, an exclusive transaction keeps readers out too, so the
            // login cannot even look up the name.
            QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
            result = LoginService::check(m_fixture->dataDir(), QStringLiteral("LAST"), QStringLiteral("pw"));
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        Database::setBusyTimeout(timeout);
        Database::closeThreadConnections();

        // Judged only after the lock, the second connection and the timeout are cleared away, so a
        // failed comparison here leaves nothing behind for later tests.
        QCOMPARE(result.status, Status::DatabaseError);
        QVERIFY2(result.message.contains(QStringLiteral("مقفلة")), qPrintable(result.message));
        QVERIFY(result.message != LoginService::unknownUserMessage());
        // Once the lock is gone the same login succeeds.
        QCOMPARE(LoginService::check(m_fixture->dataDir(), QStringLiteral("LAST"), QStringLiteral("pw")).status,
                 Status::Ok);
    }

    // A row that cannot be read part-way through the lookup (as when another workstation
    // takes the lock between two reads) is an error, not the end of the table.
    void rowUnreadableDuringLookup()
    {
        const QString pw = PasswordHash::hash(QStringLiteral("pw"));
        // Stored after the users from init(), so the lookup is cut off before it reaches this row.
        // Taking the failure for the end of the table would report an unknown user.
        QVERIFY(m_fixture->addUser({QStringLiteral("LAST"), pw}));
        QSqlDatabase db = Database::connection(m_fixture->dataDir(), DbFile::Users);
        QVERIFY(db.isValid());
        const QVariant handle = db.driver()->handle();
        // The QVariant gives untyped access to its content, so the type name is checked before the
        // cast below relies on it.
        QCOMPARE(handle.typeName(), "sqlite3*");
        sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());

        // The query of the keys and the first two rows are read; every read after that fails.
        ReadCutter cutter{3};
        // The callback stays on the connection until it is removed and holds a pointer to the
        // local counter.
        sqlite3_set_authorizer(connection, &ReadCutter::authorize, &cutter);
        const LoginResult result = LoginService::check(m_fixture->dataDir(), QStringLiteral("LAST"),
                                                       QStringLiteral("pw"));
        // Removed directly after the login, with no check in between: an early return would leave
        // the connection pointing at a counter that no longer exists.
        sqlite3_set_authorizer(connection, nullptr, nullptr);

        // Shows that the login really used this connection and ran into the limit.
        QVERIFY(cutter.seen > cutter.allowed);
        QCOMPARE(result.status, Status::DatabaseError);
        // This is the engine's own wording, so the message must pass on the cause and not just
        // state that something failed.
        QVERIFY2(result.message.contains(QStringLiteral("not authorized")), qPrintable(result.message));
        QCOMPARE(LoginService::check(m_fixture->dataDir(), QStringLiteral("LAST"), QStringLiteral("pw")).status,
                 Status::Ok);
    }

    void rememberedName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("latin") << "CLERK";
        QTest::newRow("arabic") << QStringLiteral("محمد");
    }

    void rememberedName()
    {
        QFETCH(QString, name);
        const QString appDir = m_fixture->appDir();
        // Nothing has been remembered yet, and that must read as an empty name.
        QVERIFY(LoginService::rememberedName(appDir).isEmpty());
        QVERIFY(LoginService::rememberName(appDir, name));
        QCOMPARE(LoginService::rememberedName(appDir), name);

        QFile file(InstallLayout::rememberedLoginFile(appDir));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file has a fixed size of 50 bytes: the name, then "***", then zeros. If CLERK takes
        // one byte per letter, the marker is at 5 and 50 - 5 - 3 = 42 zeros follow.
        QCOMPARE(bytes.size(), 50);
        const qsizetype marker = bytes.indexOf("***");
        QVERIFY(marker > 0);
        QCOMPARE(bytes.mid(marker + 3), QByteArray(50 - marker - 3, '\0'));
    }

    // The empty temporary folder lacks the place where the name is kept. Saving must return false
    // with an error text, and reading must give an empty name.
    void rememberNameWithoutComFolder()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!LoginService::rememberName(dir.path(), QStringLiteral("CLERK"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(LoginService::rememberedName(dir.path()).isEmpty());
    }

private:
    // Replaced by init() before every test, so a password rehashed or a user added in one test
    // does not reach the next.
    std::unique_ptr<UserFixture> m_fixture;
};

// Creates only a QCoreApplication, enough for the database and file code tested here, so no
// display is needed.
QTEST_GUILESS_MAIN(tst_LoginService)
#include "tst_LoginService.moc"
