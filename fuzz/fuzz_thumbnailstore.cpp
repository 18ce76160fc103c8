// The thumbnail store on any bytes as the cache entry of one file version: a damaged, foreign
// or forged entry is refused (and removed), never read past its end or inflated beyond the
// thumbnail's size; what is accepted is a thumbnail of the box it was asked for.
#include "FuzzScratch.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The seeds are entries of this file version (fuzz/make_seeds.py writes them).
    static const QString source = QStringLiteral("/fuzz/basket/scan1.jpg");
    static const ThumbnailStore::Version version{12345, 1700000000123456789};
    static ThumbnailStore store(QDir(FuzzScratch::folder()).filePath(QStringLiteral("thumbnails")));
    QDir().mkpath(store.folder());
    const QString entry = store.entryPath(source, version, ThumbnailMaker::ThumbnailSize);
    FuzzScratch::write(QStringLiteral("thumbnails/") + QFileInfo(entry).fileName(), data, size);
    const QImage image = store.find(source, version, ThumbnailMaker::ThumbnailSize);
    if (!image.isNull() && image.size() != ThumbnailMaker::ThumbnailSize)
        FuzzScratch::fail("an accepted entry is not of the thumbnail's size");
    return 0;
}
