// "Agencies.dat", the basket sources, as the settings dialog reads it: any bytes in place of
// the file. Every record read whose texts fit their fields must be written back to the same
// record.
#include "AgencyRecord.h"
#include "Cp1256.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const QList<AgencyRecord> records = AgencyRecord::readAll(FuzzScratch::write(QStringLiteral("Agencies.dat"), data, size), &error);
    if (size % AgencyRecord::Size == 0 && qsizetype(size / AgencyRecord::Size) != records.size())
        FuzzScratch::fail("whole records were not all read", error);
    for (const AgencyRecord &record : records) {
        const QByteArray bytes = record.toBytes();
        if (bytes.size() != AgencyRecord::Size)
            FuzzScratch::fail("a record is not written as 288 bytes");
        // A text that fills its whole field (no zero) reads whole, and is written back cut to
        // leave room for the zero: only records whose texts fit must come back unchanged.
        const bool fits = Cp1256::encode(record.name).size() < 80 && Cp1256::encode(record.folder).size() <= AgencyRecord::FolderMaxChars;
        if (fits && AgencyRecord::fromBytes(bytes) != record)
            FuzzScratch::fail("a record read does not come back", record.name + QLatin1Char('|') + record.folder);
    }
    return 0;
}
