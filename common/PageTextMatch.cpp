#include "PageTextMatch.h"

#include <QVarLengthArray>

#include <algorithm>

#include "ArabicFolding.h"
#include "ArabicWordList.h"

namespace {

bool isArabicLetter(QChar c)
{
    return c.isLetter() && c.script() == QChar::Script_Arabic;
}

// The stretch of text that the folded characters first..last (inclusive) come from: from the
// first one's piece to the end of the last one's, marks and dropped characters after it
// included.
TextSpan spanOf(const QList<qsizetype> &origins, qsizetype first, qsizetype last, qsizetype textSize)
{
    qsizetype next = last + 1;
    while (next < origins.size() && origins.at(next) == origins.at(last))
        ++next;
    const qsizetype end = next < origins.size() ? origins.at(next) : textSize;
    return {origins.at(first), end - origins.at(first)};
}

} // namespace

PageTextPattern::PageTextPattern(const QString &phrase, const PageTextRules &rules)
    : m_folded(ArabicFolding::fold(phrase))
    , m_checkWordList(rules.checkWordList)
{
    // The words of the phrase, by where they stand in the folded phrase.
    const QString trimmed = m_folded.trimmed();
    QList<qsizetype> origins(trimmed.size());
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        origins[i] = i;
    const QString squeezedPhrase = squeezed(trimmed, &origins);
    qsizetype letters = 0;
    for (const QChar c : squeezedPhrase)
        letters += c.isSpace() ? 0 : 1;
    if (letters < rules.squeezeLetters)
        return;
    m_squeezed = squeezedPhrase;

    // Each word's letter count, then for each squeezed character whether its word is long.
    QList<int> wordAt(trimmed.size(), -1);
    QList<int> wordLetters;
    QList<bool> edge(trimmed.size(), false);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        if (trimmed.at(i).isSpace())
            continue;
        const bool first = i == 0 || trimmed.at(i - 1).isSpace();
        if (first)
            wordLetters.append(0);
        edge[i] = first || i + 1 == trimmed.size() || trimmed.at(i + 1).isSpace();
        wordAt[i] = int(wordLetters.size() - 1);
        if (trimmed.at(i).isLetter())
            ++wordLetters.last();
    }
    m_word.resize(m_squeezed.size());
    QList<bool> slipWord(wordLetters.size(), false);
    for (qsizetype i = 0; i < m_squeezed.size(); ++i) {
        const qsizetype at = origins.at(i);
        const int word = wordAt.at(at);
        const bool mayDiffer = word >= 0 && isArabicLetter(m_squeezed.at(i)) && wordLetters.at(word) >= rules.slipWordLetters
            && (rules.slipAtWordEdge || !edge.at(at)) && (!rules.checkWordList || ArabicWordList::available());
        m_word[i] = mayDiffer ? word : -1;
        if (mayDiffer)
            slipWord[word] = true;
    }
    m_slipWords = int(slipWord.count(true));
}

QString PageTextPattern::squeezed(const QString &folded, QList<qsizetype> *origins)
{
    QString result;
    result.reserve(folded.size());
    QList<qsizetype> kept;
    if (origins)
        kept.reserve(origins->size());
    for (qsizetype i = 0; i < folded.size();) {
        if (!folded.at(i).isSpace()) {
            result.append(folded.at(i));
            if (origins)
                kept.append(origins->at(i));
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < folded.size() && folded.at(end).isSpace())
            ++end;
        // A space inside an Arabic word is the reading's; between two words it cannot be told
        // from one, so every run between two Arabic letters goes.
        if (!(i > 0 && end < folded.size() && isArabicLetter(folded.at(i - 1)) && isArabicLetter(folded.at(end)))) {
            result.append(QStringView(folded).mid(i, end - i));
            if (origins)
                kept.append(origins->mid(i, end - i));
        }
        i = end;
    }
    if (origins)
        *origins = kept;
    return result;
}

qsizetype PageTextPattern::indexIn(QStringView squeezedText, qsizetype from, QList<qsizetype> *slips) const
{
    slips->clear();
    const qsizetype length = m_squeezed.size();
    if (m_slipWords == 0)
        return squeezedText.indexOf(m_squeezed, from);
    // At most one wrong letter per word that may hold one: words are few, so the words used at
    // a place are marked with that place.
    QVarLengthArray<qsizetype, 16> usedAt(*std::max_element(m_word.cbegin(), m_word.cend()) + 1, -1);
    const QChar *phrase = m_squeezed.constData();
    for (qsizetype start = from; start + length <= squeezedText.size(); ++start) {
        const QChar *text = squeezedText.data() + start;
        qsizetype i = 0;
        for (; i < length; ++i) {
            if (text[i] == phrase[i])
                continue;
            const int word = m_word.at(i);
            if (word < 0 || usedAt[word] == start || !isArabicLetter(text[i]))
                break;
            usedAt[word] = start;
        }
        if (i == length) {
            for (qsizetype j = 0; j < length; ++j) {
                if (text[j] != phrase[j])
                    slips->append(start + j);
            }
            return start;
        }
    }
    return -1;
}

