// A copy list as the copy program reads it: the count file and the list file of either list,
// any bytes in both. The first input byte is the length of the count file's text (up to 40
// bytes), the next that many bytes are that text and the rest is the list file. Every order
// read gives its target path as the copy program makes it, and one whose texts fit their
// fields writes back to the same order.
#include "FileCopyRecord.h"
#include "FuzzScratch.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t countBytes = std::min<size_t>(data[0] % 41, size - 1);
    const QString countPath = FuzzScratch::write(QStringLiteral("num.txt"), data + 1, countBytes);
    const QString listPath = FuzzScratch::write(QStringLiteral("filelist.dat"), data + 1 + countBytes, size - 1 - countBytes);
    QString error;
    const std::optional<int> count = FileCopyRecord::readCount(countPath, &error);
    if (!count)
        return 0;
    const std::optional<QList<FileCopyRecord>> records = FileCopyRecord::readList(listPath, *count, &error);
    if (!records)
        return 0;
    if (records->size() != *count)
        FuzzScratch::fail("the list does not hold the number of orders counted");
    for (const FileCopyRecord &record : *records) {
        record.targetPath(FileCopyRecord::List::Archive);
        record.targetPath(FileCopyRecord::List::CopyOut);
        // A field that fills its whole width (no zero) reads whole but cannot be written back
        // with its zero: only orders that fit must come back.
        if (record.fits() && FileCopyRecord::fromBytes(record.toBytes()) != record)
            FuzzScratch::fail("an order read does not come back", record.key + QLatin1Char('|') + record.source);
    }
    return 0;
}
