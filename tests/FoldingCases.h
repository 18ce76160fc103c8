/*
 * Fills a Qt Test data table in which a row pairs an input string with the exact string its
 * folding must give. A test calls addRows() from its _data function, and Qt Test then runs the
 * matching test function once per row. The early groups pin single rules, the later ones pasted
 * characters and rules acting together. Rows whose two strings are equal mark where folding must
 * stop.
 */
#pragma once

#include <QString>
#include <QTest>

// The cases of the Arabic folding, shared by the test of ArabicFolding and the test of the
// server's marqelo_fold, which must give the same for every one of them.
namespace FoldingCases {

// Columns "text" and "folded".
inline void addRows()
{
    // Columns must exist before the first newRow(), and the values streamed into a row follow
    // their order. A test fetches them by these names as QString.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folded");

    // Marks and tatweel are removed.
    QTest::newRow("fathatan to sukun") << QStringLiteral("ًٌٍَُِّْ") << QString();
    // Two rules meet: the harakat go and the final teh marbuta becomes heh.
    QTest::newRow("harakat in a word") << QStringLiteral("مُدَرِّسَةٌ") << QStringLiteral("مدرسه");
    QTest::newRow("superscript alef") << QStringLiteral("هٰذا") << QStringLiteral("هذا");
    QTest::newRow("tatweel") << QStringLiteral("محـــمد") << QStringLiteral("محمد");

    // Letters written one way.
    QTest::newRow("alef with hamza above") << QStringLiteral("أحمد") << QStringLiteral("احمد");
    QTest::newRow("alef with hamza below") << QStringLiteral("إسلام") << QStringLiteral("اسلام");
    QTest::newRow("alef with madda") << QStringLiteral("آمال") << QStringLiteral("امال");
    QTest::newRow("alef wasla") << QStringLiteral("ٱلله") << QStringLiteral("الله");
    QTest::newRow("alef with a separate hamza mark") << QStringLiteral("ا\u0654حمد") << QStringLiteral("احمد");
    QTest::newRow("teh marbuta") << QStringLiteral("مدرسة") << QStringLiteral("مدرسه");
    QTest::newRow("alef maksura") << QStringLiteral("مستشفى") << QStringLiteral("مستشفي");
    QTest::newRow("Persian yeh") << QStringLiteral("فارسی") << QStringLiteral("فارسي");
    QTest::newRow("keheh") << QStringLiteral("کتاب") << QStringLiteral("كتاب");
    QTest::newRow("waw with hamza") << QStringLiteral("مؤسسة") << QStringLiteral("موسسه");
    // The result has two yehs in a row; they are not merged.
    QTest::newRow("yeh with hamza") << QStringLiteral("رئيس") << QStringLiteral("رييس");

    // Digits.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789");
    QTest::newRow("Eastern Arabic-Indic digits") << QStringLiteral("۰۱۲۳۴۵۶۷۸۹") << QStringLiteral("0123456789");
    QTest::newRow("number after a word") << QStringLiteral("رقم ١٢٣") << QStringLiteral("رقم 123");

    // Latin letters fold their case; nothing else changes.
    QTest::newRow("Latin capitals") << QStringLiteral("Annual REPORT") << QStringLiteral("annual report");
    QTest::newRow("accented capital keeps its accent") << QStringLiteral("ÉCOLE") << QStringLiteral("école");
    // The SQL wildcards %, _ and * pass through as ordinary text.
    QTest::newRow("folded Latin stays") << QStringLiteral("école 50% d'or_*") << QStringLiteral("école 50% d'or_*");
    QTest::newRow("Latin digits stay") << QStringLiteral("2024-01-31") << QStringLiteral("2024-01-31");
    QTest::newRow("plain Arabic stays") << QStringLiteral("عقد ايجار، محضر؟") << QStringLiteral("عقد ايجار، محضر؟");
    QTest::newRow("empty") << QString() << QString();
    // U+06C0 decomposes to U+06D5 and a hamza mark; dropping the mark leaves U+06D5, not the usual
    // heh.
    QTest::newRow("letter with hamza outside the table") << QStringLiteral("ۀ") << QStringLiteral("ە");
    // Neither mark is removed, but U+0656 has the lower combining class (220 against 230), so it
    // moves first.
    QTest::newRow("Quranic marks kept in canonical order") << QStringLiteral("ب\u06E1\u0656") << QStringLiteral("ب\u0656\u06E1");
    QTest::newRow("small high signs and small harakat") << QStringLiteral("محمد\u0610 ب\u061A\u0618\u0615")
                                                         << QStringLiteral("محمد ب");

    // What pasted and read-off text carries.
    QTest::newRow("direction marks in a phrase")
        << QStringLiteral("\u200Fعق\u200Fد \u200Eرقم \u061C١٢") << QStringLiteral("عقد رقم 12");
    QTest::newRow("embeddings, overrides, isolates")
        << QStringLiteral("\u202Bعقد\u202C \u202Ex\u202C \u2067بيع\u2069 \u2068y\u2069") << QStringLiteral("عقد x بيع y");
    QTest::newRow("zero-width no-break space") << QStringLiteral("\uFEFFعقد") << QStringLiteral("عقد");
    // The non-joiner leaves no space behind, so both parts become one word.
    QTest::newRow("non-joiner in a Persian word") << QStringLiteral("می\u200Cخواهم") << QStringLiteral("ميخواهم");
    QTest::newRow("joiner after an Arabic letter") << QStringLiteral("ل\u200D ا\u200C") << QStringLiteral("ل ا");
    // The character just before the joiner is a fatha, not a letter, yet the joiner still goes.
    QTest::newRow("joiner between harakat") << QStringLiteral("بَ\u200Dتِ") << QStringLiteral("بت");
    // Dropping this joiner would split one emoji into two.
    QTest::newRow("joiner of an emoji stays") << QStringLiteral("👨\u200D👩") << QStringLiteral("👨\u200D👩");
    QTest::newRow("joiner of a Devanagari conjunct stays") << QStringLiteral("क्\u200Dष") << QStringLiteral("क्\u200Dष");
    QTest::newRow("no-break spaces") << QStringLiteral("عقد\u00A0ايجار\u202Fسنوي\u2007١")
                                     << QStringLiteral("عقد ايجار سنوي 1");
    // The last form, U+FE94, first becomes teh marbuta and only then heh.
    QTest::newRow("word in presentation forms") << QStringLiteral("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E \uFE94")
                                                << QStringLiteral("مرحبا ه");
    QTest::newRow("lam-alef ligatures") << QStringLiteral("\uFEFBبد \uFEF7\uFEF9") << QStringLiteral("لابد لالا");
    // Folding can lengthen text: U+FDFA alone becomes 18 characters.
    QTest::newRow("word ligatures") << QStringLiteral("\uFDF2 \uFDFA") << QStringLiteral("الله صلي الله عليه وسلم");
    // The compatibility decomposition of U+FE76 is a space and a fatha; that space must not
    // appear, so beh is followed by one space only.
    QTest::newRow("presentation forms of harakat") << QStringLiteral("ب\uFE76 ت\uFE77 \uFC5E") << QStringLiteral("ب ت ");
    QTest::newRow("presentation forms of Persian letters") << QStringLiteral("\uFB8E\uFBFC") << QStringLiteral("كي");
    // These ornate parentheses have no decomposition; only the digit between them changes.
    QTest::newRow("ornament without letters stays") << QStringLiteral("\uFD3E١\uFD3F") << QStringLiteral("\uFD3E1\uFD3F");

    // Mixed.
    QTest::newRow("mixed Arabic, Persian, digits and Latin")
        << QStringLiteral("فاتورة رقم ۴۵ لـِ أحمد یوسف (Invoice) کد ٧")
        << QStringLiteral("فاتوره رقم 45 ل احمد يوسف (invoice) كد 7");
    QTest::newRow("phrase with harakat and hamza") << QStringLiteral("إِلَى مُسْتَشْفَى")
                                                   << QStringLiteral("الي مستشفي");
}

} // namespace FoldingCases
