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
};

QTEST_GUILESS_MAIN(tst_ArabicFolding)
#include "tst_arabicfolding.moc"
