#pragma once

#include <QList>
#include <QString>

#include <string>
#include <string_view>

// The spelling-tolerant form of a text that the flexible Arabic search compares: the stored
// texts are indexed in this form and the typed phrase is folded the same way, so that
// "أحمد" is found by "احمد" and "رقم ١٢٣" by "رقم 123".
//
// fold() removes the harakat (U+064B to U+0652), the combining madda and hamza (U+0653 to
// U+0655), the superscript alef (U+0670), the tatweel (U+0640) and the small high signs and
// small harakat U+0610 to U+061A; writes أ إ آ ٱ as ا, ة as ه, ى and the Persian ی as ي, the
// keheh ک as ك, ؤ as و and ئ as ي; writes every decimal digit (Arabic-Indic, Eastern
// Arabic-Indic, ...) as its ASCII digit; and case-folds letters. What pasted and read-off text
// carries folds too: the Arabic presentation forms (U+FB50 to U+FDFF, U+FE70 to U+FEFF) become
// the letters they show (their compatibility form; an isolated haraka form goes with the
// harakat), every space (the no-break ones included) is an ordinary space, and the invisible
// marks go: the direction marks ALM, LRM and RLM, the embeddings, overrides and isolates, the
// zero-width no-break space, and a zero-width joiner or non-joiner next to an Arabic letter,
// where it only changes how the letters join (elsewhere, in an emoji or an Indic word, it may
// make another character and stays). Everything else is kept as it is (in Unicode's composed
// form).
//
// The result is stored in the archive's search index: changing the folding of a character
// changes what is stored, so it needs a schema step that rebuilds that index.
class ArabicFolding final
{
public:
    static QString fold(const QString &text);
    // The same, and for each character of the result the index in text of the character it
    // comes from (a letter with its marks counts as one), for showing where a folded match
    // stands in the text itself.
    static QString fold(const QString &text, QList<qsizetype> *origins);
    // fold() of a text in UTF-8, as SQLite stores it, into folded (UTF-8), for the texts of
    // ASCII and the Arabic block that fold() takes in one pass: nothing is allocated once
    // folded has grown to the size of the texts. False, and folded unspecified, for any other
    // text (another script, bytes that are not UTF-8): fold() it.
    static bool foldUtf8(std::string_view utf8, std::string &folded);
};
