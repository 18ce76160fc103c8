// The text extractor's reader of a DOCX file's word/document.xml, on any bytes as the XML
// (the archive's own damage is the DOCX target's part).
#include "DocumentText.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray xml = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const std::optional<QString> text = DocumentText::fromDocumentXml(xml, &error);
    if (!text && error.isEmpty())
        FuzzScratch::fail("a document that was not read gives no reason");
    return 0;
}
