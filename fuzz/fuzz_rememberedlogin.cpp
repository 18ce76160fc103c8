// "COM/CUSR.txt", the name of the last user, as the login dialog reads it: any bytes in place
// of the file.
#include "FuzzScratch.h"
#include "RememberedLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = RememberedLogin::read(FuzzScratch::write(QStringLiteral("CUSR.txt"), data, size));
    if (name.size() > RememberedLogin::Size)
        FuzzScratch::fail("the name is longer than the file");
    return 0;
}
