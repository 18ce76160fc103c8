#pragma once

#include <QString>

// The spelling-tolerant form of a text that the flexible Arabic search compares: the stored
// texts are indexed in this form and the typed phrase is folded the same way, so that
// "أحمد" is found by "احمد" and "رقم ١٢٣" by "رقم 123".
//
// fold() removes the harakat (U+064B to U+0652), the combining madda and hamza (U+0653 to
// U+0655), the superscript alef (U+0670) and the tatweel (U+0640); writes أ إ آ ٱ as ا, ة as ه,
// ى and the Persian ی as ي, the keheh ک as ك, ؤ as و and ئ as ي; writes every decimal digit
// (Arabic-Indic, Eastern Arabic-Indic, ...) as its ASCII digit; and case-folds letters.
// Everything else is kept as it is (in Unicode's composed form).
//
// The result is stored in the archive's search index: changing the folding of a character
// changes what is stored, so it needs a schema step that rebuilds that index.
class ArabicFolding final
{
public:
    static QString fold(const QString &text);
};
