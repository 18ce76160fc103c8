/*
 * Counts the levels of an image row by row, then finds the largest count over the four channels;
 * an image without pixels gives all zeros.
 */
#include "Histogram.h"

#include <algorithm>
#include <vector>

Histogram Histogram::of(const Magick::Image &image)
{
    Histogram result;
    const size_t width = image.columns();
    const size_t height = image.rows();
    if (width == 0 || height == 0)
        return result;
    std::vector<unsigned char> row(width * 3);
    Magick::Image source = image;
    for (size_t y = 0; y < height; ++y) {
        // Fetches one row as 8-bit RGB triples whatever the image's own depth, so the buffer needs
        // only width * 3 bytes.
        source.write(0, ssize_t(y), width, 1, "RGB", Magick::CharPixel, row.data());
        for (size_t x = 0; x < width; ++x) {
            const int r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
            ++result.counts[Red][size_t(r)];
            ++result.counts[Green][size_t(g)];
            ++result.counts[Blue][size_t(b)];
            ++result.counts[Grey][size_t(grey(r, g, b))];
        }
    }
    for (const auto &channel : result.counts)
        result.maximum = std::max(result.maximum, *std::max_element(channel.begin(), channel.end()));
    return result;
}
