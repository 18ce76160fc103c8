/*
 * Feeds fixed strings to the OcrText functions and compares the results exactly, with no model,
 * image or window involved. Each slot ending in _data fills a table, and Qt Test calls the slot of
 * the same name once per row, so a new case is a new row while the checking code stays as it is.
 * The strings count in stored order, which can differ from what an editor displays for a line
 * mixing Arabic and Latin. The page split at the end has no table and checks its cases directly.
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
        // The column names and types must match the QFETCH lines of logicalOrder(). Qt Test looks
        // them up at run time, so a mismatch breaks the run and not the build.
        QTest::addColumn<QString>("visual");
        QTest::addColumn<QString>("logical");

        QTest::newRow("one Arabic word") << QStringLiteral("ءانب") << QStringLiteral("بناء");
        QTest::newRow("two words: word order too")
            << QStringLiteral("ةديدجلا ءانب") << QStringLiteral("بناء الجديدة");
        // Plain reversal would give 4202 and 54. The runs change places while the digits inside
        // each keep their order, so the 2024 at the left end comes last.
        QTest::newRow("digits keep their order")
            << QStringLiteral("2024 ةنسل 45 مقر") << QStringLiteral("رقم 45 لسنة 2024");
        // The name and the number move as one run, inner space included. Turned word by word, the
        // result would end in "5 Marqelo".
        QTest::newRow("Latin run keeps its order")
            << QStringLiteral("Marqelo 5 جمانرب") << QStringLiteral("برنامج Marqelo 5");
        // Reversal alone would put the closing bracket first, so each bracket is also exchanged
        // for its partner.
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
        // Same stored text as the row above from the opposite order. The call passes nothing but
        // the line, so its order has to be told from the text itself.
        QTest::newRow("page order is turned")
            << QStringLiteral("ةديدجلا ةسردملا ءانب") << QStringLiteral("بناء المدرسة الجديدة");
        QTest::newRow("page order with digits is turned")
            << QStringLiteral("2024 ةنسل 45 مقر") << QStringLiteral("رقم 45 لسنة 2024");
        // The marks are written as escapes because they are invisible. They go without taking the
        // neighbouring spaces along.
        QTest::newRow("direction marks around digits go")
            << QStringLiteral("محضر\u200F 2024\u200E لسنة") << QStringLiteral("محضر 2024 لسنة");
        QTest::newRow("article alef read as !")
            << QStringLiteral("بناء !لمدرسة") << QStringLiteral("بناء المدرسة");
        QTest::newRow("article alef read as | at line start")
            << QStringLiteral("|لمدرسة الجديدة") << QStringLiteral("المدرسة الجديدة");
        // Turning has to come before the repair here. In page order the mark stands behind its
        // word, like the exclamation that stays below; once turned, it stands before the lam and
        // can be read as the article's alef.
        QTest::newRow("article alef read as ! in page order")
            << QStringLiteral("ةنجلل! ريرقت") << QStringLiteral("تقرير اللجنة");
        QTest::newRow("alef inside a word read as !")
            << QStringLiteral("كت!ب") << QStringLiteral("كتاب");
        QTest::newRow("alef inside a word read as |")
            << QStringLiteral("س|م") << QStringLiteral("سام");
        QTest::newRow("exclamation after a word stays")
            << QStringLiteral("بناء!") << QStringLiteral("بناء!");
        QTest::newRow("lone ! stays") << QStringLiteral("بناء ! جديد") << QStringLiteral("بناء ! جديد");
        QTest::newRow("| between Latin words stays") << QStringLiteral("a | b") << QStringLiteral("a | b");
        QTest::newRow("! before Latin l stays") << QStringLiteral("!loud") << QStringLiteral("!loud");
        // One character becomes two, lam and alef, so the stored line can be longer than the one
        // read.
        QTest::newRow("lam-alef ligature becomes letters")
            << QString(QChar(0xFEFB)) + QStringLiteral("ت") << QStringLiteral("لات");
        QTest::newRow("spaces at the ends go") << QStringLiteral("  بناء  ") << QStringLiteral("بناء");
        QTest::newRow("Persian yeh and keheh become Arabic")
            << QStringLiteral("التاریخ کتاب") << QStringLiteral("التاريخ كتاب");
        QTest::newRow("heh goal and yeh barree become Arabic")
            << QStringLiteral("\u06C1ذا التار\u06D2") << QStringLiteral("هذا التاري");
        // The number mixes both digit sets: its first 4 is already Arabic-Indic and the rest are
        // Eastern forms. Both must end as the same code points, or equal numbers would not compare
        // equal.
        QTest::newRow("Eastern digits become Arabic-Indic")
            << QStringLiteral("الرقم: ٤۳۱/۲۰۲۳") << QStringLiteral("الرقم: ٤٣١/٢٠٢٣");
        // The Arabic-Indic five is a small ring, which is why a Latin 0 or o among such digits
        // counts as five and not as zero.
        QTest::newRow("Latin zero in an Arabic-Indic number is five")
            << QStringLiteral("العدد: 0٧٤/٢٠٢٣") << QStringLiteral("العدد: ٥٧٤/٢٠٢٣");
        QTest::newRow("Latin o at the end of an Arabic-Indic number is five")
            << QStringLiteral("الرقم: ٩٠o/٢٠٢٠") << QStringLiteral("الرقم: ٩٠٥/٢٠٢٠");
        // The bar becomes a digit here because its neighbour is one; between two Arabic letters,
        // as in the rows above, the same bar becomes an alef.
        QTest::newRow("Latin one and bar in Arabic-Indic numbers are one")
            << QStringLiteral("التاريخ: ١| آب ٢٠٢1") << QStringLiteral("التاريخ: ١١ آب ٢٠٢١");
        QTest::newRow("E and pound sign in an Arabic-Indic number are four")
            << QStringLiteral("العدد: E٣١/٢٠٢٣ و £٥") << QStringLiteral("العدد: ٤٣١/٢٠٢٣ و ٤٥");
        QTest::newRow("Latin zero beside Eastern digits is five")
            << QStringLiteral("سنة ۲۰۲0") << QStringLiteral("سنة ٢٠٢٥");
        // The phone number and the invoice number hold zeros and ones, and "No." holds an o, but
        // none of these words has an Arabic-Indic digit in it. One elsewhere in the line must not
        // set off the digit repair.
        QTest::newRow("Latin numbers and words beside Arabic-Indic ones stay")
            << QStringLiteral("الهاتف 07701234567 والفاتورة No. 2023-1034 بمبلغ ٥٠٠٠")
            << QStringLiteral("الهاتف 07701234567 والفاتورة No. 2023-1034 بمبلغ ٥٠٠٠");
        // A single Arabic-Indic digit is not enough: with a and b in the word, the o stays a
        // letter.
        QTest::newRow("a word of letters with an Arabic-Indic digit stays")
            << QStringLiteral("الرمز ab٣o") << QStringLiteral("الرمز ab٣o");
        QTest::newRow("Latin comma after an Arabic word")
            << QStringLiteral("صباحا, لذا يرجى") << QStringLiteral("صباحا، لذا يرجى");
        QTest::newRow("Latin comma between Latin words stays")
            << QStringLiteral("Baghdad, Iraq") << QStringLiteral("Baghdad, Iraq");
        QTest::newRow("comma inside a number stays") << QStringLiteral("مبلغ 1,500") << QStringLiteral("مبلغ 1,500");
    }

    void readingLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, stored);
        QCOMPARE(OcrText::readingLine(line), stored);
    }

    // Latin words that the model made of Arabic letters go; Latin words of a Latin line,
    // addresses, numbers and confident words stay.
    void dropLatinJunk_data()
    {
        QTest::addColumn<QStringList>("line");      // the words of one line
        QTest::addColumn<QList<float>>("confidence");
        QTest::addColumn<QString>("kept");
        // "Kal" at 40 goes, and the words around it are joined by a single space.
        QTest::newRow("junk in an Arabic line")
            << QStringList{QStringLiteral("مع"), QStringLiteral("Kal"), QStringLiteral("فائق"), QStringLiteral("الشكر")}
            << QList<float>{90, 40, 88, 91} << QStringLiteral("مع فائق الشكر");
        // The confidence is the same 40 that removes "Kal" above, so it is the form of the word
        // that keeps it. The next row does the same for a word with digits.
        QTest::newRow("an address stays")
            << QStringList{QStringLiteral("البريد"), QStringLiteral("info@example.org"), QStringLiteral("أو"), QStringLiteral("الاتصال")}
            << QList<float>{90, 40, 88, 91} << QStringLiteral("البريد info@example.org أو الاتصال");
        QTest::newRow("a number stays")
            << QStringList{QStringLiteral("رقم"), QStringLiteral("N0.5"), QStringLiteral("في"), QStringLiteral("الملف")}
            << QList<float>{90, 40, 88, 91} << QStringLiteral("رقم N0.5 في الملف");
        QTest::newRow("a confident Latin word stays")
            << QStringList{QStringLiteral("برنامج"), QStringLiteral("Marqelo"), QStringLiteral("الجديد"), QStringLiteral("للأرشفة")}
            << QList<float>{90, 93, 88, 91} << QStringLiteral("برنامج Marqelo الجديد للأرشفة");
        QTest::newRow("a Latin line stays")
            << QStringList{QStringLiteral("Case"), QStringLiteral("file"), QStringLiteral("Court")}
            << QList<float>{50, 40, 60} << QStringLiteral("Case file Court");
    }

    void dropLatinJunk()
    {
        QFETCH(QStringList, line);
        QFETCH(QList<float>, confidence);
        QFETCH(QString, kept);
        QList<OcrWord> words;
        // The last field marks the first word of a line. OcrText::lines() gets no other sign of
        // where a line begins, so exactly one word per line carries it.
        for (qsizetype i = 0; i < line.size(); ++i)
            words.append({line.at(i), confidence.at(i), {}, i == 0});
        words.append({QStringLiteral("السطر"), 90, {}, true}); // the next line is left alone
        // At 20 this is below the 40 of the dropped word and has an Arabic neighbour, yet it
        // stays: low confidence beside Arabic is not sufficient reason to drop a word.
        words.append({QStringLiteral("Ok"), 20, {}, false});
        OcrText::dropLatinJunk(words);
        QCOMPARE(OcrText::lines(words), (QStringList{kept, QStringLiteral("السطر Ok")}));
    }

    void pagesAreSplitAtPageMarks()
    {
        // Two marks in a row enclose an empty page. It must be kept, or the third page would move
        // up to second place.
        QCOMPARE(OcrText::pages(QStringLiteral("أ") + OcrText::pageMark + OcrText::pageMark + QStringLiteral("ج")),
                 (QStringList{QStringLiteral("أ"), QString(), QStringLiteral("ج")}));
        QCOMPARE(OcrText::pages(QStringLiteral("سطر\nسطر")), QStringList{QStringLiteral("سطر\nسطر")});
    }
};

// Starts a QCoreApplication, so the test needs no display. The moc include has to follow because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestOcrText)
#include "tst_ocrtext.moc"
