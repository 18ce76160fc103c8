#pragma once

#include <Magick++.h>

#include <vector>

// An image's pixels as 8-bit RGBA for the operations written here (contour, repair, remaps,
// mixes): exported at once, changed in place, imported back. The alpha channel is kept only
// when the image had one.
struct PixelBuffer
{
    int width = 0;
    int height = 0;
    bool alpha = false;
    std::vector<unsigned char> data; // 4 bytes per pixel, row after row

    static PixelBuffer of(const Magick::Image &image);
    // Writes the pixels into image (of the same size).
    void into(Magick::Image &image) const;
    // A new image of these pixels.
    Magick::Image toImage() const;

    unsigned char *at(int x, int y) { return data.data() + (size_t(y) * size_t(width) + size_t(x)) * 4; }
    const unsigned char *at(int x, int y) const
    {
        return data.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    }
};
