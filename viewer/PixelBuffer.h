#pragma once

#include <Magick++.h>

#include <cstdint>
#include <limits>
#include <vector>

// An image's pixels as RGBA for the operations written here (contour, repair, remaps,
// mixes, the point operations): exported at once, changed in place, written back into the
// image. Channel is the depth the loop works at: 8 bits, or 16 for a deeper picture, so a
// 16-bit scan keeps its precision. The alpha channel is kept only when the image had one.
template<typename Channel>
struct PixelBuffer
{
    static constexpr int Max = std::numeric_limits<Channel>::max();

    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<Channel> data; // 4 values per pixel, row after row

    static PixelBuffer of(const Magick::Image &image);
    // Writes the pixels back into image (of the same size). Everything else the image
    // carries stays: profiles, comments, resolution, depth, and a grey picture stays grey
    // when the pixels did.
    void into(Magick::Image &image) const;

    Channel *at(int x, int y) { return data.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const Channel *at(int x, int y) const { return data.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
};

using PixelBuffer8 = PixelBuffer<std::uint8_t>;
using PixelBuffer16 = PixelBuffer<std::uint16_t>;

// Whether the loops work on image at 16 bits.
inline bool isDeep(const Magick::Image &image)
{
    return image.depth() > 8;
}

// Calls fn with the 8- or 16-bit pixel buffer of image, as deep as the image is.
template<typename Fn>
void withPixels(const Magick::Image &image, Fn &&fn)
{
    if (isDeep(image)) {
        PixelBuffer16 buffer = PixelBuffer16::of(image);
        fn(buffer);
    } else {
        PixelBuffer8 buffer = PixelBuffer8::of(image);
        fn(buffer);
    }
}

extern template struct PixelBuffer<std::uint8_t>;
extern template struct PixelBuffer<std::uint16_t>;
