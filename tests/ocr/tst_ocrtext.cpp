/*
 * Runs OcrText::logicalOrder and OcrText::readingLine over tables of input and expected strings,
 * one comparison per row. The first function is fed text as it stands on the page. The second may
 * get either order, and its rows also cover repairs, direction marks and spaces at the ends. Rows
 * that must come back unchanged matter as much as the others, as they mark where turning and
 * repairing have to stop.
 */
#include <QTest>

#include "OcrText.h"

// Lines from the reader into reading order, and the repairs of the alef that the Arabic
// models read as "!" or "|".
class TestOcrText : public QObject
{
    Q_OBJECT

private slots:
    // Left to right as on the page into reading order: Arabic runs turn, Latin and digit runs
    // keep their order.
    void logicalOrder_data()
    {
        // The first stored character is the leftmost one on the page, so an editor that lays out
        // Arabic itself may show these literals differently from how they are stored.
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("logical");

        QTest::newRow("one Arabic word") << QStringLiteral("ءانب") << QStringLiteral("بناء");
        QTest::newRow("two words: word order too")
            << QStringLiteral("ةديدجلا ءانب") << QStringLiteral("بناء الجديدة");
        // The words swap ends, but 45 must not become 54, nor 2024 turn into 4202.
        QTest::newRow("digits keep their order")
            << QStringLiteral("2024 ةنسل 45 مقر") << QStringLiteral("رقم 45 لسنة 2024");
        QTest::newRow("Latin run keeps its order")
            << QStringLiteral("Marqelo 5 جمانرب") << QStringLiteral("برنامج Marqelo 5");
        // Turning the characters alone would give ")" first and "(" last, so each bracket is also
        // swapped for its partner.
        QTest::newRow("brackets mirrored") << QStringLiteral("(ةلاسر)") << QStringLiteral("(رسالة)");
        QTest::newRow("English line unchanged")
            << QStringLiteral("Invoice number 5531 paid") << QStringLiteral("Invoice number 5531 paid");
        QTest::newRow("empty") << QString() << QString();
    }

    void logicalOrder()
    {
        QFETCH(QString, visual);
        QFETCH(QString, logical);
        QCOMPARE(OcrText::logicalOrder(visual), logical);
    }

    // What the archive stores for a line the reader gave.
    void readingLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("stored");

        QTest::newRow("reading order stays")
            << QStringLiteral("بناء المدرسة الجديدة") << QStringLiteral("بناء المدرسة الجديدة");
        QTest::newRow("page order is turned")
            << QStringLiteral("ةديدجلا ةسردملا ءانب") << QStringLiteral("بناء المدرسة الجديدة");
        QTest::newRow("page order with digits is turned")
            << QStringLiteral("2024 ةنسل 45 مقر") << QStringLiteral("رقم 45 لسنة 2024");
        // U+200F and U+200E are invisible but would still make the stored text differ from the
        // same words typed without them.
        QTest::newRow("direction marks around digits go")
            << QStringLiteral("محضر\u200F 2024\u200E لسنة") << QStringLiteral("محضر 2024 لسنة");
        QTest::newRow("article alef read as !")
            << QStringLiteral("بناء !لمدرسة") << QStringLiteral("بناء المدرسة");
        QTest::newRow("article alef read as | at line start")
            << QStringLiteral("|لمدرسة الجديدة") << QStringLiteral("المدرسة الجديدة");
        // Both steps are needed here: once the line is turned, the "!" stands before the lam and
        // can be read as the article's alef.
        QTest::newRow("article alef read as ! in page order")
            << QStringLiteral("ةنجلل! ريرقت") << QStringLiteral("تقرير اللجنة");
        QTest::newRow("alef inside a word read as !")
            << QStringLiteral("كت!ب") << QStringLiteral("كتاب");
        QTest::newRow("alef inside a word read as |")
            << QStringLiteral("س|م") << QStringLiteral("سام");
        // With no letter after it, the "!" is real punctuation.
        QTest::newRow("exclamation after a word stays")
            << QStringLiteral("بناء!") << QStringLiteral("بناء!");
        QTest::newRow("lone ! stays") << QStringLiteral("بناء ! جديد") << QStringLiteral("بناء ! جديد");
        QTest::newRow("| between Latin words stays") << QStringLiteral("a | b") << QStringLiteral("a | b");
        QTest::newRow("! before Latin l stays") << QStringLiteral("!loud") << QStringLiteral("!loud");
        // U+FEFB is one character for two letters, so the result is longer than the input.
        QTest::newRow("lam-alef ligature becomes letters")
            << QString(QChar(0xFEFB)) + QStringLiteral("ت") << QStringLiteral("لات");
        QTest::newRow("spaces at the ends go") << QStringLiteral("  بناء  ") << QStringLiteral("بناء");
    }

    void readingLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, stored);
        QCOMPARE(OcrText::readingLine(line), stored);
    }
};

QTEST_GUILESS_MAIN(TestOcrText)
#include "tst_ocrtext.moc"
