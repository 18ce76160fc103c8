// The folding of the flexible Arabic search on any Unicode text (the input as UTF-16). The
// search index holds texts folded on the quick path for ASCII and Arabic and on the general
// path for the rest, and a phrase is folded the same way: both paths must agree. Adding a
// letter outside the Arabic block ("é") sends any text down the general path, and that letter
// folds to itself at the end, so the two foldings must differ by it alone.
#include "ArabicFolding.h"
#include "FuzzScratch.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzScratch::utf16(data, size);
    const QString folded = ArabicFolding::fold(text);
    // Only texts without unpaired surrogates: Qt's case folding writes one as U+FFFD when
    // anything follows it and keeps it at the end, so the added letter alone changes them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return 0;
    }
    // The fold of UTF-8 bytes (the search's row test) agrees wherever it takes the text.
    const QByteArray utf8 = text.toUtf8();
    std::string bytesFolded;
    if (ArabicFolding::foldUtf8(std::string_view(utf8.constData(), std::size_t(utf8.size())), bytesFolded)
        && QByteArray::fromStdString(bytesFolded) != folded.toUtf8())
        FuzzScratch::fail("the fold of UTF-8 bytes differs", text);
    const QString general = ArabicFolding::fold(text + QChar(0x00E9));
    if (general != folded + QChar(0x00E9))
        FuzzScratch::fail("the two paths of the folding differ", text);
    return 0;
}
