/*
 * Turns one line of recognised text into reading order and mends misread letters. readingLine() is
 * the whole path: looksVisual() judges from the shapes of the words whether the line is in display
 * order, logicalOrder() reorders it if so, and repair() comes last because its rules look at a
 * letter's neighbours in reading order. Where reordering fails, the line is passed on as it was.
 */
#include "OcrText.h"

#include <QRegularExpression>

#include <memory>
#include <unicode/ubidi.h>

namespace {

bool isArabicLetter(QChar c)
{
    const char16_t u = c.unicode();
    // The isLetter() test leaves out the digits, vowel marks and punctuation that share these
    // blocks.
    return c.isLetter() && ((u >= 0x0600 && u <= 0x06FF) || (u >= 0x0750 && u <= 0x077F)
                            || (u >= 0x08A0 && u <= 0x08FF) || (u >= 0xFB50 && u <= 0xFDFF)
                            || (u >= 0xFE70 && u <= 0xFEFF));
}

bool hasArabicLetter(const QString &text)
{
    for (const QChar c : text) {
        if (isArabicLetter(c))
            return true;
    }
    return false;
}

struct BidiDeleter
{
    void operator()(UBiDi *bidi) const { ubidi_close(bidi); }
};

} // namespace

// Weighs signs of order word by word. Teh marbuta and alef maksura stand at the end of a word, and
// the article alef-lam at its start; found at the opposite end, they speak for display order. A
// word with both the article and a final teh marbuta gives two points to its side. On a tie, or
// with no sign at all, the line counts as being in reading order.
bool OcrText::looksVisual(const QString &line)
{
    const QChar tehMarbuta(0x0629), alefMaksura(0x0649);
    int reversed = 0, forward = 0;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString word : words) {
        // "!" and "|" are mostly a misread alef; other marks at the ends say nothing.
        word.replace(QLatin1Char('!'), QChar(0x0627)).replace(QLatin1Char('|'), QChar(0x0627));
        while (!word.isEmpty() && !word.back().isLetter())
            word.chop(1);
        while (!word.isEmpty() && !word.front().isLetter())
            word.remove(0, 1);
        if (word.size() < 2 || !isArabicLetter(word.front()) || !isArabicLetter(word.back()))
            continue;
        if (word.front() == tehMarbuta || word.front() == alefMaksura)
            ++reversed;
        if (word.back() == tehMarbuta || word.back() == alefMaksura)
            ++forward;
        // Short words are left out because some rightly end in lam-alef, such as the two-letter
        // word for "no".
        if (word.size() > 3 && word.endsWith(QStringLiteral("لا")))
            ++reversed;
        if (word.size() > 3 && word.startsWith(QStringLiteral("ال")))
            ++forward;
    }
    return reversed > forward;
}

QString OcrText::logicalOrder(const QString &visualLine)
{
    // Without Arabic letters the line stays as it is; the right-to-left paragraph set below would
    // move its parts around.
    if (visualLine.isEmpty() || !hasArabicLetter(visualLine))
        return visualLine;

    // Reading a right-to-left paragraph for display reverses its right-to-left runs and the
    // order of the runs and keeps left-to-right runs; that map is its own inverse for text
    // whose runs are clear, which is what a line read off a page is.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBiDi, BidiDeleter> bidi(ubidi_open());
    if (!bidi)
        return visualLine;
    const auto *source = reinterpret_cast<const UChar *>(visualLine.utf16());
    // The direction is fixed and not taken from the first letter, so a line that begins with a
    // Latin word is still ordered from the right. ICU keeps the pointer to the text, which must
    // stay alive until the reordered line is written.
    ubidi_setPara(bidi.get(), source, int32_t(visualLine.size()), UBIDI_RTL, nullptr, &status);
    if (U_FAILURE(status))
        return visualLine;
    QString logical(visualLine.size(), Qt::Uninitialized);
    // Mirroring swaps brackets in right-to-left runs, so that an opening one still opens after the
    // reversal. No marks are inserted, so a buffer of the source's length is enough.
    const int32_t written = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar *>(logical.data()),
                                                 int32_t(logical.size()), UBIDI_DO_MIRRORING, &status);
    if (U_FAILURE(status))
        return visualLine;
    logical.truncate(written);
    return logical;
}

QString OcrText::repair(const QString &logicalLine)
{
    QString text = logicalLine;
    // The invisible direction marks go first, as one between two characters would hide them from
    // each other in the neighbour tests below.
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    // Presentation forms (the lam-alef ligature among them) into plain letters first, so that
    // the rules below and the search see one spelling.
    bool presentation = false;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        presentation = presentation || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
    }
    // Done only when needed, since this normalisation also changes other characters, such as a
    // superscript two into a plain 2.
    if (presentation)
        text = text.normalized(QString::NormalizationForm_KC);

    const QChar alef(0x0627);
    const QChar lam(0x0644);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('!') && c != QLatin1Char('|'))
            continue;
        const bool afterLetter = i > 0 && isArabicLetter(text.at(i - 1));
        const bool beforeLetter = i + 1 < text.size() && isArabicLetter(text.at(i + 1));
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
        // The article at the start of a word has no letter before it, so it is known by the lam
        // and a further letter after the mark. A "!" that ends a word fails both tests and stays.
        const bool article = wordStart && i + 2 < text.size() && text.at(i + 1) == lam
                             && isArabicLetter(text.at(i + 2));
        if ((afterLetter && beforeLetter) || article)
            text[i] = alef;
    }
    return text;
}

QString OcrText::readingLine(const QString &visualLine)
{
    return repair(looksVisual(visualLine) ? logicalOrder(visualLine) : visualLine).trimmed();
}
