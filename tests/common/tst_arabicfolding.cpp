/*
 * Runs texts through ArabicFolding and checks that they come out in one spelling whichever route
 * they take. fold() works on a QString and can also report where its output came from, while
 * foldUtf8() works on stored bytes and returns false for texts it leaves to fold(). A table of
 * texts and folded forms fixes the result, then loops over the code points up to U+06FF compare
 * the routes with one another. The tests share no state, so their order does not matter.
 */
#include <QTest>

#include <algorithm>

#include "ArabicFolding.h"

// The folding that the flexible Arabic search applies to stored texts and typed phrases.
class tst_ArabicFolding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // fold() uses the second column twice, as the expected result and as new input, so an expected
    // text must itself be fully folded: with a teh marbuta left in it, the row would fail.
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");

        // Marks and tatweel are removed.
        QTest::newRow("fathatan to sukun") << QStringLiteral("ًٌٍَُِّْ") << QString();
        // Two rules meet here: the marks go, and the teh marbuta under the last of them still
        // becomes heh, which leaves five letters.
        QTest::newRow("harakat in a word") << QStringLiteral("مُدَرِّسَةٌ") << QStringLiteral("مدرسه");
        // U+0670 is dropped like a haraka and not written out as a full alef, so the result has
        // three letters.
        QTest::newRow("superscript alef") << QStringLiteral("هٰذا") << QStringLiteral("هذا");
        QTest::newRow("tatweel") << QStringLiteral("محـــمد") << QStringLiteral("محمد");

        // Letters written one way.
        QTest::newRow("alef with hamza above") << QStringLiteral("أحمد") << QStringLiteral("احمد");
        QTest::newRow("alef with hamza below") << QStringLiteral("إسلام") << QStringLiteral("اسلام");
        QTest::newRow("alef with madda") << QStringLiteral("آمال") << QStringLiteral("امال");
        QTest::newRow("alef wasla") << QStringLiteral("ٱلله") << QStringLiteral("الله");
        // Alef followed by U+0654 is the decomposed spelling of U+0623, so it has to end as the
        // same plain alef as the first row of this group.
        QTest::newRow("alef with a separate hamza mark") << QStringLiteral("ا\u0654حمد") << QStringLiteral("احمد");
        QTest::newRow("teh marbuta") << QStringLiteral("مدرسة") << QStringLiteral("مدرسه");
        QTest::newRow("alef maksura") << QStringLiteral("مستشفى") << QStringLiteral("مستشفي");
        QTest::newRow("Persian yeh") << QStringLiteral("فارسی") << QStringLiteral("فارسي");
        QTest::newRow("keheh") << QStringLiteral("کتاب") << QStringLiteral("كتاب");
        QTest::newRow("waw with hamza") << QStringLiteral("مؤسسة") << QStringLiteral("موسسه");
        // The hamza goes but its seat stays as a plain yeh, which puts two yehs in a row.
        QTest::newRow("yeh with hamza") << QStringLiteral("رئيس") << QStringLiteral("رييس");

        // Digits.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789");
        QTest::newRow("Eastern Arabic-Indic digits") << QStringLiteral("۰۱۲۳۴۵۶۷۸۹") << QStringLiteral("0123456789");
        QTest::newRow("number after a word") << QStringLiteral("رقم ١٢٣") << QStringLiteral("رقم 123");

        // Latin letters fold their case; nothing else changes.
        QTest::newRow("Latin capitals") << QStringLiteral("Annual REPORT") << QStringLiteral("annual report");
        QTest::newRow("accented capital keeps its accent") << QStringLiteral("ÉCOLE") << QStringLiteral("école");
        // The signs %, _ and * come back as they were: folding neither drops nor escapes them.
        QTest::newRow("folded Latin stays") << QStringLiteral("école 50% d'or_*") << QStringLiteral("école 50% d'or_*");
        QTest::newRow("Latin digits stay") << QStringLiteral("2024-01-31") << QStringLiteral("2024-01-31");
        QTest::newRow("plain Arabic stays") << QStringLiteral("عقد ايجار، محضر؟") << QStringLiteral("عقد ايجار، محضر؟");
        QTest::newRow("empty") << QString() << QString();
        // U+06C0 decomposes into U+06D5 and a hamza mark. The mark is dropped and U+06D5 stays; it
        // is not turned into the ordinary heh that a teh marbuta becomes.
        QTest::newRow("letter with hamza outside the table") << QStringLiteral("ۀ") << QStringLiteral("ە");
        // These marks are kept, so their order matters. U+0656 has combining class 220 and U+06E1
        // has 230, so normalisation puts U+0656 first, and both typing orders give one text.
        QTest::newRow("Quranic marks kept in canonical order") << QStringLiteral("ب\u06E1\u0656") << QStringLiteral("ب\u0656\u06E1");
        QTest::newRow("small high signs and small harakat") << QStringLiteral("محمد\u0610 ب\u061A\u0618\u0615")
                                                             << QStringLiteral("محمد ب");

        // What pasted and read-off text carries.
        QTest::newRow("direction marks in a phrase")
            << QStringLiteral("\u200Fعق\u200Fد \u200Eرقم \u061C١٢") << QStringLiteral("عقد رقم 12");
        QTest::newRow("embeddings, overrides, isolates")
            << QStringLiteral("\u202Bعقد\u202C \u202Ex\u202C \u2067بيع\u2069 \u2068y\u2069") << QStringLiteral("عقد x بيع y");
        QTest::newRow("zero-width no-break space") << QStringLiteral("\uFEFFعقد") << QStringLiteral("عقد");
        // The non-joiner goes without leaving a space, so the two parts of the word close up.
        QTest::newRow("non-joiner in a Persian word") << QStringLiteral("می\u200Cخواهم") << QStringLiteral("ميخواهم");
        // What stands before a joiner decides: it is dropped after an Arabic letter even when a
        // space or the end of the text follows.
        QTest::newRow("joiner after an Arabic letter") << QStringLiteral("ل\u200D ا\u200C") << QStringLiteral("ل ا");
        // The joiner follows a fatha here, not the letter itself, so the test for an Arabic letter
        // has to look past marks.
        QTest::newRow("joiner between harakat") << QStringLiteral("بَ\u200Dتِ") << QStringLiteral("بت");
        // Between emoji the joiner carries meaning: without it one combined picture would become
        // two.
        QTest::newRow("joiner of an emoji stays") << QStringLiteral("👨\u200D👩") << QStringLiteral("👨\u200D👩");
        QTest::newRow("joiner of a Devanagari conjunct stays") << QStringLiteral("क्\u200Dष") << QStringLiteral("क्\u200Dष");
        QTest::newRow("no-break spaces") << QStringLiteral("عقد\u00A0ايجار\u202Fسنوي\u2007١")
                                         << QStringLiteral("عقد ايجار سنوي 1");
        // The last form is a final teh marbuta and ends as heh, so the letter rules must also
        // apply to what a presentation form expands to.
        QTest::newRow("word in presentation forms") << QStringLiteral("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E \uFE94")
                                                    << QStringLiteral("مرحبا ه");
        // A ligature is one code unit that yields two letters: 6 units of input become 9 here.
        // Several folded letters therefore share an origin, which is why fold() asks for origins
        // that do not fall, not for rising ones.
        QTest::newRow("lam-alef ligatures") << QStringLiteral("\uFEFBبد \uFEF7\uFEF9") << QStringLiteral("لابد لالا");
        QTest::newRow("word ligatures") << QStringLiteral("\uFDF2 \uFDFA") << QStringLiteral("الله صلي الله عليه وسلم");
        // Unicode's compatibility mapping gives U+FE76 and U+FC5E a space to carry the mark, and
        // U+FE77 a tatweel. Those carriers must vanish with the marks: the two spaces left are the
        // ones in the text.
        QTest::newRow("presentation forms of harakat") << QStringLiteral("ب\uFE76 ت\uFE77 \uFC5E") << QStringLiteral("ب ت ");
        // Two steps in a row: the forms expand to keheh and Persian yeh, which then become the
        // Arabic kaf and yeh.
        QTest::newRow("presentation forms of Persian letters") << QStringLiteral("\uFB8E\uFBFC") << QStringLiteral("كي");
        QTest::newRow("ornament without letters stays") << QStringLiteral("\uFD3E١\uFD3F") << QStringLiteral("\uFD3E1\uFD3F");

        // Mixed.
        QTest::newRow("mixed Arabic, Persian, digits and Latin")
            << QStringLiteral("فاتورة رقم ۴۵ لـِ أحمد یوسف (Invoice) کد ٧")
            << QStringLiteral("فاتوره رقم 45 ل احمد يوسف (invoice) كد 7");
        QTest::newRow("phrase with harakat and hamza") << QStringLiteral("إِلَى مُسْتَشْفَى")
                                                       << QStringLiteral("الي مستشفي");
    }

    void fold()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(ArabicFolding::fold(text), folded);
        // Folding is idempotent: the folded phrase finds the folded text it names.
        QCOMPARE(ArabicFolding::fold(folded), folded);
        // Beside a letter of another script (which takes the general path through Unicode
        // normalisation) the text folds the same as alone.
        QCOMPARE(ArabicFolding::fold(text + QStringLiteral(" Ω")), folded + QStringLiteral(" ω"));

        // Folded piece by piece, with the place each piece comes from.
        QList<qsizetype> origins;
        // With the second argument, fold() adds one entry for each folded code unit: the index in
        // the unfolded text it comes from. The text returned must be the same as without it.
        QCOMPARE(ArabicFolding::fold(text, &origins), folded);
        QCOMPARE(origins.size(), folded.size());
        QVERIFY(std::is_sorted(origins.cbegin(), origins.cend()));
        // A text made of marks alone folds to nothing, so origins can be empty for a text that is
        // not; first() and last() may not be called then.
        QVERIFY(origins.isEmpty() || (origins.first() >= 0 && origins.last() < text.size()));
    }

    // The one-pass fold of ASCII and Arabic and the general fold through Unicode normalisation
    // give the same for every character the one pass takes, alone and after a letter, and for
    // every two marks of the block after a letter in either order: the index holds texts folded
    // either way.
    void onePassAndGeneralFoldAgree()
    {
        // " Ω" takes the text the general way; it folds to " ω" whatever stands before it.
        const auto general = [](const QString &text) {
            const QString folded = ArabicFolding::fold(text + QStringLiteral(" Ω"));
            // chopped(2) takes off the space and the omega again. If the ending is not there, the
            // placeholder makes the comparison fail instead of cutting two characters off the real
            // text.
            return folded.endsWith(QStringLiteral(" ω")) ? folded.chopped(2) : QStringLiteral("(not split)");
        };
        int compared = 0;
        for (char16_t c = 0; c <= 0x06FF; ++c) {
            // The second form is needed because a mark can combine with the letter before it,
            // which it cannot do when alone.
            for (const QString &text : {QString(QChar(c)), QStringLiteral("ب") + QChar(c)}) {
                if (ArabicFolding::fold(text) != general(text))
                    QFAIL(qPrintable(QStringLiteral("U+%1 folds two ways").arg(int(c), 4, 16, QLatin1Char('0'))));
                ++compared;
            }
        }
        // The two runs hold 11 marks each and U+0670 stands apart, which makes 23 marks and 529
        // ordered pairs, a mark paired with itself included.
        QList<char16_t> marks;
        for (char16_t c = 0x0610; c <= 0x061A; ++c)
            marks.append(c);
        for (char16_t c = 0x064B; c <= 0x0655; ++c)
            marks.append(c);
        marks.append(0x0670);
        for (const char16_t first : marks) {
            for (const char16_t second : marks) {
                // Normalisation may reorder two marks or join one to the letter, so pairs can
                // differ where single marks agree. The closing letter shows that the text after
                // them is still folded.
                const QString text = QStringLiteral("ب") + QChar(first) + QChar(second) + QStringLiteral("ت");
                if (ArabicFolding::fold(text) != general(text))
                    QFAIL(qPrintable(QStringLiteral("U+%1 U+%2 fold two ways")
                                         .arg(int(first), 4, 16, QLatin1Char('0'))
                                         .arg(int(second), 4, 16, QLatin1Char('0'))));
                ++compared;
            }
        }
        // Proves that the loops ran in full: 2 * 1792 + 23 * 23 = 4113 comparisons. A changed
        // bound above has to be matched here.
        QCOMPARE(compared, 2 * 0x0700 + marks.size() * marks.size());
    }

    // The fold of the stored UTF-8 bytes that the search's row test uses gives fold()'s result
    // in UTF-8 for the texts it takes (ASCII and the Arabic block), and leaves every other
    // text, bytes that are not UTF-8 included, to fold().
    void utf8FoldAgrees_data()
    {
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<bool>("onePass");

        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("Latin capitals") << QByteArray("Annual REPORT 2024-01-31") << true;
        // The length is given because a plain literal would end at the NUL; the byte after it must
        // still be folded.
        QTest::newRow("NUL inside") << QByteArray("a\0B", 3) << true;
        QTest::newRow("harakat and hamza") << QStringLiteral("إِلَى مُسْتَشْفَى").toUtf8() << true;
        QTest::newRow("letters written one way") << QStringLiteral("أحمد مدرسة مستشفى فارسی کتاب مؤسسة رئيس ٱلله").toUtf8() << true;
        QTest::newRow("digits") << QStringLiteral("رقم ١٢٣ ۴۵").toUtf8() << true;
        QTest::newRow("tatweel and superscript alef") << QStringLiteral("محـــمد هٰذا").toUtf8() << true;
        QTest::newRow("mixed with Latin") << QStringLiteral("عقد الإيجار Qzx-MARQELO-٧٧٣١ end").toUtf8() << true;
        // A refusal does not mean bad input: these signs lie in the Arabic block and fold()
        // removes them, but the byte route hands the whole text over.
        QTest::newRow("small high signs") << QStringLiteral("محمد\u0610 ب\u061A").toUtf8() << false;
        QTest::newRow("Quranic marks") << QStringLiteral("ب\u06E1\u0656").toUtf8() << false;
        QTest::newRow("letter with hamza outside the table") << QStringLiteral("ۀ").toUtf8() << false;
        QTest::newRow("accented Latin") << QStringLiteral("ÉCOLE عقد").toUtf8() << false;
        QTest::newRow("direction mark") << QStringLiteral("\u200Fعقد").toUtf8() << false;
        QTest::newRow("presentation forms") << QStringLiteral("\uFEFBبد").toUtf8() << false;
        QTest::newRow("emoji") << QStringLiteral("عقد 👨").toUtf8() << false;
        QTest::newRow("stray continuation byte") << QByteArray("ab\x80") << false;
        // 0xD8 opens a two-byte sequence, so the fold must check that a second byte exists before
        // reading it.
        QTest::newRow("Arabic lead byte at the end") << QByteArray("ab\xD8") << false;
        // The literal is split because "a" is a hex digit and would otherwise be read as part of
        // the escape.
        QTest::newRow("Arabic lead byte before ASCII") << QByteArray("\xD8" "a") << false;
        QTest::newRow("Arabic letter with an extra continuation byte") << QByteArray("\xD8\xA7\x80") << false;
        // These bytes would decode to 0x41, the letter A, but UTF-8 forbids the longer form.
        QTest::newRow("overlong ASCII") << QByteArray("\xC1\x81") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
    }

    void utf8FoldAgrees()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, onePass);
        // Filled beforehand to show that a successful fold replaces the old content; the empty row
        // would otherwise keep it. After a refusal nothing is expected of this string.
        std::string folded = "left over";
        QCOMPARE(ArabicFolding::foldUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), folded), onePass);
        if (onePass)
            QCOMPARE(QByteArray::fromStdString(folded), ArabicFolding::fold(QString::fromUtf8(utf8)).toUtf8());
    }

    // Every character of ASCII and the Arabic block, alone and after a letter and a haraka.
    void utf8FoldAgreesOnEveryCharacter()
    {
        std::string folded;
        for (char16_t c = 0; c <= 0x06FF; ++c) {
            for (const QString &text : {QString(QChar(c)), QStringLiteral("بَ") + QChar(c) + QStringLiteral("X")}) {
                const QByteArray utf8 = text.toUtf8();
                // A refused character is passed over here; which texts must be taken is fixed by
                // the rows of utf8FoldAgrees_data().
                if (!ArabicFolding::foldUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), folded))
                    continue;
                if (QByteArray::fromStdString(folded) != ArabicFolding::fold(text).toUtf8())
                    QFAIL(qPrintable(QStringLiteral("U+%1 folds two ways from UTF-8").arg(int(c), 4, 16, QLatin1Char('0'))));
            }
        }
    }
};

QTEST_GUILESS_MAIN(tst_ArabicFolding)
#include "tst_arabicfolding.moc"
