// The text extractor's RTF reader and its reader of plain text files, on any bytes.
#include "DocumentText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    DocumentText::fromRtf(bytes);
    DocumentText::fromPlainBytes(bytes);
    return 0;
}
