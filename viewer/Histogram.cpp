/*
 * Counts how many pixels have each 8-bit level of red, green, blue and grey, then finds the
 * largest count for scaling. One overload reads a QImage, the other a Magick image row by row;
 * both count a pixel once in each of the four channels. A picture without pixels gives zero counts
 * and a maximum of 0.
 */
#include "Histogram.h"

#include <algorithm>
#include <vector>

namespace {

void findMaximum(Histogram &histogram)
{
    for (const auto &channel : histogram.counts)
        histogram.maximum = std::max(histogram.maximum, *std::max_element(channel.begin(), channel.end()));
}

// Rows converted at a time for pictures of other formats than the ones read directly.
constexpr int BandRows = 64;

} // namespace

Histogram Histogram::of(const QImage &picture)
{
    Histogram result;
    if (picture.isNull())
        return result;
    const auto count = [&result](int r, int g, int b) {
        ++result.counts[Red][size_t(r)];
        ++result.counts[Green][size_t(g)];
        ++result.counts[Blue][size_t(b)];
        // White gives (255000 + 500) / 1000 = 255, so the grey index stays within the 256 counts.
        ++result.counts[Grey][size_t(grey(r, g, b))];
    };
    const int width = picture.width();
    // One byte serves all four channels, because grey(v, v, v) is v.
    if (picture.format() == QImage::Format_Grayscale8) {
        for (int y = 0; y < picture.height(); ++y) {
            const uchar *row = picture.constScanLine(y);
            for (int x = 0; x < width; ++x)
                count(row[x], row[x], row[x]);
        }
    } else {
        // Non-premultiplied 32-bit bands: the colour values as stored, whatever the format.
        for (int top = 0; top < picture.height(); top += BandRows) {
            // The last band may be shorter: 150 rows go as 64, 64 and 22.
            const int rows = std::min(BandRows, picture.height() - top);
            const QImage band = picture.copy(0, top, width, rows).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < band.height(); ++y) {
                const auto *row = reinterpret_cast<const QRgb *>(band.constScanLine(y));
                for (int x = 0; x < width; ++x)
                    count(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
            }
        }
    }
    findMaximum(result);
    return result;
}

Histogram Histogram::of(const Magick::Image &image)
{
    Histogram result;
    const size_t width = image.columns();
    const size_t height = image.rows();
    if (width == 0 || height == 0)
        return result;
    std::vector<unsigned char> row(width * 3);
    // write() is not const, so it needs a copy; Magick images share their pixels until one is
    // changed.
    Magick::Image source = image;
    for (size_t y = 0; y < height; ++y) {
        source.write(0, ssize_t(y), width, 1, "RGB", Magick::CharPixel, row.data());
        for (size_t x = 0; x < width; ++x) {
            const int r = row[x * 3], g = row[x * 3 + 1], b = row[x * 3 + 2];
            ++result.counts[Red][size_t(r)];
            ++result.counts[Green][size_t(g)];
            ++result.counts[Blue][size_t(b)];
            ++result.counts[Grey][size_t(grey(r, g, b))];
        }
    }
    findMaximum(result);
    return result;
}
