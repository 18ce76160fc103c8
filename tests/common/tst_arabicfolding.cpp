#include <QTest>

#include "ArabicFolding.h"

// The folding that the flexible Arabic search applies to stored texts and typed phrases.
class tst_ArabicFolding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");

        // Marks and tatweel are removed.
        QTest::newRow("fathatan to sukun") << QStringLiteral("ًٌٍَُِّْ") << QString();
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
        QTest::newRow("yeh with hamza") << QStringLiteral("رئيس") << QStringLiteral("رييس");

        // Digits.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("٠١٢٣٤٥٦٧٨٩") << QStringLiteral("0123456789");
        QTest::newRow("Eastern Arabic-Indic digits") << QStringLiteral("۰۱۲۳۴۵۶۷۸۹") << QStringLiteral("0123456789");
        QTest::newRow("number after a word") << QStringLiteral("رقم ١٢٣") << QStringLiteral("رقم 123");

        // Latin letters fold their case; nothing else changes.
        QTest::newRow("Latin capitals") << QStringLiteral("Annual REPORT") << QStringLiteral("annual report");
        QTest::newRow("accented capital keeps its accent") << QStringLiteral("ÉCOLE") << QStringLiteral("école");
        QTest::newRow("folded Latin stays") << QStringLiteral("école 50% d'or_*") << QStringLiteral("école 50% d'or_*");
        QTest::newRow("Latin digits stay") << QStringLiteral("2024-01-31") << QStringLiteral("2024-01-31");
        QTest::newRow("plain Arabic stays") << QStringLiteral("عقد ايجار، محضر؟") << QStringLiteral("عقد ايجار، محضر؟");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letter with hamza outside the table") << QStringLiteral("ۀ") << QStringLiteral("ە");
        QTest::newRow("Quranic marks kept in canonical order") << QStringLiteral("ب\u06E1\u0656") << QStringLiteral("ب\u0656\u06E1");
        QTest::newRow("honorific and small vowel signs in canonical order")
            << QStringLiteral("ب\u0610\u0618 أ") << QStringLiteral("ب\u0618\u0610 ا");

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
    }
};

QTEST_GUILESS_MAIN(tst_ArabicFolding)
#include "tst_arabicfolding.moc"
