// The thumbnail store on any bytes as the cache entry of one file version: a damaged, foreign
// or forged entry is refused (and removed), never read past its end or inflated beyond the
// thumbnail's size; what is accepted is a thumbnail of the box it was asked for. The seeds
// are that version's entry, whole and damaged, and its record alone (see below).
#include "FuzzScratch.h"
#include "Sha256.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString source = QStringLiteral("/fuzz/basket/scan1.jpg");
    static const ThumbnailStore::Version version{12345, 1700000000123456789};
    static ThumbnailStore store(QDir(FuzzScratch::folder()).filePath(QStringLiteral("thumbnails")));
    QDir().mkpath(store.folder());
    const QString entry = store.entryPath(source, version, ThumbnailMaker::ThumbnailSize);
    // Without its SHA-256 right, an entry is refused before anything else of it is read: an
    // input whose first byte is 1 is the record alone, given its right digest here, so that
    // the checks behind the digest are reached too. (A whole entry starts with the letter M.)
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!bytes.isEmpty() && bytes.at(0) == '\x01') {
        bytes.remove(0, 1);
        bytes += Sha256::hexOf(bytes);
    }
    FuzzScratch::write(QStringLiteral("thumbnails/") + QFileInfo(entry).fileName(), bytes);
    const QImage image = store.find(source, version, ThumbnailMaker::ThumbnailSize);
    if (!image.isNull() && image.size() != ThumbnailMaker::ThumbnailSize)
        FuzzScratch::fail("an accepted entry is not of the thumbnail's size");
    return 0;
}
