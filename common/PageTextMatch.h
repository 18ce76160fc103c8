#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A stretch of a text: where a phrase was found in it.
struct TextSpan
{
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const TextSpan &, const TextSpan &) = default;
};
using TextSpans = QList<TextSpan>;

// How far the flexible search forgives the text read off a picture.
struct PageTextRules
{
    // A word of the phrase with at least this many letters (folded) may stand on the page with
    // one letter read wrong. Measured by bench/forgiving_search_bench.cpp on 36 generated
    // pages read by the OCR (2,121 printed words, 121 of them missed by the folded search):
    // from 7 letters 23 of the missed words are found again and no more pages are found for
    // words they do not carry than without; from 6 letters 26, with one such page more; from
    // 5 letters 30, with 16 more.
    int slipWordLetters = 7;
    // A phrase of at least this many letters (folded, spaces between Arabic letters left out)
    // is found whatever spaces the reading put in or left out between its letters; a shorter
    // one only as it is. Measured with the above: 3,000 words of the word list searched on
    // every page find 4 pages that do not carry them from 5 letters (as many as without the
    // rule), 55 from 4 letters, 190 from 3: a short word is often the end of one word and the
    // start of the next.
    int squeezeLetters = 5;
    // Whether the wrong letter may be a word's first or last one (measured: no more words
    // found again, two more pages found for words they do not carry).
    bool slipAtWordEdge = false;
    // A letter is forgiven only where the word of the page that holds it is no word of the
    // Arabic word list (ArabicWordList): a misreading, not another word one letter apart
    // («الاستعمار» is not «الاستثمار» misread). Without the list no letter is forgiven
    // (measured without it, from 7 letters: 11 more pages found for words they do not carry).
    bool checkWordList = true;
};

// The phrase of a flexible search as the text read off pictures is searched for it. OCR puts
// spaces inside Arabic words and leaves them out between words («الم ست شفى» for «المستشفى»)
// and reads a letter wrong now and then, so the page text matches the phrase when
// - the folded text holds the folded phrase (ArabicFolding), as the fields' own search, or,
//   for a phrase long enough (squeezeLetters),
// - the folded text holds the folded phrase once the spaces between two Arabic letters are
//   left out of both (squeezed()), where each word of the phrase long enough (slipWordLetters)
//   may differ from the text in one Arabic letter (a letter for a letter, never for a space,
//   digit or mark), where the page's word is no word of the word list.
// Edge spaces of the phrase do not count.
class PageTextPattern final
{
public:
    explicit PageTextPattern(const QString &phrase, const PageTextRules &rules = {});

    QString folded() const { return m_folded; }
    // The squeezed phrase the text is compared with; empty when the phrase is too short to be
    // forgiven (only the folded phrase counts then).
    QString squeezed() const { return m_squeezed; }
    // Whether the letter at position i of squeezed() may be read wrong.
    bool mayDiffer(qsizetype i) const { return m_word.at(i) >= 0; }
    bool forgiving() const { return !m_squeezed.isEmpty(); }
    bool allowsWrongLetters() const { return m_slipWords > 0; }

    // Whether text (as stored) matches the phrase.
    bool matches(const QString &text) const;
    // The same, with text folded already (ArabicFolding::fold) and squeezed (squeezed()).
    bool matches(const QString &text, const QString &folded, const QString &squeezedText) const;
    // Where text matches, as stretches of text itself, in order and apart.
    TextSpans find(const QString &text) const;

    // The folded text with every run of spaces between two Arabic letters left out.
    // origins: as ArabicFolding::fold gives them, kept for the characters that stay.
    static QString squeezed(const QString &folded, QList<qsizetype> *origins = nullptr);

private:
    // The first place at or after from where the squeezed text matches the squeezed phrase,
    // the letters that differ put into *slips (places in the squeezed text).
    qsizetype indexIn(QStringView squeezedText, qsizetype from, QList<qsizetype> *slips) const;
    // Whether the words of text holding the letters at places (indexes of text) are
    // misreadings: none of them a word of the word list.
    static bool misread(const QString &text, const QList<qsizetype> &places);

    QString m_folded;
    QString m_squeezed;
    QList<int> m_word; // per letter of m_squeezed: its word when that word may hold a wrong letter, else -1
    int m_slipWords = 0;
    bool m_checkWordList = true;
};

namespace PageTextMatch {

// Where the search found phrase in text: folded: the flexible search's page-text rules above;
// otherwise as LIKE compares, ASCII letters in either case and every other character exactly.
TextSpans find(const QString &text, const QString &phrase, bool folded);

} // namespace PageTextMatch
