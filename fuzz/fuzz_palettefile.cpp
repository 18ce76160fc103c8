// Palette files (*.pal) as the viewer's palette dialog opens them: any bytes in place of the
// file.
#include "FuzzScratch.h"
#include "PaletteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const PaletteFile::Read read = PaletteFile::read(FuzzScratch::write(QStringLiteral("colours.pal"), data, size));
    if (read.colours.size() > 256)
        FuzzScratch::fail("more than 256 colours read");
    if (!read.error.isEmpty() && !read.colours.isEmpty())
        FuzzScratch::fail("colours read from a refused file");
    return 0;
}
