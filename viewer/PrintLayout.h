#pragma once

#include <Magick++.h>

#include <QImage>
#include <QRect>
#include <QSize>

#include <utility>

// Where a picture goes on a printed page: its top-left corner at (100, 100) device pixels and
// its physical size, width × printer dots per inch ÷ the picture's dots per inch (a picture
// that records no resolution counts as 96 dots per inch), and likewise for the height.
namespace PrintLayout {

inline constexpr int Margin = 100;
inline constexpr double DefaultDpi = 96.0;

QRect pageRect(QSize pixels, double imageDpiX, double imageDpiY, int printerDpiX, int printerDpiY);

// The picture's resolution in dots per inch, across and down (0 when it records none).
std::pair<double, double> dotsPerInch(const Magick::Image &image);

// The picture as it goes to the printer: transparent parts are white paper, and no alpha
// channel is sent.
QImage onWhitePaper(const Magick::Image &image);

} // namespace PrintLayout
