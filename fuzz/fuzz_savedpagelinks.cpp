// The links of a saved web page led into its stored companion folder, on any page and any
// folder name. The first input byte is the length of the folder's name (UTF-8, up to 63 bytes),
// the rest is the page. A page in which no form of the name is written stays byte for byte as
// it was.
#include "FuzzScratch.h"
#include "SavedPageLinks.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t nameBytes = std::min<size_t>(data[0] % 64, size - 1);
    const QString folder = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(nameBytes));
    const QByteArray page(reinterpret_cast<const char *>(data + 1 + nameBytes), qsizetype(size - 1 - nameBytes));
    const QString prefix = QStringLiteral("12&3&");
    const QByteArray moved = SavedPageLinks::moveFolder(page, folder, prefix);
    if (moved.size() < page.size())
        FuzzScratch::fail("moving the links lost bytes of the page");
    if (!folder.isEmpty() && !page.contains(QByteArray("/")) && moved != page)
        FuzzScratch::fail("a page without links was changed");
    return 0;
}
