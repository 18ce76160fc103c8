#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

// One word as Tesseract recognised it, in reading order within its line.
struct OcrWord
{
    QString text;
    float confidence = 0; // 0..100
    QRect box;            // in the pixels of the page as read
    bool lineStart = false; // the first word of a line
};

// Turning the lines Tesseract returns into searchable text, in reading (logical) order, which
// is how the archive stores and searches text. Tesseract's result iterator gives reading
// order (measured with the Arabic models of Tesseract 5.3), but a line that arrives in the
// order its glyphs stand on the page, left to right, is recognised and turned.
namespace OcrText {

// Between the texts of two pages of one picture: a form feed, as Tesseract's own text output
// separates pages. It is no letter, so no search phrase ever matches across it.
inline constexpr QChar pageMark = QChar(0x000C);

// The pages of a stored text, split at the page marks (one page for a text without any).
QStringList pages(const QString &text);

// Whether a word of an Arabic line is a Latin misreading of Arabic letters: Latin letters
// only (no digit, no "@", no ".", which mark numbers, addresses and names of files), in a
// line whose other words are mostly Arabic, and read with low confidence.
bool isLatinJunk(const OcrWord &word, int arabicWordsInLine, int latinWordsInLine);

// Removes the Latin junk (isLatinJunk) of every line.
void dropLatinJunk(QList<OcrWord> &words);

// The lines of a page from its words (the first word of each line marked), joined by spaces.
QStringList lines(const QList<OcrWord> &words);

// Whether an Arabic line reads as written left to right on the page: more of its words look
// reversed (teh marbuta or alef maksura first, "لا" last) than look right (those letters
// last, "ال" first). False for a line without such evidence.
bool looksVisual(const QString &line);

// One line from its visual order (left to right on the page) into logical order. A line that
// holds Arabic letters is an right-to-left paragraph: its Arabic runs are reversed and the
// runs put in reading order, while runs of Latin letters and of digits keep their own order
// (ICU's bidirectional algorithm, mirrored brackets included). A line without Arabic letters
// is returned unchanged.
QString logicalOrder(const QString &visualLine);

// Repairs of a line in logical order: Arabic presentation forms become their plain letters;
// left-to-right and right-to-left marks are removed; the Persian and Urdu twins of Arabic
// letters (keheh, Farsi yeh, heh goal, ...) and the Eastern Arabic-Indic digits become the
// Arabic letters and Arabic-Indic digits; in a word of Arabic-Indic digits and separators, a
// Latin character that looks like a digit ("0" or "o" for five, "1" or "|" for one, ...)
// becomes that digit; a Latin comma, semicolon or question mark right
// after an Arabic letter becomes the Arabic one. The marks the Arabic models put for an
// alef: "!" or "|" between two Arabic letters, or at the start of a word before "ل" and an
// Arabic letter (the article "ال"), becomes "ا".
// A "!" or "|" anywhere else (after a word, beside Latin text, alone) stays.
QString repair(const QString &logicalLine);

// logicalOrder when looksVisual, then repair, without the direction marks the iterator puts
// around left-to-right runs and without spaces at the ends.
QString readingLine(const QString &line);

} // namespace OcrText
