/*
 * Builds small RGB pictures in memory from a colour function and reads single pixels back as 8-bit
 * values, so that tests can compare colours exactly. Plain pictures go through the same pixel
 * loop, and the readers work on a copy because Magick++'s pixel export is not a const method.
 */
#pragma once

#include "ImageFile.h"

#include <Magick++.h>

#include <QtGlobal>

#include <functional>
#include <vector>

// Small pictures made in the tests, pixel by pixel.
namespace ImageFixture {

struct Rgb
{
    // Plain ints let a test write 255 - r inside braces without a narrowing error.
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

inline Magick::Image make(int width, int height, const std::function<Rgb(int x, int y)> &colour)
{
    ImageFile::initialise();
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour(x, y);
            // Rows follow each other without padding, three bytes a pixel: at width 4, pixel (1,
            // 2) starts at (2 * 4 + 1) * 3 = 27.
            unsigned char *p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
            // The cast keeps the low eight bits, so 256 would become 0.
            p[0] = static_cast<unsigned char>(c.r);
            p[1] = static_cast<unsigned char>(c.g);
            p[2] = static_cast<unsigned char>(c.b);
        }
    }
    Magick::Image image;
    image.read(size_t(width), size_t(height), "RGB", Magick::CharPixel, bytes.data());
    return image;
}

inline Magick::Image solid(int width, int height, Rgb colour)
{
    return make(width, height, [colour](int, int) { return colour; });
}

inline Rgb at(const Magick::Image &image, int x, int y)
{
    unsigned char p[3];
    Magick::Image copy = image;
    copy.write(x, y, 1, 1, "RGB", Magick::CharPixel, p);
    return {p[0], p[1], p[2]};
}

inline int alphaAt(const Magick::Image &image, int x, int y)
{
    unsigned char p[4];
    Magick::Image copy = image;
    copy.write(x, y, 1, 1, "RGBA", Magick::CharPixel, p);
    return p[3];
}

// A colour as a message shows it.
inline QByteArray text(const Rgb &c)
{
    return "(" + QByteArray::number(c.r) + ", " + QByteArray::number(c.g) + ", " + QByteArray::number(c.b) + ")";
}

// How QCOMPARE prints a colour (found by argument-dependent lookup; QCOMPARE frees it).
inline char *toString(const Rgb &c)
{
    return qstrdup(text(c).constData());
}

} // namespace ImageFixture
