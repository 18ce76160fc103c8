// The repair of the lines the OCR engine returns, on any Unicode line (the input as UTF-16):
// turning a visual line into reading order, the alef repairs, and the whole reading line.
#include "FuzzScratch.h"
#include "OcrText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = FuzzScratch::utf16(data, size);
    OcrText::looksVisual(line);
    const QString logical = OcrText::logicalOrder(line);
    if (logical.size() > line.size())
        FuzzScratch::fail("reordering made the line longer", line);
    OcrText::repair(line);
    OcrText::readingLine(line);
    return 0;
}
