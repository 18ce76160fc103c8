#include <QTest>

#include <algorithm>

#include "ArabicFolding.h"
#include "FoldingCases.h"

// The folding that the flexible Arabic search applies to stored texts and typed phrases.
class tst_ArabicFolding final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fold_data()
    {
        FoldingCases::addRows();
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
        QCOMPARE(ArabicFolding::fold(text, &origins), folded);
        QCOMPARE(origins.size(), folded.size());
        QVERIFY(std::is_sorted(origins.cbegin(), origins.cend()));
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
            return folded.endsWith(QStringLiteral(" ω")) ? folded.chopped(2) : QStringLiteral("(not split)");
        };
        int compared = 0;
        for (char16_t c = 0; c <= 0x06FF; ++c) {
            for (const QString &text : {QString(QChar(c)), QStringLiteral("ب") + QChar(c)}) {
                if (ArabicFolding::fold(text) != general(text))
                    QFAIL(qPrintable(QStringLiteral("U+%1 folds two ways").arg(int(c), 4, 16, QLatin1Char('0'))));
                ++compared;
            }
        }
        QList<char16_t> marks;
        for (char16_t c = 0x0610; c <= 0x061A; ++c)
            marks.append(c);
        for (char16_t c = 0x064B; c <= 0x0655; ++c)
            marks.append(c);
        marks.append(0x0670);
        for (const char16_t first : marks) {
            for (const char16_t second : marks) {
                const QString text = QStringLiteral("ب") + QChar(first) + QChar(second) + QStringLiteral("ت");
                if (ArabicFolding::fold(text) != general(text))
                    QFAIL(qPrintable(QStringLiteral("U+%1 U+%2 fold two ways")
                                         .arg(int(first), 4, 16, QLatin1Char('0'))
                                         .arg(int(second), 4, 16, QLatin1Char('0'))));
                ++compared;
            }
        }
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
        QTest::newRow("NUL inside") << QByteArray("a\0B", 3) << true;
        QTest::newRow("harakat and hamza") << QStringLiteral("إِلَى مُسْتَشْفَى").toUtf8() << true;
        QTest::newRow("letters written one way") << QStringLiteral("أحمد مدرسة مستشفى فارسی کتاب مؤسسة رئيس ٱلله").toUtf8() << true;
        QTest::newRow("digits") << QStringLiteral("رقم ١٢٣ ۴۵").toUtf8() << true;
        QTest::newRow("tatweel and superscript alef") << QStringLiteral("محـــمد هٰذا").toUtf8() << true;
        QTest::newRow("mixed with Latin") << QStringLiteral("عقد الإيجار Qzx-MARQELO-٧٧٣١ end").toUtf8() << true;
        QTest::newRow("small high signs") << QStringLiteral("محمد\u0610 ب\u061A").toUtf8() << false;
        QTest::newRow("Quranic marks") << QStringLiteral("ب\u06E1\u0656").toUtf8() << false;
        QTest::newRow("letter with hamza outside the table") << QStringLiteral("ۀ").toUtf8() << false;
        QTest::newRow("accented Latin") << QStringLiteral("ÉCOLE عقد").toUtf8() << false;
        QTest::newRow("direction mark") << QStringLiteral("\u200Fعقد").toUtf8() << false;
        QTest::newRow("presentation forms") << QStringLiteral("\uFEFBبد").toUtf8() << false;
        QTest::newRow("emoji") << QStringLiteral("عقد 👨").toUtf8() << false;
        QTest::newRow("stray continuation byte") << QByteArray("ab\x80") << false;
        QTest::newRow("Arabic lead byte at the end") << QByteArray("ab\xD8") << false;
        QTest::newRow("Arabic lead byte before ASCII") << QByteArray("\xD8" "a") << false;
        QTest::newRow("Arabic letter with an extra continuation byte") << QByteArray("\xD8\xA7\x80") << false;
        QTest::newRow("overlong ASCII") << QByteArray("\xC1\x81") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << false;
    }

    void utf8FoldAgrees()
    {
        QFETCH(QByteArray, utf8);
        QFETCH(bool, onePass);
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
