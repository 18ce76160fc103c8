#pragma once

#include <QString>

// Turning the lines Tesseract returns into searchable text, in reading (logical) order, which
// is how the archive stores and searches text. Tesseract's result iterator gives reading
// order (measured with the Arabic models of Tesseract 5.3), but a line that arrives in the
// order its glyphs stand on the page, left to right, is recognised and turned.
namespace OcrText {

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

// Repairs of the marks the Arabic models put for an alef, on a line in logical order: "!" or
// "|" between two Arabic letters, or at the start of a word before "ل" and an Arabic letter
// (the article "ال"), becomes "ا". Arabic presentation forms become their plain letters;
// left-to-right and right-to-left marks are removed.
// A "!" or "|" anywhere else (after a word, beside Latin text, alone) stays.
QString repair(const QString &logicalLine);

// logicalOrder when looksVisual, then repair, without the direction marks the iterator puts
// around left-to-right runs and without spaces at the ends.
QString readingLine(const QString &line);

} // namespace OcrText
