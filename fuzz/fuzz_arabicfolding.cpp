// The folding of the flexible Arabic search on any Unicode text (the input as UTF-16). The
// search index holds texts folded on the quick path for ASCII and Arabic and on the general
// path for the rest, and a phrase is folded the same way: both paths must agree. Adding a
// letter outside the Arabic block ("é") sends any text down the general path, and that letter
// folds to itself at the end, so the two foldings must differ by it alone.
#include "ArabicFolding.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzScratch::utf16(data, size);
    const QString folded = ArabicFolding::fold(text);
    // Only texts whose end cannot combine with the added letter: a lone surrogate before it
    // does not pair, but is not a whole character either.
    if (!text.isEmpty() && text.back().isSurrogate())
        return 0;
    const QString general = ArabicFolding::fold(text + QChar(0x00E9));
    if (general != folded + QChar(0x00E9))
        FuzzScratch::fail("the two paths of the folding differ", text);
    return 0;
}
