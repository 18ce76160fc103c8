// The PGX reader on any bytes: a picture it gives has exactly width × height samples.
#include "FuzzScratch.h"
#include "PgxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    PgxReader::looksLikePgx(bytes);
    const PgxReader::Picture picture = PgxReader::decode(bytes);
    if (picture.grey.empty() == picture.error.isEmpty())
        FuzzScratch::fail("neither a picture nor a reason");
    if (!picture.grey.empty() && picture.grey.size() != size_t(picture.width) * size_t(picture.height))
        FuzzScratch::fail("the samples are not width × height");
    return 0;
}
