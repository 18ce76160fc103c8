/*
 * Decides whether a new image fits in ImageMagick's pixel cache and builds images only after that
 * check. Both constitute() and blank() go through acquire(), which asks require(), sets the
 * image's properties and then allocates the cache. A refusal on that path is thrown as
 * Magick::ErrorResourceLimit, which isMemoryFailure() recognises whatever its text. The check
 * reserves nothing, so the allocation can still fail and is tested as well.
 */
#include "MemoryBudget.h"

#include <cstring>
#include <limits>
#include <new>

namespace MemoryBudget {

QString notEnoughMemory()
{
    return QStringLiteral("لا تكفي الذاكرة لهذا العمل على الصورة، فبقيت الصورة كما كانت.\n"
                          "أغلق بعض الصور المفتوحة ثم أعد المحاولة.");
}

namespace {

MagickCore::MagickSizeType leftOf(MagickCore::ResourceType type)
{
    // Both values are unsigned: without the comparison below, use above the limit would wrap round
    // to a huge remainder.
    const MagickCore::MagickSizeType limit = MagickCore::GetMagickResourceLimit(type);
    const MagickCore::MagickSizeType used = MagickCore::GetMagickResource(type);
    return used >= limit ? 0 : limit - used;
}

} // namespace

bool fits(size_t width, size_t height, bool colourIndex)
{
    // An empty picture needs no cache; returning here also keeps the division by width below from
    // dividing by zero.
    if (width == 0 || height == 0)
        return true;
    if (width > MagickCore::GetMagickResourceLimit(MagickCore::WidthResource)
        || height > MagickCore::GetMagickResourceLimit(MagickCore::HeightResource))
        return false;
    // The cache's length as ImageMagick 6 computes it: one pixel packet per pixel, and one
    // index packet more where the image keeps an index or a black channel.
    const size_t packet = sizeof(MagickCore::PixelPacket) + (colourIndex ? sizeof(MagickCore::IndexPacket) : 0);
    // Dividing the largest value instead of multiplying the sizes finds an overflow before it
    // happens; a wrapped length would look small and pass.
    if (height > std::numeric_limits<MagickCore::MagickSizeType>::max() / width / packet)
        return false;
    const MagickCore::MagickSizeType length = MagickCore::MagickSizeType(width) * height * packet;
    // One resource must hold the whole length, as the two remainders are not added: 60 MB left in
    // memory and 60 MB on disk do not fit 100 MB.
    return length <= leftOf(MagickCore::MemoryResource) || length <= leftOf(MagickCore::DiskResource);
}

void require(size_t width, size_t height, bool colourIndex)
{
    if (!fits(width, height, colourIndex))
        throw Magick::ErrorResourceLimit(notEnoughMemory().toStdString());
}

namespace {

// Throws the failure recorded in the image, destroying it first.
[[noreturn]] void refuse(MagickCore::Image *image)
{
    // The text belongs to the image, so it is copied before the image is destroyed.
    const std::string reason = image->exception.reason ? image->exception.reason : "";
    MagickCore::DestroyImage(image);
    throw Magick::ErrorResourceLimit(reason.empty() ? notEnoughMemory().toStdString() : reason);
}

MagickCore::Image *acquire(size_t width, size_t height, bool alpha, bool cmyk, size_t depth)
{
    require(width, height, cmyk);
    MagickCore::Image *image = MagickCore::AcquireImage(nullptr);
    if (!image)
        throw Magick::ErrorResourceLimit(notEnoughMemory().toStdString());
    image->depth = depth;
    image->matte = alpha ? MagickCore::MagickTrue : MagickCore::MagickFalse;
    // Set before the extent, so that the cache is allocated with room for the black channel.
    if (cmyk)
        image->colorspace = MagickCore::CMYKColorspace;
    // The cache is allocated here; unlike the constitute call, a failure comes back as false.
    if (MagickCore::SetImageExtent(image, width, height) == MagickCore::MagickFalse)
        refuse(image);
    return image;
}

} // namespace

Magick::Image constitute(size_t width, size_t height, const char *map, MagickCore::StorageType storage,
                         const void *pixels)
{
    // The channel letters decide what the image must hold: "BGRA" gives it alpha, "CMYK" a black
    // channel, "RGB" neither.
    const bool alpha = std::strpbrk(map, "AaOo") != nullptr;
    const bool cmyk = std::strpbrk(map, "CcMmKk") != nullptr;
    const size_t depth = storage == MagickCore::CharPixel ? 8 : storage == MagickCore::ShortPixel ? 16 : 32;
    MagickCore::Image *image = acquire(width, height, alpha, cmyk, depth);
    if (std::strcmp(map, "I") == 0 || std::strcmp(map, "i") == 0)
        MagickCore::SetImageColorspace(image, MagickCore::GRAYColorspace);
    if (MagickCore::ImportImagePixels(image, 0, 0, width, height, map, storage, pixels) == MagickCore::MagickFalse)
        refuse(image);
    // The Magick::Image takes over the pointer, so it is not destroyed here.
    return Magick::Image(image);
}

Magick::Image blank(size_t width, size_t height, bool alpha, size_t depth)
{
    return Magick::Image(acquire(width, height, alpha, false, depth));
}

bool isMemoryFailure(const std::exception &failure)
{
    // A cast to a pointer gives null for another type instead of throwing, so the tests can simply
    // be chained.
    return dynamic_cast<const std::bad_alloc *>(&failure) || dynamic_cast<const Magick::ErrorResourceLimit *>(&failure)
           || dynamic_cast<const Magick::ErrorCache *>(&failure);
}

} // namespace MemoryBudget
