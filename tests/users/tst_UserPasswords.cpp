/*
 * Checks how stored passwords are hashed, replaced or left alone by running UserPasswords against
 * a real user database and reading the stored values back. A test seeds users through the fixture,
 * calls one maintenance function on the fixture's data directory or on an open user set, then
 * compares what is stored with what was there before. init() builds a new database ahead of each
 * test function and data row, so users added by one cannot influence another. Only the
 * missing-database test points the functions at a directory of its own.
 */
#include <QTest>

#include "PasswordHash.h"
#include "UserFixture.h"
#include "UserLookup.h"
#include "UserPasswords.h"

// Start-up and setup maintenance of the stored passwords.
class tst_UserPasswords final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again for each data row; when the check here
    // fails, the test that would follow is not run.
    void init()
    {
        // The new fixture is constructed before the assignment destroys the previous one, so two
        // exist for a moment.
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
    }

    void rehashLeavesNoPlainPassword()
    {
        // Hashed before it is stored, so that comparing the exact text later shows the value was
        // not hashed a second time.
        const QString alreadyHashed = PasswordHash::hash(QStringLiteral("kept"));
        QVERIFY(m_fixture->addUser({QStringLiteral("A"), QStringLiteral("alpha")}));
        QVERIFY(m_fixture->addUser({QStringLiteral("B"), alreadyHashed}));
        QVERIFY(m_fixture->addUser({QStringLiteral("C"), QStringLiteral("كلمة")}));
        QVERIFY(m_fixture->addUser({QStringLiteral("D"), QString()}));

        QString error;
        QVERIFY2(UserPasswords::rehashPlainPasswords(m_fixture->dataDir(), &error), qPrintable(error));

        const QString a = m_fixture->storedPassword(QStringLiteral("A"));
        const QString c = m_fixture->storedPassword(QStringLiteral("C"));
        QVERIFY(PasswordHash::isHashed(a));
        QVERIFY(PasswordHash::verify(a, QStringLiteral("alpha")));
        QVERIFY(PasswordHash::isHashed(c));
        QVERIFY(PasswordHash::verify(c, QStringLiteral("كلمة")));
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("B")), alreadyHashed);
        QVERIFY(m_fixture->storedPassword(QStringLiteral("D")).isEmpty());
        // This test did not add MASTER; the fixture supplies it. An empty password has to stay
        // empty instead of turning into the hash of an empty string.
        QVERIFY(m_fixture->storedPassword(QStringLiteral("MASTER")).isEmpty());

        // A second run finds nothing left to do.
        QVERIFY(UserPasswords::rehashPlainPasswords(m_fixture->dataDir(), &error));
        // Equality with the first hash, not just a successful verify(), shows that the stored text
        // was not rewritten.
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("A")), a);
    }

    // The plain value was read, then an administrator changed the password before the hash
    // was written: the administrator's password stays.
    void replacePlainPasswordIsCompareAndSet_data()
    {
        QTest::addColumn<QString>("elsewhere"); // the password stored meanwhile; empty: none
        QTest::newRow("unchanged") << "";
        // "hash" is a keyword that the test replaces with a real hash, while "Plain2" below is
        // stored as it stands.
        QTest::newRow("changed to a hash") << "hash";
        QTest::newRow("changed to another plain value") << "Plain2";
    }

    void replacePlainPasswordIsCompareAndSet()
    {
        QFETCH(QString, elsewhere);
        QVERIFY(m_fixture->addUser({QStringLiteral("OLD"), QStringLiteral("Plain1")}));
        // This set stays on the record as first read. The change below goes through another set,
        // so by the time of the replacement the value in plainRead may be out of date.
        CUserSet users(m_fixture->dataDir());
        QVERIFY(UserLookup::find(users, QStringLiteral("OLD")) && !users.isEOF());
        const QString plainRead = users.m_password;

        QString changed;
        if (!elsewhere.isEmpty()) {
            changed = elsewhere == QLatin1String("hash") ? PasswordHash::hash(QStringLiteral("admin-set"))
                                                         : elsewhere;
            CUserSet other(m_fixture->dataDir());
            QVERIFY(UserLookup::find(other, QStringLiteral("OLD")) && other.edit());
            other.m_password = changed;
            QVERIFY(other.update());
        }

        QString error;
        // Losing the race is not an error: the call has to succeed in all three rows, whether or
        // not it wrote the hash.
        QVERIFY2(UserPasswords::replacePlainPassword(users, plainRead, &error), qPrintable(error));
        const QString stored = m_fixture->storedPassword(QStringLiteral("OLD"));
        if (elsewhere.isEmpty()) {
            QVERIFY(PasswordHash::isHashed(stored));
            QVERIFY(PasswordHash::verify(stored, QStringLiteral("Plain1")));
        } else {
            // In the "Plain2" row the stored value is still plain, yet it must not be hashed: what
            // counts is equality with the value read, not being plain.
            QCOMPARE(stored, changed);
        }
    }

    void setPasswordIfEmptyNeverOverwrites()
    {
        const QString dataDir = m_fixture->dataDir();
        QString error;
        // The name is given in lower case and the result is read under MASTER, so finding the user
        // has to ignore case.
        QVERIFY2(UserPasswords::setPasswordIfEmpty(dataDir, QStringLiteral("master"),
                                                   QStringLiteral("first"), &error),
                 qPrintable(error));
        const QString stored = m_fixture->storedPassword(QStringLiteral("MASTER"));
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("first")));

        // A second installation over the same database keeps the first password.
        QVERIFY(UserPasswords::setPasswordIfEmpty(dataDir, QStringLiteral("MASTER"),
                                                  QStringLiteral("second"), &error));
        // The second call reports success although it wrote nothing, so a caller cannot tell from
        // the result whether its password was taken.
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("MASTER")), stored);
    }

    void setPasswordIfEmptyKeepsLegacyPassword()
    {
        QVERIFY(m_fixture->addUser({QStringLiteral("OLD"), QStringLiteral("Plain1")}));
        QVERIFY(UserPasswords::setPasswordIfEmpty(m_fixture->dataDir(), QStringLiteral("OLD"),
                                                  QStringLiteral("new")));
        // The old plain password counts as set. It is also not hashed here; that is left to
        // rehashPlainPasswords().
        QCOMPARE(m_fixture->storedPassword(QStringLiteral("OLD")), QStringLiteral("Plain1"));
    }

    void setPasswordForUnknownUser()
    {
        QString error;
        QVERIFY(!UserPasswords::setPasswordIfEmpty(m_fixture->dataDir(), QStringLiteral("NOBODY"),
                                                   QStringLiteral("pw"), &error));
        // The exact text tells an unknown user apart from other failures, such as a database that
        // cannot be opened.
        QCOMPARE(error, QStringLiteral("مستخدم غير موجود"));
    }

    void missingDatabase()
    {
        QTemporaryDir dir;
        QString error;
        // The parent directory exists but this one is not created, which lets the last check
        // notice if a failing call made it.
        const QString dataDir = dir.filePath(QStringLiteral("DataBase"));
        QVERIFY(!UserPasswords::rehashPlainPasswords(dataDir, &error));
        QVERIFY(!error.isEmpty());
        // Emptied so that the second check cannot pass on the message left by the first call.
        error.clear();
        QVERIFY(!UserPasswords::setPasswordIfEmpty(dataDir, QStringLiteral("MASTER"),
                                                   QStringLiteral("pw"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dataDir));
    }

private:
    std::unique_ptr<UserFixture> m_fixture;
};

QTEST_GUILESS_MAIN(tst_UserPasswords)
#include "tst_UserPasswords.moc"
