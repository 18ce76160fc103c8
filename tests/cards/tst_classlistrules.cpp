/*
 * Checks ClassListRules in two ways. The add rule needs no database: each data row gives
 * addOutcome() a list and a code and compares the answer. The name lookup reads a real database in
 * a temporary folder, filled through ClassificationStore and then through CClaSet, and finally a
 * damaged one. Its steps depend on their order, because the row added midway changes which class a
 * code can match.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "CClaSet.h"
#include "ClassListRules.h"
#include "ClassificationStore.h"
#include "Database.h"

// The card's class list rules: six classes at most, no code twice, names by numeric code.
class tst_ClassListRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classAdd_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        using O = ClassListRules::AddOutcome;
        QTest::newRow("empty list") << QStringList{} << "3" << int(O::Add);
        QTest::newRow("new code") << QStringList{"3", "12"} << "112" << int(O::Add);
        QTest::newRow("same code") << QStringList{"3", "12"} << "12" << int(O::Exists);
        // "012" and "12" differ as text but both have the value 12, so duplicates are found by
        // value.
        QTest::newRow("same value") << QStringList{"3", "12"} << "012" << int(O::Exists);
        QTest::newRow("five listed") << QStringList{"1", "2", "3", "4", "5"} << "6" << int(O::Add);
        QTest::newRow("seventh") << QStringList{"1", "2", "3", "4", "5", "6"} << "7" << int(O::Full);
        // Code 6 is already listed, yet the answer is Full and not Exists: a full list is reported
        // ahead of a duplicate.
        QTest::newRow("seventh, listed") << QStringList{"1", "2", "3", "4", "5", "6"} << "6" << int(O::Full);
    }

    void classAdd()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, code);
        QFETCH(int, outcome);
        QCOMPARE(int(ClassListRules::addOutcome(codes, code)), outcome);
    }

    // Names are looked up by numeric code; a code no class has (or a non-numeric one) gives an
    // empty name; an unreadable database gives the reason.
    void classNames()
    {
        QTemporaryDir data;
        QString error;
        QVERIFY2(Database::create(data.path(), &error), qPrintable(error));
        const ClassificationStore store(data.path());
        QVERIFY(store.add({QString(), QString(), QStringLiteral("5"), QStringLiteral("عقود"), QString(), QString()}).ok);
        QVERIFY(store.add({QString(), QString(), QStringLiteral("12"), QStringLiteral("فواتير"), QString(), QString()}).ok);

        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("12"), &error), QStringLiteral("فواتير"));
        // No class is stored as "05"; it is found through its value, 5.
        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("05"), &error), QStringLiteral("عقود"));
        // A code of an older release beside the one of the same value: each has its own name.
        CClaSet older(data.path());
        // The condition 0 = 1 matches no row, so the set opens empty and serves only to append
        // one.
        QVERIFY(older.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) && older.addNew());
        older.m_s1 = QStringLiteral("012");
        older.m_n5 = 12;
        older.m_s2 = QStringLiteral("قديم");
        QVERIFY(older.update());
        // Two rows now have the value 12. The row whose text equals the code wins, so "012" and
        // "12" keep separate names.
        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("012"), &error), QStringLiteral("قديم"));
        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("12"), &error), QStringLiteral("فواتير"));
        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("7"), &error), QString());
        QCOMPARE(ClassListRules::className(data.path(), QStringLiteral("x"), &error), QString());
        // An unknown or non-numeric code is not a failure: the empty name comes without a reason.
        QVERIFY(error.isEmpty());

        QTemporaryDir broken;
        QFile notADatabase(broken.filePath(Database::fileName(DbFile::Classes)));
        QVERIFY(notADatabase.open(QIODevice::WriteOnly));
        // The file exists under the right name but its content is no database, so the lookup must
        // fail with a reason and not just an empty name.
        notADatabase.write(QByteArray(4096, 'z'));
        notADatabase.close();
        QCOMPARE(ClassListRules::className(broken.path(), QStringLiteral("12"), &error), QString());
        QVERIFY(!error.isEmpty());
        // Runs while both temporary folders still exist; they are deleted when the function
        // returns.
        Database::closeThreadConnections();
    }
};

QTEST_GUILESS_MAIN(tst_ClassListRules)
#include "tst_classlistrules.moc"
