#pragma once

#include <Magick++.h>

#include <QImage>
#include <QSize>
#include <QString>

// The status texts of the image viewer, as the frame's panes and message line show them.
namespace ImageStatus {

QString zoomIn(double factor);      // "%4.0f %%" of factor × 100
QString zoomOut(double factor);     // "%4.1f %%"
QString progress(int percent);      // "%d %%"
QString duration(double seconds);   // "Time (s): %.3f"; empty when unknown (< 0)
QString formatName(int code);       // the first three letters of the format's description
QString size(const Magick::Image &image); // "(%dx%dx%d)": width, height, bits per pixel
QString size(QSize size, int bitsPerPixel);
// "x: %d y: %d  idx: %d  RGBA: (%d, %d, %d, %d)" for the pixel at x, y counted from the top;
// empty outside the picture.
QString pixel(const Magick::Image &image, int x, int y);
// The same read from a screen picture; the index is the palette index of an indexed picture.
QString pixel(const QImage &picture, int x, int y);

} // namespace ImageStatus