bool PageTextPattern::misread(const QString &text, const QList<qsizetype> &places)
{
    for (const qsizetype place : places) {
        // The word as written on the page: the letters and marks around the place.
        const auto inWord = [&](qsizetype i) { return text.at(i).isLetter() || text.at(i).isMark(); };
        qsizetype start = place;
        while (start > 0 && inWord(start - 1))
            --start;
        qsizetype end = place + 1;
        while (end < text.size() && inWord(end))
            ++end;
        if (ArabicWordList::contains(text.mid(start, end - start)))
            return false;
    }
    return true;
}

namespace {

// The places in text of the characters of squeezed (squeezed from folded, which folds text).
// Empty when the piecewise folding gives another text (nothing is forgiven then).
QList<qsizetype> placesInText(const QString &text, const QString &folded)
{
    QList<qsizetype> origins;
    if (ArabicFolding::fold(text, &origins) != folded)
        return {};
    PageTextPattern::squeezed(folded, &origins);
    return origins;
}

} // namespace

bool PageTextPattern::matches(const QString &text) const
{
    const QString folded = ArabicFolding::fold(text);
    if (folded.contains(m_folded))
        return true;
    return forgiving() && matches(text, folded, squeezed(folded));
}

bool PageTextPattern::matches(const QString &text, const QString &folded, const QString &squeezedText) const
{
    if (folded.contains(m_folded))
        return true;
    if (!forgiving())
        return false;
    QList<qsizetype> slips;
    QList<qsizetype> places; // made when a wrong letter is first weighed
    for (qsizetype at = indexIn(squeezedText, 0, &slips); at >= 0; at = indexIn(squeezedText, at + 1, &slips)) {
        if (slips.isEmpty() || !m_checkWordList)
            return true;
        if (places.isEmpty())
            places = placesInText(text, folded);
        if (places.isEmpty())
            return false;
        QList<qsizetype> inText;
        for (const qsizetype slip : std::as_const(slips))
            inText.append(places.at(slip));
        if (misread(text, inText))
            return true;
    }
    return false;
}

TextSpans PageTextPattern::find(const QString &text) const
{
    TextSpans spans;
    if (m_folded.isEmpty())
        return spans;
    QList<qsizetype> origins;
    const QString folded = ArabicFolding::fold(text, &origins);
    if (!forgiving()) {
        for (qsizetype at = folded.indexOf(m_folded); at >= 0; at = folded.indexOf(m_folded, at + m_folded.size()))
            spans.append(spanOf(origins, at, at + m_folded.size() - 1, text.size()));
        return spans;
    }
    // A text that holds the folded phrase holds the squeezed one too: one search finds both.
    QList<qsizetype> foldedPlaces(folded.size());
    for (qsizetype i = 0; i < folded.size(); ++i)
        foldedPlaces[i] = i;
    const QString squeezedText = squeezed(folded, &foldedPlaces);
    const qsizetype length = m_squeezed.size();
    QList<qsizetype> slips;
    for (qsizetype at = indexIn(squeezedText, 0, &slips); at >= 0;) {
        QList<qsizetype> inText;
        for (const qsizetype slip : std::as_const(slips))
            inText.append(origins.at(foldedPlaces.at(slip)));
        if (slips.isEmpty() || !m_checkWordList || misread(text, inText)) {
            spans.append(spanOf(origins, foldedPlaces.at(at), foldedPlaces.at(at + length - 1), text.size()));
            at = indexIn(squeezedText, at + length, &slips);
        } else {
            at = indexIn(squeezedText, at + 1, &slips);
        }
    }
    return spans;
}

TextSpans PageTextMatch::find(const QString &text, const QString &phrase, bool folded)
{
    if (phrase.isEmpty())
        return {};
    if (folded)
        return PageTextPattern(phrase).find(text);
    // As LIKE compares: ASCII letters in either case, one character for one.
    const auto asciiLower = [](QString value) {
        for (QChar &c : value) {
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        }
        return value;
    };
    const QString haystack = asciiLower(text);
    const QString needle = asciiLower(phrase);
    TextSpans spans;
    for (qsizetype at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.size()))
        spans.append({at, needle.size()});
    return spans;
}
