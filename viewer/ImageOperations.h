#pragma once

#include "CDemoDoc.h"

#include <Magick++.h>

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <vector>

// The pixel operations of the image viewer. Each changes the image it is given (the
// document's worker passes a copy) or returns new pictures; none touches a document. Where
// ImageMagick has the operation it does the work; contour, repair, the circle remaps, the
// pseudo-colour palette and the key-colour mixes are written here.
namespace ImageOperations {

void mirror(Magick::Image &image);
void flip(Magick::Image &image);
void negative(Magick::Image &image);
void grayScale(Magick::Image &image);
void rotateLeft(Magick::Image &image);
void rotateRight(Magick::Image &image);

// Rotation by degrees (clockwise on screen). interpolation is the dialog's choice 0 … 6
// (nearest, bilinear, bicubic, bicubic 2, B-spline, Lanczos, Hermite); overflow is the
// dialog's choice for the corners: 0 the colour of pixel (0, 0), 1 black, 2 the background
// (white), 3 wrap, 4 repeat the edge, 5 mirror, 6 transparent. keepSize keeps the picture's
// size (corners clipped); otherwise the canvas grows to hold the whole rotated picture.
// Multiples of 90 degrees are turned exactly.
void rotate(Magick::Image &image, double degrees, int interpolation, int overflow, bool keepSize);

// New size in pixels; mode 0 fast (nearest), 1 bilinear, 2 bicubic, 3 Lanczos.
void resample(Magick::Image &image, int width, int height, int mode);

void crop(Magick::Image &image, const QRect &box);
// Crops the rectangle whose corners are given in order (any rotation), turned upright.
void cropRotated(Magick::Image &image, const QList<QPoint> &corners);

// Black and white by error diffusion (0 Floyd-Steinberg, 1 Riemersma) or ordered dither
// (2 2x2, 3 4x4, 4 8x8).
void dither(Magick::Image &image, int method);
// The mean grey level 0 … 255, the threshold dialog's starting value.
int meanLevel(const Magick::Image &image);
// Black below level, white from level on (grey level of each pixel).
void threshold(Magick::Image &image, int level);
// Gives every pixel hue and saturation (0 … 255) keeping its lightness; blend (0 … 1) mixes
// that colour with the original.
void colorize(Magick::Image &image, int hue, int saturation, double blend);
void shiftRgb(Magick::Image &image, int red, int green, int blue);
// v' = (v − 128) × (100 + contrast) / 100 + 128 + brightness on red, green and blue.
void light(Magick::Image &image, int brightness, int contrast);
void gamma(Magick::Image &image, double value);
// Convolution with a square kernel (9 or 25 values, row by row), the sum divided by
// divisor (0 counts as 1) and offset added.
void filter(Magick::Image &image, const std::vector<int> &kernel, int divisor, int offset);
// Adds the same random amount in −level/2 … level/2 to red, green and blue of each pixel.
void noise(Magick::Image &image, int level);
void median(Magick::Image &image, int size);
void erode(Magick::Image &image, int size);
void dilate(Magick::Image &image, int size);
// 255 minus how much brighter the brightest neighbour (3 × 3) is than the pixel, per
// channel: flat areas become white, dark lines are drawn where brightness changes.
void contour(Magick::Image &image);
// 255 − (maximum − minimum) over the 3 × 3 neighbourhood, per channel.
void edge(Magick::Image &image);
void jitter(Magick::Image &image, int radius);
// Remaps about the centre within radius (0: the half of the larger side): type 0 punch
// (source radius r²/R), 1 pinch (√(r·R)), 2 twirl (angle + r / factor), 3 cylinder
// (horizontal arcsine), 4 bathroom glass (x + x mod factor×32 − factor×16).
void circleTransform(Magick::Image &image, int type, int radius, double factor);
// Grey levels shown through a palette running once round the hue circle.
void pseudoColors(Magick::Image &image);

// One grey picture per channel of the given colour model, titled for new documents.
enum class Split { Rgb, Hsl, Yuv, Yiq, Xyz, Cmyk };
std::vector<NewImage> split(const Magick::Image &image, Split model, const QString &sourceTitle,
                            int documentNumber);
// Channel pictures (3, or 4 for CMYK) of the model put together into one colour picture.
Magick::Image combine(const std::vector<Magick::Image> &channels, Split model);
// Which pictures of the Fourier transform to make.
struct FftParts
{
    bool real = true;
    bool imaginary = true;
    bool magnitude = true;
    bool phase = true;
};
// The discrete Fourier transform as up to four pictures, in this order: real, imaginary,
// magnitude, phase (only those asked for).
std::vector<NewImage> fft(const Magick::Image &image, int documentNumber, FftParts parts = {});

// Removes small defects and keeps edges: each iteration moves every channel value towards
// the median of its 3 × 3 neighbourhood by 4 × radius of the way (0.25: all the way).
// colourSpace: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4 XYZ.
void repair(Magick::Image &image, double radius, int iterations, int colourSpace);

// Combines source into image with source's top-left corner at (x, y). Key-colour operations
// treat a fully transparent pixel as the key.
enum class Mix { Add, And, Xor, Or, Screen, Mask, SrcCopy, DstCopy, Sub, SrcBlend };
QStringList mixNames(); // "OpAdd", … in Arabic, in the order of Mix
void mix(Magick::Image &image, const Magick::Image &source, Mix operation, int x, int y);

// The picture after JPEG encoding and decoding at quality, and the encoded size in bytes.
Magick::Image jpegRoundTrip(const Magick::Image &image, int quality, qint64 *size);

// Makes every pixel of the colour at (x, y) fully transparent.
void setTransparent(Magick::Image &image, int x, int y);
void removeTransparency(Magick::Image &image);
bool hasTransparency(const Magick::Image &image);

// Palette of a palette picture (0xRRGGBB); empty for true-colour pictures.
QList<quint32> palette(const Magick::Image &image);
// Replaces a palette picture's colours by index (its pixels keep their entries); maps a
// true-colour picture onto the given colours (at most 256).
void applyPalette(Magick::Image &image, const QList<quint32> &colours);

} // namespace ImageOperations
