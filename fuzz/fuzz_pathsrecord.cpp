// The paths file "COM/pathes.txt" as the program reads it at start-up: any bytes, of any
// length, in place of the file. Every field is read, the start date parsed, and a field that
// the record says it can store must come back unchanged when written into a record again.
#include "FuzzScratch.h"
#include "PathsRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString error;
    const PathsRecord record = PathsRecord::read(FuzzScratch::write(QStringLiteral("pathes.txt"), data, size), &error);
    if (record.bytes().size() != PathsRecord::Size)
        FuzzScratch::fail("the record is not 1200 bytes");
    record.isConfigured();
    static const PathsRecord::Field fields[] = {PathsRecord::DataDir, PathsRecord::ServerDir, PathsRecord::ScanDir,
                                                PathsRecord::FaxDir,  PathsRecord::SpareDir,  PathsRecord::Marking,
                                                PathsRecord::StartDate};
    PathsRecord copy = record;
    for (const PathsRecord::Field f : fields) {
        const QString text = record.field(f);
        if (!PathsRecord::storableProblem(f, text).isEmpty())
            continue;
        copy.setField(f, text);
        if (copy.field(f) != text)
            FuzzScratch::fail("a storable field does not come back", text);
    }
    const QDate date = PathsRecord::parseDate(record.field(PathsRecord::StartDate));
    if (date.isValid() && PathsRecord::parseDate(PathsRecord::formatDate(date)) != date)
        FuzzScratch::fail("the start date does not come back", record.field(PathsRecord::StartDate));
    return 0;
}
