#pragma once

#include <Magick++.h>

#include <QString>

#include <exception>

// What ImageMagick's pixel cache can still hold, and pictures made from raw pixels without
// ImageMagick's constitute call: in the 6.9.11 library that call asserts, and so ends the
// program, when the cache is exhausted, instead of reporting it. Every conversion of a picture
// into an ImageMagick image goes through here, so a page too large for what is left is refused
// with a message and the picture it came from stays as it was.
namespace MemoryBudget {

// The message the user sees when a picture does not fit in what is left.
QString notEnoughMemory();

// Whether one more image of width × height fits in the pixel cache now: within the width and
// height limits, and in the memory or on the disk that the cache's limits leave (the map
// limit only decides whether a disk cache is mapped). colourIndex: the image keeps a palette
// index or a black channel per pixel.
bool fits(size_t width, size_t height, bool colourIndex = false);
// Throws Magick::ErrorResourceLimit with notEnoughMemory() when fits() says no.
void require(size_t width, size_t height, bool colourIndex = false);

// A new image of the given pixels, as Magick::Image::read(width, height, map, storage,
// pixels) would make it, but refusing (Magick::ErrorResourceLimit) where that call aborts.
// map is ImageMagick's channel map ("RGB", "BGRA", "I", "CMYK", "P" skips a byte); the image
// gets the depth of the storage type (8 for CharPixel, 16 for ShortPixel).
Magick::Image constitute(size_t width, size_t height, const char *map, MagickCore::StorageType storage,
                         const void *pixels);
// A new image of that size whose pixels the caller fills in (ImportImagePixels, the pixel
// views). Same refusal as constitute().
Magick::Image blank(size_t width, size_t height, bool alpha, size_t depth);

// Whether a failure is the pixel cache or the heap running out (the user gets
// notEnoughMemory() instead of the library's text).
bool isMemoryFailure(const std::exception &failure);

} // namespace MemoryBudget
