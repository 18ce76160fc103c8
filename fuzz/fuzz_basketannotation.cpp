// The annotation that capture programs embed in a basket picture, read from any bytes: the
// block as the reader takes it, and the same bytes as a ".jpg" file of a basket.
#include "BasketAnnotation.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString block = BasketAnnotation::fromBytes(bytes);
    if (block.size() > BasketAnnotation::ReadLength)
        FuzzScratch::fail("the annotation is longer than the block it came from");
    BasketAnnotation::read(FuzzScratch::write(QStringLiteral("fax.jpg"), data, size));
    return 0;
}
