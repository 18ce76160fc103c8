#include "ArabicFolding.h"

namespace {

// Letters written another way after decomposition. أ إ آ ؤ ئ need no entry: the canonical
// decomposition splits them into the bare letter and a combining mark, which is dropped.
char16_t foldedLetter(char16_t c)
{
    switch (c) {
    case u'\u0671': // alef wasla
        return u'\u0627';
    case u'\u0629': // teh marbuta
        return u'\u0647';
    case u'\u0649': // alef maksura
    case u'\u06CC': // Persian yeh
        return u'\u064A';
    case u'\u06A9': // keheh
        return u'\u0643';
    default:
        return c;
    }
}

bool isDropped(char16_t c)
{
    return (c >= u'\u064B' && c <= u'\u0655') // harakat, combining madda and hamza
        || c == u'\u0670'                     // superscript alef
        || c == u'\u0640';                    // tatweel
}

// Whether fold() gives the same for text without the Unicode normalisation: ASCII and the
// Arabic block, but for the letters whose decomposition the table does not cover (ۀ ۂ ۓ) and
// the marks that are kept (their canonical order may differ from the text's: the honorific
// signs and small vowels U+0610 to U+061A too).
bool foldsDirectly(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if (u < 0x0600 || u > 0x06FF || u == 0x06C0 || u == 0x06C2 || u == 0x06D3 || (u >= 0x0610 && u <= 0x061A)
            || (u >= 0x0656 && u <= 0x065F) || (u >= 0x06D6 && u <= 0x06ED))
            return false;
    }
    return true;
}

// The letters that the decomposition would split into a bare letter and a dropped mark, for
// the direct path.
char16_t bareLetter(char16_t c)
{
    switch (c) {
    case u'\u0622': // alef with madda above
    case u'\u0623': // alef with hamza above
    case u'\u0625': // alef with hamza below
        return u'\u0627';
    case u'\u0624': // waw with hamza above
        return u'\u0648';
    case u'\u0626': // yeh with hamza above
        return u'\u064A';
    default:
        return c;
    }
}

QChar foldedChar(QChar c)
{
    // Supplementary-plane digits stay as they are: digitValue() reads one UTF-16 unit.
    if (c.category() == QChar::Number_DecimalDigit && !c.isSurrogate())
        return QChar(u'0' + c.digitValue());
    return QChar(foldedLetter(c.unicode()));
}

} // namespace

QString ArabicFolding::fold(const QString &text)
{
    // Most archive texts are ASCII and Arabic: one pass, the same result as the general path
    // below (the search index holds texts folded by either, so they must agree).
    if (foldsDirectly(text)) {
        QString folded;
        folded.reserve(text.size());
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x80)
                folded.append(QChar(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u));
            else if (!isDropped(u))
                folded.append(foldedChar(QChar(bareLetter(u))));
        }
        return folded;
    }

    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!isDropped(c.unicode()))
            folded.append(foldedChar(c));
    }
    // Case folding and recomposition: Latin accents that the decomposition split come back.
    return folded.toCaseFolded().normalized(QString::NormalizationForm_C);
}
