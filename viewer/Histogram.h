#pragma once

#include <Magick++.h>

#include <QImage>
#include <QtGlobal>

#include <array>

// The red, green, blue and grey histograms of a picture (256 counts each) and the largest
// count among them, which the histogram bar scales its curves by.
struct Histogram
{
    std::array<std::array<quint64, 256>, 4> counts{}; // red, green, blue, grey
    quint64 maximum = 0;

    enum Channel { Red = 0, Green = 1, Blue = 2, Grey = 3 };

    static Histogram of(const Magick::Image &image);
    // The same counted from a screen picture (alpha ignored), so that a page that is only
    // shown is never converted for its histogram.
    static Histogram of(const QImage &picture);
    // The grey level of an 8-bit colour: .299 red + .587 green + .114 blue.
    static int grey(int red, int green, int blue) { return (red * 299 + green * 587 + blue * 114 + 500) / 1000; }
};
