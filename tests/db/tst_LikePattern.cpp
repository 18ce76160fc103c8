/*
 * Checks the text LikePattern produces and what SQLite then matches with it. The conversion test
 * compares strings only. The database test reads rows that initTestCase writes once into the
 * temporary directory, so its expected lists depend on those values and on the order in which they
 * were added. Patterns are bound as parameters, and the escape clause goes into the SQL next to
 * the placeholder.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "CDFSet.h"
#include "Database.h"
#include "LikePattern.h"

class tst_LikePattern final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void conversions_data();
    void conversions();
    void matchesInDatabase_data();
    void matchesInDatabase();

private:
    QTemporaryDir m_dir;
};

void tst_LikePattern::initTestCase()
{
    QVERIFY(Database::create(m_dir.path()));
    CDFSet set(m_dir.path());
    // The condition selects no row; the set is opened only so that rows can be added through it.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 0")));
    // Most values come in pairs that differ only where a wildcard would match: an unescaped 50%
    // would also find 50x, and a_b would also find axb.
    for (const char *value : {"50%", "50x", "a_b", "axb", "a*b", "ab", "it's", "its", "c\\d", "cd",
                              "@3@12@", "@13@", "@1@2@"}) {
        set.addNew();
        set.m_s2 = QString::fromUtf8(value);
        QVERIFY2(set.update(), qPrintable(set.lastError()));
    }
    set.addNew();
    set.m_s2 = QStringLiteral("تقرير_سنوي");
    QVERIFY(set.update());
}

void tst_LikePattern::conversions_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("literal");  // escapeLiteral(input)
    QTest::addColumn<QString>("wildcard"); // fromWildcard(input)

    QTest::newRow("plain") << "abc" << "abc" << "abc";
    QTest::newRow("star") << "*@12@*" << "\\*@12@\\*" << "%@12@%";
    QTest::newRow("percent and underscore") << "50%_a" << "50\\%\\_a" << "50\\%\\_a";
    // fromWildcard keeps a backslash that has a character after it, so escaped text passes through
    // unchanged. A backslash at the end has nothing to escape and is doubled, as the next row
    // shows.
    QTest::newRow("escape character") << "c\\d" << "c\\\\d" << "c\\d";
    QTest::newRow("escape at the end") << "c\\" << "c\\\\" << "c\\\\";
    QTest::newRow("quote") << "it's" << "it's" << "it's";
    QTest::newRow("arabic") << "تقرير*" << "تقرير\\*" << "تقرير%";
    QTest::newRow("empty") << "" << "" << "";
}

void tst_LikePattern::conversions()
{
    QFETCH(QString, input);
    QFETCH(QString, literal);
    QFETCH(QString, wildcard);

    QCOMPARE(LikePattern::escapeLiteral(input), literal);
    QCOMPARE(LikePattern::fromWildcard(input), wildcard);
    // A literal stays literal through the wildcard conversion.
    QCOMPARE(LikePattern::fromWildcard(LikePattern::escapeLiteral(input)), literal);
    // Empty input gives two percent signs, which match any text.
    QCOMPARE(LikePattern::contains(input), QLatin1Char('%') + literal + QLatin1Char('%'));
}

void tst_LikePattern::matchesInDatabase_data()
{
    QTest::addColumn<QString>("pattern"); // a LIKE pattern made by LikePattern
    QTest::addColumn<QStringList>("matches");

    QTest::newRow("typed %") << LikePattern::contains("50%") << QStringList{"50%"};
    QTest::newRow("typed _") << LikePattern::contains("a_b") << QStringList{"a_b"};
    QTest::newRow("typed *") << LikePattern::contains("a*b") << QStringList{"a*b"};
    QTest::newRow("typed quote") << LikePattern::contains("t's") << QStringList{"it's"};
    QTest::newRow("typed escape character") << LikePattern::contains("c\\d") << QStringList{"c\\d"};
    QTest::newRow("typed arabic with _") << LikePattern::contains("تقرير_") << QStringList{"تقرير_سنوي"};
    // The marks on both sides keep numbers apart: %@1@% finds @1@2@ but neither @13@ nor @3@12@.
    QTest::newRow("class mark") << LikePattern::contains("@1@") << QStringList{"@1@2@"};
    QTest::newRow("class mark 12") << "%@" + LikePattern::escapeLiteral("12") + "@%" << QStringList{"@3@12@"};
    QTest::newRow("wildcard pattern") << LikePattern::fromWildcard("*@1*") << QStringList{"@3@12@", "@13@", "@1@2@"};
    // The pattern becomes 50\%%: an escaped percent sign, then the wildcard made from the star. It
    // finds 50% and not 50x.
    QTest::newRow("wildcard with typed text")
        << LikePattern::fromWildcard("50" + LikePattern::escapeLiteral("%") + "*") << QStringList{"50%"};
}

void tst_LikePattern::matchesInDatabase()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, matches);

    CDFSet set(m_dir.path());
    // ESCAPE belongs to the LIKE expression, so the clause must stand before ORDER BY. Sorting by
    // sn returns matches in the order they were added.
    QVERIFY2(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE s2 LIKE ? ") + LikePattern::escapeClause()
                          + QStringLiteral(" ORDER BY sn"),
                      {pattern}),
             qPrintable(set.lastError()));
    QStringList found;
    for (; !set.isEOF(); set.moveNext())
        found.append(set.m_s2);
    QCOMPARE(found, matches);
}

QTEST_GUILESS_MAIN(tst_LikePattern)
#include "tst_LikePattern.moc"
