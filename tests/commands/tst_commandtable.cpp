#include "CommandTable.h"

#include <QTest>

// Routing through the command table: a command runs only when it exists and its enabling
// rule allows it, and the rule is asked at the moment of the call.
class TestCommandTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void invokeFollowsRule()
    {
        CommandTable table;
        int runs = 0;
        bool granted = false;
        table.add({32927, QStringLiteral("الاعدادات"), {}, [&] { ++runs; }, [&] { return granted; }});
        table.add({32921, QStringLiteral("بطاقة"), {}, [&] { runs += 10; }, {}});

        QVERIFY(!table.isEnabled(32927));
        QVERIFY(!table.invoke(32927));
        QCOMPARE(runs, 0);

        granted = true;
        QVERIFY(table.invoke(32927));
        QCOMPARE(runs, 1);

        QVERIFY(table.isEnabled(32921)); // no rule: always enabled
        QVERIFY(table.invoke(32921));
        QCOMPARE(runs, 11);

        QVERIFY(!table.isEnabled(1));
        QVERIFY(!table.invoke(1));
    }
};

QTEST_GUILESS_MAIN(TestCommandTable)
#include "tst_commandtable.moc"
