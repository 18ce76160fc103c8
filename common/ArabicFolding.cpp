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

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

QString ArabicFolding::fold(const QString &text)
{
    if (isAscii(text))
        return text.toCaseFolded();

    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const char16_t u = c.unicode();
        if (isDropped(u))
            continue;
        // Supplementary-plane digits stay as they are: digitValue() reads one UTF-16 unit.
        if (c.category() == QChar::Number_DecimalDigit && !c.isSurrogate())
            folded.append(QChar(u'0' + c.digitValue()));
        else
            folded.append(QChar(foldedLetter(u)));
    }
    // Case folding and recomposition: Latin accents that the decomposition split come back.
    return folded.toCaseFolded().normalized(QString::NormalizationForm_C);
}
