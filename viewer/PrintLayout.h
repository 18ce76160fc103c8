#pragma once

#include <QRect>
#include <QSize>

// Where a picture goes on a printed page: its top-left corner at (100, 100) device pixels and
// its physical size, width × printer dots per inch ÷ the picture's dots per inch (a picture
// that records no resolution counts as 96 dots per inch), and likewise for the height.
namespace PrintLayout {

inline constexpr int Margin = 100;
inline constexpr double DefaultDpi = 96.0;

QRect pageRect(QSize pixels, double imageDpiX, double imageDpiY, int printerDpiX, int printerDpiY);

} // namespace PrintLayout
