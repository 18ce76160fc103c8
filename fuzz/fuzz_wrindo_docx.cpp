// The text extractor's DOCX reader on any bytes as the document file: the zip archive (read
// by libzip through its path) and its word/document.xml.
#include "DocumentText.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const std::optional<QString> text = DocumentText::fromDocx(FuzzScratch::write(QStringLiteral("1.tmp"), data, size), &error);
    if (!text && error.isEmpty())
        FuzzScratch::fail("a document that was not read gives no reason");
    return 0;
}
