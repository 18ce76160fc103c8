// The small files beside the databases, as the program reads them: any bytes in place of the
// 4-byte numbers (current volume, volume size), the company name and the lock byte.
#include "DataFiles.h"
#include "FuzzScratch.h"

#include <QtEndian>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<quint32> number = DataFiles::readNumber(FuzzScratch::write(QLatin1String(DataFiles::CurrentVolumeFile), data, size));
    if (number.has_value() != (size >= 4) || (number && *number != qFromLittleEndian<quint32>(data)))
        FuzzScratch::fail("the number read is not the file's first four bytes");
    DataFiles::readNumber(FuzzScratch::write(QLatin1String(DataFiles::VolumeSizeFile), data, size));
    const QString company = DataFiles::readCompany(FuzzScratch::write(QLatin1String(DataFiles::CompanyFile), data, size));
    if (company.size() >= DataFiles::CompanySize + 1)
        FuzzScratch::fail("the company name is longer than its block");
    const std::optional<char> lock = DataFiles::readLockByte(FuzzScratch::write(QLatin1String(DataFiles::LockFile), data, size));
    if (lock.has_value() != (size > 0))
        FuzzScratch::fail("the lock byte is not the file's first byte");
    return 0;
}
