// The thumbnail maker on any bytes as a picture file: the first input byte picks the file's
// extension (the formats without a signature are told by it), the rest is the file. Pictures
// that must be decoded in the child process (JBIG, JBIG-compressed TIFF) are left out: the
// child is a program of its own, and starting it for every input would measure nothing but
// process start-up.
#include "FuzzScratch.h"
#include "IsolatedDecoder.h"
#include "PictureCoder.h"
#include "ThumbnailMaker.h"

#include <cstdlib>
#include <iterator>

// The image libraries are built without frame pointers: the stack of an allocation is found
// the slow way, or a leak of theirs would stop at their first frame and no suppression
// (tests/sanitizer/lsan.supp) could tell it from one of ours.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0:malloc_context_size=10";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // One thread per library: a finding then has one stack, and parallel jobs share the cores.
    ::setenv("MAGICK_THREAD_LIMIT", "1", 1);
    ::setenv("OMP_NUM_THREADS", "1", 1);
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const suffixes[] = {"jpg", "png", "gif", "tif", "bmp", "ico", "cur", "tga", "pcx",
                                           "wbmp", "wmf", "jp2", "j2k", "pgx", "ras", "pnm", "pgm", "ppm"};
    if (size == 0)
        return 0;
    const QString suffix = QLatin1String(suffixes[data[0] % std::size(suffixes)]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    if (IsolatedDecoder::isNeeded(bytes, PictureCoder::forFile(bytes.left(16), suffix)))
        return -1;
    const QString path = FuzzScratch::write(QStringLiteral("picture.") + suffix, bytes);
    const ThumbnailMaker::Decoded decoded = ThumbnailMaker::decode(path, ThumbnailMaker::ThumbnailSize);
    if (!decoded.image.isNull()
        && decoded.image.size() != ThumbnailMaker::drawnRect(decoded.originalSize, ThumbnailMaker::ThumbnailSize).size())
        FuzzScratch::fail("the picture is not at its drawn size");
    const QImage thumbnail = ThumbnailMaker::compose(decoded.image, ThumbnailMaker::ThumbnailSize);
    if (thumbnail.size() != ThumbnailMaker::ThumbnailSize)
        FuzzScratch::fail("the thumbnail is not of the box's size");
    return 0;
}
