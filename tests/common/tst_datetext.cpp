/*
 * Checks the DateText conversion in both directions, a QDate to text and typed text to a QDate.
 * Each _data function fills a table, and Qt Test runs the function of the same name once per row,
 * fetching the columns by name. Parsing also takes a fill date, which supplies the parts left out
 * of the text; text that gives no real date must yield an invalid QDate.
 */
#include "DateText.h"

#include <QtTest>

// Dates as the office writes and types them: day/month/year.
class TestDateText final : public QObject
{
    Q_OBJECT

private slots:
    void format_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("no leading zeros") << QDate(2024, 3, 5) << QStringLiteral("5/3/2024");
        QTest::newRow("day first") << QDate(2026, 1, 31) << QStringLiteral("31/1/2026");
        QTest::newRow("invalid is empty") << QDate() << QString();
    }
    void format()
    {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(DateText::format(date), text);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("fill");
        QTest::addColumn<QDate>("date");
        // No whole date typed below falls in 2025 or in June, so those values in a result can only
        // have come from the fill: "3" becomes 3 June 2025.
        const QDate fill(2025, 6, 15);
        QTest::newRow("whole date") << "31/1/2026" << QDate() << QDate(2026, 1, 31);
        QTest::newRow("leading zeros and spaces") << " 05/03/2024 " << QDate() << QDate(2024, 3, 5);
        QTest::newRow("dashes") << "5-3-2024" << QDate() << QDate(2024, 3, 5);
        QTest::newRow("dots") << "5.3.2024" << QDate() << QDate(2024, 3, 5);
        QTest::newRow("arabic-indic digits") << QStringLiteral("٣١/١/٢٠٢٦") << QDate() << QDate(2026, 1, 31);
        // One rule for two-digit years in every date field: 00-49 this century, 50-99 the last.
        QTest::newRow("two-digit year") << "31/1/26" << QDate() << QDate(2026, 1, 31);
        QTest::newRow("two-digit year 00") << "1/1/00" << QDate() << QDate(2000, 1, 1);
        QTest::newRow("two-digit year 49") << "1/1/49" << QDate() << QDate(2049, 1, 1);
        QTest::newRow("two-digit year 50") << "1/1/50" << QDate() << QDate(1950, 1, 1);
        QTest::newRow("two-digit year 98") << "5/3/98" << QDate() << QDate(1998, 3, 5);
        QTest::newRow("two-digit year 99, arabic-indic digits") << QStringLiteral("٥/٣/٩٩") << QDate() << QDate(1999, 3, 5);
        QTest::newRow("four digits are the year as written") << "5/3/0098" << QDate() << QDate(98, 3, 5);
        QTest::newRow("day only takes month and year") << "3" << fill << QDate(2025, 6, 3);
        QTest::newRow("day and month take the year") << "3/2" << fill << QDate(2025, 2, 3);
        QTest::newRow("day only without fill") << "3" << QDate() << QDate();
        // This row and the refusals after it pass a valid fill, so an invalid result shows that
        // the fill does not stand in for a part typed wrongly.
        QTest::newRow("no such day") << "31/2/2026" << fill << QDate();
        QTest::newRow("month 13") << "1/13/2026" << fill << QDate();
        QTest::newRow("three-digit year") << "1/1/202" << fill << QDate();
        QTest::newRow("letters") << "1/ب/2026" << fill << QDate();
        QTest::newRow("too many parts") << "1/1/2026/1" << fill << QDate();
        QTest::newRow("empty") << "" << fill << QDate();
        // An empty third part differs from an absent one: "31/1" would take the fill's year and
        // give 31 January 2025.
        QTest::newRow("trailing separator") << "31/1/" << fill << QDate();
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QDate, fill);
        QFETCH(QDate, date);
        QCOMPARE(DateText::parse(text, fill), date);
    }
};

QTEST_GUILESS_MAIN(TestDateText)
#include "tst_datetext.moc"
