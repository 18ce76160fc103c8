#include "ArabicFolding.h"

#include <algorithm>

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
        || c == u'\u0640'                     // tatweel
        // The small high signs and small harakat: marks a typed phrase does not carry. Dropped
        // rather than kept, so their order among themselves (which Unicode's canonical order
        // changes and the direct path would not) never reaches the result.
        || (c >= u'\u0610' && c <= u'\u061A')
        // Invisible marks: ALM, LRM, RLM, embeddings and overrides, isolates, zero-width
        // no-break space (also the byte-order mark).
        || c == u'\u061C' || c == u'\u200E' || c == u'\u200F' || (c >= u'\u202A' && c <= u'\u202E')
        || (c >= u'\u2066' && c <= u'\u2069') || c == u'\uFEFF';
}

bool isJoiner(char16_t c)
{
    return c == u'\u200C' || c == u'\u200D'; // zero-width non-joiner, joiner
}

bool isPresentationForm(char16_t c)
{
    return (c >= u'\uFB50' && c <= u'\uFDFF') || (c >= u'\uFE70' && c <= u'\uFEFE');
}

// Whether the character nearest to i in direction step (marks and joiners passed over) is
// of the Arabic script.
bool arabicBeside(const QString &text, qsizetype i, qsizetype step)
{
    for (qsizetype j = i + step; j >= 0 && j < text.size(); j += step) {
        const QChar c = text.at(j);
        if (c.isMark() || isJoiner(c.unicode()))
            continue;
        return !c.isSurrogate() && c.script() == QChar::Script_Arabic;
    }
    return false;
}

// A joiner that only shapes Arabic letters goes; one elsewhere may make another character.
bool joinerDropped(const QString &text, qsizetype i)
{
    return arabicBeside(text, i, -1) || arabicBeside(text, i, 1);
}

// The letters a presentation form shows (its compatibility form). An isolated haraka, shown
// on a space of its own, folds to nothing like the haraka itself.
QString presentationLetters(QChar c)
{
    const QString letters = QString(c).normalized(QString::NormalizationForm_KC);
    for (const QChar l : letters) {
        if (l != QLatin1Char(' ') && !isDropped(l.unicode()))
            return letters;
    }
    return {};
}

// Whether fold() gives the same for text without the Unicode normalisation: ASCII and the
// Arabic block, but for the letters whose decomposition the table does not cover (ۀ ۂ ۓ) and
// the marks that are kept (their canonical order may differ from the text's). Every other
// mark of the block is dropped, so no mark the direct path passes on can stand out of order.
bool foldsDirectly(char16_t u)
{
    return u < 0x80
        || !(u < 0x0600 || u > 0x06FF || u == 0x06C0 || u == 0x06C2 || u == 0x06D3 || (u >= 0x0610 && u <= 0x061A)
             || (u >= 0x0656 && u <= 0x065F) || (u >= 0x06D6 && u <= 0x06ED));
}

bool foldsDirectly(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return foldsDirectly(c.unicode()); });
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

// The one-pass fold of a character that foldsDirectly(); 0 when it is dropped.
char16_t foldedDirectly(char16_t u)
{
    if (u < 0x80)
        return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    if (isDropped(u))
        return 0;
    return foldedChar(QChar(bareLetter(u))).unicode();
}

} // namespace

QString ArabicFolding::fold(const QString &text)
{
    // Most archive texts are ASCII and Arabic: one pass, the same result as the general path
    // below (the search index holds texts folded by either, so they must agree: the tests
    // compare the two over every character the direct path takes).
    if (foldsDirectly(text)) {
        QString folded;
        folded.reserve(text.size());
        for (const QChar c : text) {
            // A NUL stays: it is ASCII, and only dropped characters fold to nothing.
            const char16_t u = c.unicode();
            if (const char16_t f = foldedDirectly(u); f != 0 || u == 0)
                folded.append(QChar(f));
        }
        return folded;
    }

    // Presentation forms, spaces and joiners first: the forms decompose only by compatibility,
    // which the canonical decomposition below leaves alone, and a joiner's fate depends on its
    // neighbours as they stand.
    QString prepared;
    prepared.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isJoiner(c.unicode())) {
            if (!joinerDropped(text, i))
                prepared.append(c);
        } else if (isPresentationForm(c.unicode())) {
            prepared.append(presentationLetters(c));
        } else if (c.category() == QChar::Separator_Space) {
            prepared.append(QLatin1Char(' '));
        } else {
            prepared.append(c);
        }
    }

    const QString decomposed = prepared.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!isDropped(c.unicode()))
            folded.append(foldedChar(c));
    }
    // Case folding and recomposition: Latin accents that the decomposition split come back.
    return folded.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QString ArabicFolding::fold(const QString &text, QList<qsizetype> *origins)
{
    if (!origins)
        return fold(text);
    origins->clear();
    // Piece by piece: a character with the marks after it (a surrogate pair as one), which
    // folds alone as it folds within the text. A joiner is decided by its neighbours here.
    QString folded;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype end = i + (text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1);
        if (isJoiner(text.at(i).unicode())) {
            if (!joinerDropped(text, i)) {
                folded.append(text.at(i));
                origins->append(i);
            }
            i = end;
            continue;
        }
        while (end < text.size() && text.at(end).isMark())
            ++end;
        const QString piece = fold(text.mid(i, end - i));
        folded += piece;
        origins->insert(origins->size(), piece.size(), i);
        i = end;
    }
    return folded;
}

namespace {

// foldedDirectly() of every character of ASCII and the Arabic block (0 dropped; NoFold: not
// taken by the one pass), made once from the functions above so that it cannot disagree.
constexpr char16_t NoFold = 0xFFFF;

struct DirectTable
{
    char16_t folded[0x0700];
    DirectTable()
    {
        for (char16_t u = 0; u < 0x0700; ++u)
            folded[u] = foldsDirectly(u) ? foldedDirectly(u) : NoFold;
    }
};

const DirectTable &directTable()
{
    static const DirectTable table;
    return table;
}

} // namespace

bool ArabicFolding::foldUtf8(std::string_view utf8, std::string &folded)
{
    const char16_t *table = directTable().folded;
    // No character grows: an ASCII byte stays one byte, an Arabic letter two bytes or one digit.
    folded.resize(utf8.size());
    char *out = folded.data();
    const auto *in = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = in + utf8.size();
    // Only what the one pass above takes: ASCII bytes and the two-byte forms of the Arabic
    // block (lead bytes D8 to DB). Any other byte, a stray continuation byte included, leaves
    // the text to the general path, whatever a decoder would make of it.
    while (in != end) {
        const unsigned char lead = *in++;
        char16_t u = lead;
        if (lead >= 0x80) {
            if (lead < 0xD8 || lead > 0xDB || in == end || (*in & 0xC0) != 0x80)
                return false;
            u = char16_t(((lead & 0x1F) << 6) | (*in++ & 0x3F));
        }
        const char16_t f = table[u];
        if (f == NoFold)
            return false;
        if (f < 0x80) {
            if (f != 0 || u == 0)
                *out++ = char(f);
        } else {
            // Every letter the one pass writes is of the Arabic block: two bytes.
            *out++ = char(0xC0 | (f >> 6));
            *out++ = char(0x80 | (f & 0x3F));
        }
    }
    folded.resize(std::size_t(out - folded.data()));
    return true;
}
