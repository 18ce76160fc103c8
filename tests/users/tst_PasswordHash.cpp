/*
 * Checks hashing and verification through PasswordHash's static functions. initTestCase runs once,
 * before the other tests, and sets the cheapest hashing cost; that setting is shared, so the one
 * test of the default cost turns it off and on again. In the table-driven tests a _data method
 * supplies the rows and its namesake runs once for each. Hashed rows pass through hash first,
 * while legacy rows hand their stored text straight to verify.
 */
#include <QTest>

#include "PasswordHash.h"

// Stored password form: Argon2id hashes and legacy plain values.
class tst_PasswordHash final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // When this fails, Qt Test runs none of the test functions.
        QVERIFY(PasswordHash::init());
        PasswordHash::useMinimumCost(true);
    }

    void hashedVerify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "secret" << "secret" << true;
        QTest::newRow("other case") << "secret" << "Secret" << false;
        QTest::newRow("trailing space") << "secret" << "secret " << false;
        QTest::newRow("empty typed") << "secret" << "" << false;
        QTest::newRow("arabic") << QStringLiteral("كلمة سر") << QStringLiteral("كلمة سر") << true;
        // The two texts differ in one letter, ة against ه, so verify must not treat look-alike
        // letters as equal.
        QTest::newRow("arabic other") << QStringLiteral("كلمة سر") << QStringLiteral("كلمه سر") << false;
    }

    void hashedVerify()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        const QString stored = PasswordHash::hash(password);
        QVERIFY(PasswordHash::isHashed(stored));
        QVERIFY(!stored.contains(password));
        QCOMPARE(PasswordHash::verify(stored, typed), accepted);
    }

    void hashesAreSalted()
    {
        const QString first = PasswordHash::hash(QStringLiteral("secret"));
        const QString second = PasswordHash::hash(QStringLiteral("secret"));
        QVERIFY(!first.isEmpty());
        // Equal passwords must give different texts, so verify cannot work by hashing the typed
        // password afresh and comparing the results.
        QVERIFY(first != second);
        QVERIFY(PasswordHash::verify(second, QStringLiteral("secret")));
    }

    void interactiveCostByDefault()
    {
        PasswordHash::useMinimumCost(false);
        const QString stored = PasswordHash::hash(QStringLiteral("secret"));
        // Restored before the checks: a failing QVERIFY returns at once and would leave the higher
        // cost on for later tests.
        PasswordHash::useMinimumCost(true);
        // In the Argon2 text form m counts KiB, so 65536 is 64 MiB, with two passes and one lane.
        QVERIFY2(stored.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")),
                 qPrintable(stored));
        QVERIFY(stored.size() < 128);
        QVERIFY(PasswordHash::verify(stored, QStringLiteral("secret")));
    }

    void legacyPlain_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("same") << "Plain1" << "Plain1" << true;
        QTest::newRow("other case") << "Plain1" << "PLAIN1" << false;
        // The whole text has to match; a correct beginning is not enough.
        QTest::newRow("prefix") << "Plain1" << "Plain" << false;
        QTest::newRow("no password, none typed") << "" << "" << true;
        QTest::newRow("no password, one typed") << "" << "x" << false;
        QTest::newRow("arabic") << QStringLiteral("سر") << QStringLiteral("سر") << true;
        // A damaged hash is not a plain value: its own text does not unlock it.
        QTest::newRow("damaged hash") << "$argon2id$garbage" << "$argon2id$garbage" << false;
    }

    void legacyPlain()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QCOMPARE(PasswordHash::verify(stored, typed), accepted);
    }
};

QTEST_GUILESS_MAIN(tst_PasswordHash)
#include "tst_PasswordHash.moc"
