#include "OcrText.h"

#include <QRegularExpression>

#include <algorithm>

#include <memory>
#include <unicode/ubidi.h>

namespace {

bool isIndicDigit(QChar c)
{
    return c.unicode() >= 0x0660 && c.unicode() <= 0x0669;
}

// The Arabic-Indic digit a Latin character in a number stands for; null for none.
QChar indicLookalike(QChar c)
{
    switch (c.unicode()) {
    case u'0':
    case u'o':
    case u'O':
        return QChar(0x0665);
    case u'1':
    case u'l':
    case u'I':
    case u'|':
        return QChar(0x0661);
    case u'E':
    case u'\u00A3': // pound sign
        return QChar(0x0664);
    case u'V':
        return QChar(0x0667);
    case u'9':
        return QChar(0x0669);
    default:
        return {};
    }
}

bool isNumberSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(':')
           || c == QChar(0x060C) || c == QChar(0x066B) || c == QChar(0x066C);
}

QString repairIndicNumbers(QString text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !text.at(end).isSpace())
            ++end;
        bool indic = false, onlyNumber = true;
        for (qsizetype i = start; i < end && onlyNumber; ++i) {
            const QChar c = text.at(i);
            indic = indic || isIndicDigit(c);
            onlyNumber = isIndicDigit(c) || isNumberSeparator(c) || !indicLookalike(c).isNull();
        }
        if (indic && onlyNumber) {
            for (qsizetype i = start; i < end; ++i) {
                if (const QChar digit = indicLookalike(text.at(i)); !digit.isNull())
                    text[i] = digit;
            }
        }
        start = end + 1;
    }
    return text;
}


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
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    // Presentation forms (the lam-alef ligature among them) into plain letters first, so that
    // the rules below and the search see one spelling.
    bool presentation = false;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.unicode();
        presentation = presentation || (u >= 0xFB50 && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF);
    }
    if (presentation)
        text = text.normalized(QString::NormalizationForm_KC);

    // The script model reads Arabic with the letters and digits of all the languages written
    // in the script: an Arabic letter comes out now and then as its Persian or Urdu twin
    // ("التاریخ" with the Persian yeh), an Arabic-Indic digit as its Eastern form. In an
    // Arabic office letter neither occurs, so they are written as the Arabic ones.
    for (QChar &c : text) {
        switch (c.unicode()) {
        case 0x06A9: // keheh
        case 0x06AA: // swash kaf
            c = QChar(0x0643);
            break;
        case 0x06CC: // Farsi yeh
        case 0x06D2: // yeh barree
            c = QChar(0x064A);
            break;
        case 0x06C1: // heh goal
        case 0x06BE: // heh doachashmee
            c = QChar(0x0647);
            break;
        case 0x06C3: // teh marbuta goal
            c = QChar(0x0629);
            break;
        default:
            if (c.unicode() >= 0x06F0 && c.unicode() <= 0x06F9)
                c = QChar(0x0660 + (c.unicode() - 0x06F0));
            break;
        }
    }
    // A number in Arabic-Indic digits with a Latin character inside is a digit the model took
    // for the Latin one it looks like: five is a ring ("0", "o"), one a stroke ("1", "|"),
    // four an "E" turned. A number is written in one set of digits, so in a word of
    // Arabic-Indic digits and separators the lookalikes are the Arabic-Indic digits. Words
    // with other letters, and Latin numbers, stay as read.
    text = repairIndicNumbers(text);

    // Latin punctuation right after an Arabic letter is the Arabic mark the model took for it.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (!isArabicLetter(text.at(i - 1)) || (i + 1 < text.size() && !text.at(i + 1).isSpace()))
            continue;
        if (text.at(i) == QLatin1Char(','))
            text[i] = QChar(0x060C);
        else if (text.at(i) == QLatin1Char(';'))
            text[i] = QChar(0x061B);
        else if (text.at(i) == QLatin1Char('?'))
            text[i] = QChar(0x061F);
    }

    const QChar alef(0x0627);
    const QChar lam(0x0644);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('!') && c != QLatin1Char('|'))
            continue;
        const bool afterLetter = i > 0 && isArabicLetter(text.at(i - 1));
        const bool beforeLetter = i + 1 < text.size() && isArabicLetter(text.at(i + 1));
        const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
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

QStringList OcrText::pages(const QString &text)
{
    return text.split(pageMark);
}

bool OcrText::isLatinJunk(const OcrWord &word, int arabicWordsInLine, int latinWordsInLine)
{
    bool latin = false;
    for (const QChar c : word.text) {
        if (c.isDigit() || c == QLatin1Char('@') || c == QLatin1Char('.') || isArabicLetter(c))
            return false;
        latin = latin || (c.isLetter() && c.unicode() < 0x0250);
    }
    return latin && arabicWordsInLine > 2 * latinWordsInLine && word.confidence < 75;
}

void OcrText::dropLatinJunk(QList<OcrWord> &words)
{
    qsizetype start = 0;
    while (start < words.size()) {
        qsizetype end = start + 1;
        while (end < words.size() && !words.at(end).lineStart)
            ++end;
        int arabic = 0, latin = 0;
        for (qsizetype i = start; i < end; ++i) {
            const QString &text = words.at(i).text;
            const bool hasArabic = std::any_of(text.cbegin(), text.cend(), isArabicLetter);
            const bool hasLatin = std::any_of(text.cbegin(), text.cend(),
                                              [](QChar c) { return c.isLetter() && c.unicode() < 0x0250; });
            arabic += hasArabic ? 1 : 0;
            latin += hasLatin && !hasArabic ? 1 : 0;
        }
        for (qsizetype i = end - 1; i >= start; --i) {
            if (!isLatinJunk(words.at(i), arabic, latin))
                continue;
            // The line's first word keeps the line's start.
            if (words.at(i).lineStart && i + 1 < end)
                words[i + 1].lineStart = true;
            words.removeAt(i);
            --end;
        }
        start = end;
    }
}

QStringList OcrText::lines(const QList<OcrWord> &words)
{
    QStringList lines;
    QString current;
    for (const OcrWord &word : words) {
        if (word.lineStart && !current.isEmpty()) {
            lines.append(current);
            current.clear();
        }
        const QString text = word.text.trimmed();
        if (text.isEmpty())
            continue;
        current += (current.isEmpty() ? QString() : QStringLiteral(" ")) + text;
    }
    if (!current.isEmpty())
        lines.append(current);
    QStringList reading;
    for (const QString &line : std::as_const(lines)) {
        const QString text = readingLine(line);
        if (!text.isEmpty())
            reading.append(text);
    }
    return reading;
}
