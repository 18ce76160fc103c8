/*
 * Checks that a class code is found in, split out of and joined into a text such as @3@12@, and
 * that its leading digits give its number. A slot ending in _data fills a table, and Qt Test runs
 * the slot of the same name once for each row. The tests share no state, so their order does not
 * matter.
 */
#include "ClassMarks.h"

#include <QTest>

// Class marks: membership is delimited by the at signs, code values take the leading digits.
class TestClassMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void contains_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("expected");
        QTest::newRow("member") << "@3@12@" << "12" << true;
        // A search for "12@" alone would hit inside @112@, and the next row does the same for
        // "@11", so both signs around a code must take part.
        QTest::newRow("12 is not in 112") << "@112@" << "12" << false;
        QTest::newRow("11 is not in 112") << "@112@" << "11" << false;
        QTest::newRow("first of several") << "@3@12@" << "3" << true;
        QTest::newRow("empty list") << "@" << "3" << false;
        QTest::newRow("empty code never matches a list") << "@3@" << "" << false;
    }
    void contains()
    {
        QFETCH(QString, marks);
        QFETCH(QString, code);
        QFETCH(bool, expected);
        QCOMPARE(ClassMarks::contains(marks, code), expected);
    }

    // lookupValue: none for a code that matches no row of a numeric lookup.
    void codeValue_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("lookedUp");
        QTest::newRow("digits") << "120" << 120 << true;
        QTest::newRow("leading digits only") << "12ab" << 12 << true;
        QTest::newRow("zero") << "0" << 0 << true;
        QTest::newRow("no digit") << "main" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("space first") << " 12" << 0 << false;
        // A Unicode-wide digit test would accept these two characters; the expected result needs a
        // check for 0 to 9.
        QTest::newRow("arabic-indic digits are not decimal digits") << "\u0661\u0662" << 0 << false;
        QTest::newRow("quote") << "1'2" << 1 << true;
        // The number exceeds the qint32 maximum of 2147483647, and the result is 0 with no lookup,
        // not a wrapped or clamped value.
        QTest::newRow("overflow") << "99999999999" << 0 << false;
        QTest::newRow("overflow after zeros") << "0099999999999" << 0 << false;
    }
    void codeValue()
    {
        QFETCH(QString, code);
        QFETCH(int, value);
        QFETCH(bool, lookedUp);
        // Both "0" and "main" give 0 here, so only lookupValue tells a real zero from no number.
        QCOMPARE(ClassMarks::codeValue(code), value);
        const std::optional<qint32> lookup = ClassMarks::lookupValue(code);
        QCOMPARE(lookup.has_value(), lookedUp);
        if (lookup)
            QCOMPARE(*lookup, value);
    }

    void codesRoundTrip()
    {
        QCOMPARE(ClassMarks::codesOf(QStringLiteral("@3@12@7@")), (QStringList{"3", "12", "7"}));
        // Eight codes go in and six come out: codesOf stops at six.
        QCOMPARE(ClassMarks::codesOf(QStringLiteral("@1@2@3@4@5@6@7@8@")).size(), 6);
        QCOMPARE(ClassMarks::marksOf({}), QStringLiteral("@"));
        QCOMPARE(ClassMarks::marksOf({QStringLiteral("3"), QStringLiteral("12")}), QStringLiteral("@3@12@"));
    }
};

QTEST_GUILESS_MAIN(TestClassMarks)
#include "tst_classmarks.moc"
