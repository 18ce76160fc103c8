/*
 * Carries out the viewer's picture operations, changing a Magick::Image in place or returning new
 * ones. Simple operations go straight to ImageMagick; the others run on a pixel buffer of 8 or 16
 * bits per channel that withPixels supplies, and write it back with into() once every row is done.
 * Parameters such as levels, shifts and offsets are given on the 0 … 255 scale and stretched to
 * the buffer's depth. Operations that read neighbouring or distant pixels write to a second
 * buffer, so that results do not feed into later pixels. Geometry changes end by resetting the
 * page, and splitting and combining share one mapping from model to colour space.
 */
#include "ImageOperations.h"

#include "Histogram.h"
#include "MemoryBudget.h"
#include "PixelBuffer.h"
#include "RowProgress.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <list>
#include <random>
#include <type_traits>

namespace ImageOperations {

namespace {

// Rounds to the nearest whole number before limiting: 127.5 gives 128, 300.2 gives 255 and −3
// gives 0. The limits are long because lround returns long and std::clamp takes a single type.
unsigned char clampByte(double v)
{
    return static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
}

// A channel value of a pixel buffer whose largest value is max.
template<typename Channel>
Channel clampTo(double v, int max)
{
    // max must fit in Channel, as the cast does not check it.
    return static_cast<Channel>(std::clamp(std::lround(v), 0L, long(max)));
}

// Hue, saturation and lightness as fractions 0 … 1, of red, green and blue as fractions.
void rgbToHsl(double rf, double gf, double bf, double &h, double &s, double &l)
{
    // Traced for red 1, green 0.5, blue 0: l = 0.5, d = 1, s = 1, and h = 0.5 sixths, about 0.083,
    // which is 30 degrees.
    const double mx = std::max({rf, gf, bf}), mn = std::min({rf, gf, bf});
    l = (mx + mn) / 2;
    // Greys have no hue, and leaving here also keeps d, the divisor below, from being zero.
    if (mx == mn) {
        h = s = 0;
        return;
    }
    const double d = mx - mn;
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // The largest channel picks the third of the colour circle. When red leads and green is below
    // blue the result would be negative, so 6 is added before the division by 6.
    if (mx == rf)
        h = (gf - bf) / d + (gf < bf ? 6 : 0);
    else if (mx == gf)
        h = (bf - rf) / d + 2;
    else
        h = (rf - gf) / d + 4;
    h /= 6;
}

// Gives one channel from its position t on the colour circle: rising from p to q in the first
// sixth, q up to one half, falling back to p by two thirds, then p.
double hueToRgb(double p, double q, double t)
{
    // hslToRgb shifts the hue by a third at most, so for h within 0 … 1 a single step brings t
    // back into range.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// Red, green and blue as fractions 0 … 1.
void hslToRgb(double h, double s, double l, double *rgb)
{
    if (s == 0) {
        rgb[0] = rgb[1] = rgb[2] = l;
        return;
    }
    // q is the largest and p the smallest channel value. With h = 1/12, s = 1, l = 0.5 they are 1
    // and 0, and the channels come out as 1, 0.5 and 0, the reverse of the example in rgbToHsl.
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    rgb[0] = hueToRgb(p, q, h + 1.0 / 3);
    rgb[1] = hueToRgb(p, q, h);
    rgb[2] = hueToRgb(p, q, h - 1.0 / 3);
}

// Runs fn on every pixel (its four channel values and the largest value a channel can take),
// row by row, each row reported to the image's progress monitor.
template<typename PixelFn>
void forEachPixel(Magick::Image &image, const char *tag, PixelFn fn)
{
    // The lambda is generic because the buffer's channel type depends on the picture's depth; fn
    // therefore has to accept either pointer type and work from the maximum it is given.
    withPixels(image, [&](auto &buffer) {
        using Buffer = std::decay_t<decltype(buffer)>;
        RowProgress progress(image, tag, buffer.height);
        for (int y = 0; y < buffer.height; ++y) {
            for (int x = 0; x < buffer.width; ++x)
                fn(buffer.at(x, y), Buffer::Max);
            progress.rowDone();
        }
        // The changes reach the picture here, after the last row; until then they exist in the
        // buffer alone.
        buffer.into(image);
    });
}

// The grey level of a pixel on the 0 … 255 scale, whatever the depth.
template<typename Channel>
int greyByte(const Channel *p, int max)
{
    const int level = Histogram::grey(p[0], p[1], p[2]);
    // A 16-bit level of 32896 becomes 128, so the result can index a table of 256 entries.
    return max == 255 ? level : int(std::lround(level * 255.0 / max));
}

// Clears the virtual canvas and offset that ImageMagick keeps after rotating, cropping or
// distorting. Left in place, they would shift later operations that take positions relative to
// that canvas, and be written to formats that store an offset.
void repage(Magick::Image &image)
{
    image.page(Magick::Geometry(0, 0, 0, 0));
}

MagickCore::ColorspaceType colourSpaceOf(Split model)
{
    switch (model) {
    case Split::Rgb: return MagickCore::sRGBColorspace;
    case Split::Hsl: return MagickCore::HSLColorspace;
    case Split::Yuv: return MagickCore::YUVColorspace;
    case Split::Yiq: return MagickCore::YIQColorspace;
    case Split::Xyz: return MagickCore::XYZColorspace;
    case Split::Cmyk: return MagickCore::CMYKColorspace;
    }
    // Reached only by a value outside the cases above.
    return MagickCore::sRGBColorspace;
}

// The number of names also sets how many pictures split produces, and their order has to match its
// list of channel maps.
QStringList channelNames(Split model)
{
    switch (model) {
    case Split::Rgb: return {QStringLiteral("الحمراء"), QStringLiteral("الخضراء"), QStringLiteral("الزرقاء")};
    case Split::Hsl: return {QStringLiteral("H"), QStringLiteral("S"), QStringLiteral("L")};
    case Split::Yuv: return {QStringLiteral("Y"), QStringLiteral("U"), QStringLiteral("V")};
    case Split::Yiq: return {QStringLiteral("Y"), QStringLiteral("I"), QStringLiteral("Q")};
    case Split::Xyz: return {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")};
    case Split::Cmyk: return {QStringLiteral("C"), QStringLiteral("M"), QStringLiteral("Y"), QStringLiteral("K")};
    }
    return {};
}

// bytes must hold width × height values, one per pixel, row after row without padding.
Magick::Image greyFromBytes(size_t width, size_t height, const std::vector<unsigned char> &bytes)
{
    return MemoryBudget::constitute(width, height, "I", Magick::CharPixel, bytes.data());
}

} // namespace

void mirror(Magick::Image &image)
{
    // In ImageMagick flop swaps left and right, while flip swaps top and bottom.
    image.flop();
}

void flip(Magick::Image &image)
{
    image.flip();
}

void negative(Magick::Image &image)
{
    image.negate();
}

void grayScale(Magick::Image &image)
{
    // Weighs the channels by the Rec. 601 luma factors, 0.299 red, 0.587 green and 0.114 blue, so
    // green looks brighter than an equally strong blue.
    image.grayscale(MagickCore::Rec601LumaPixelIntensityMethod);
}

void rotateLeft(Magick::Image &image)
{
    image.rotate(-90);
    repage(image);
}

void rotateRight(Magick::Image &image)
{
    image.rotate(90);
    repage(image);
}

// Turns by any angle. interpolation picks how pixels between the grid points are computed,
// overflow what fills the area the turned picture does not cover, and keepSize whether the canvas
// keeps its size or grows to hold the whole result.
void rotate(Magick::Image &image, double degrees, int interpolation, int overflow, bool keepSize)
{
    // Quarter turns leave no corners to fill and need no resampling, so the pixels are moved
    // exactly and the remaining parameters play no part. Negative multiples such as −90 also
    // match, since fmod gives −0.0, which equals 0.
    if (std::fmod(degrees, 90.0) == 0.0) {
        image.rotate(degrees);
        repage(image);
        return;
    }
    // The fill has to be chosen before distort runs, because distort asks the virtual pixel method
    // for every point outside the source. Value 2 and unknown values share the white default.
    switch (overflow) {
    case 0:
        image.backgroundColor(image.pixelColor(0, 0));
        image.virtualPixelMethod(MagickCore::BackgroundVirtualPixelMethod);
        break;
    case 1:
        image.backgroundColor(Magick::Color("black"));
        image.virtualPixelMethod(MagickCore::BackgroundVirtualPixelMethod);
        break;
    case 3: image.virtualPixelMethod(MagickCore::TileVirtualPixelMethod); break;
    case 4: image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod); break;
    case 5: image.virtualPixelMethod(MagickCore::MirrorVirtualPixelMethod); break;
    case 6:
        // Transparent corners need an alpha channel, which the picture may not have yet.
        image.matte(true);
        image.virtualPixelMethod(MagickCore::TransparentVirtualPixelMethod);
        break;
    default:
        image.backgroundColor(Magick::Color("white"));
        image.virtualPixelMethod(MagickCore::BackgroundVirtualPixelMethod);
        break;
    }
    // Without the point filter the distortion resamples by area and ignores the chosen
    // interpolation; Lanczos and Hermite have no interpolation of their own and use the
    // area filter of that name.
    switch (interpolation) {
    case 5: image.filterType(MagickCore::LanczosFilter); break;
    case 6: image.filterType(MagickCore::HermiteFilter); break;
    default: {
        static constexpr MagickCore::InterpolatePixelMethod methods[] = {
            MagickCore::NearestNeighborInterpolatePixel, MagickCore::BilinearInterpolatePixel,
            MagickCore::CatromInterpolatePixel, MagickCore::BicubicInterpolatePixel,
            MagickCore::SplineInterpolatePixel};
        image.filterType(MagickCore::PointFilter);
        // The clamp keeps the index inside the five methods; a negative value means nearest
        // neighbour and one above 6 means spline.
        image.interpolate(methods[std::clamp(interpolation, 0, 4)]);
    }
    }
    const double angle = degrees;
    // A single argument is taken as an angle about the picture's centre. The last parameter asks
    // for a canvas that fits the whole turned picture.
    image.distort(MagickCore::ScaleRotateTranslateDistortion, 1, &angle, !keepSize);
    repage(image);
}

// Scales to exactly width × height with the filter mode selects, from point sampling at 0 to
// Lanczos at 3. Modes outside that range take the nearest end, and sizes below 1 count as 1.
void resample(Magick::Image &image, int width, int height, int mode)
{
    static constexpr MagickCore::FilterTypes filters[] = {MagickCore::PointFilter, MagickCore::TriangleFilter,
                                                          MagickCore::CatromFilter, MagickCore::LanczosFilter};
    image.filterType(filters[std::clamp(mode, 0, 3)]);
    Magick::Geometry size(size_t(std::max(1, width)), size_t(std::max(1, height)));
    // In Magick++ a true aspect flag means the proportions are not kept; without it the picture
    // would be fitted inside the box and could come out smaller on one side.
    size.aspect(true);
    image.resize(size);
}

void crop(Magick::Image &image, const QRect &box)
{
    // Limits the box to the picture: on 100 × 80 pixels, a 20 × 20 box at (90, 70) leaves 10 × 10.
    // A box wholly outside leaves the picture unchanged.
    const QRect inside = box.intersected(QRect(0, 0, int(image.columns()), int(image.rows())));
    if (inside.isEmpty())
        return;
    image.crop(Magick::Geometry(size_t(inside.width()), size_t(inside.height()), inside.x(), inside.y()));
    repage(image);
}

// Cuts out a tilted rectangle and sets it upright. The corners must run round the rectangle: 0 to
// 1 is the edge that becomes the top, 0 to 3 the side that becomes the left, and 2 lies opposite
// 0.
void cropRotated(Magick::Image &image, const QList<QPoint> &corners)
{
    if (corners.size() < 4)
        return;
    const QPointF a = corners[0], b = corners[1], d = corners[3];
    const double width = std::hypot(b.x() - a.x(), b.y() - a.y());
    const double height = std::hypot(d.x() - a.x(), d.y() - a.y());
    if (width < 1 || height < 1)
        return;
    const QPointF centre = (QPointF(corners[0]) + QPointF(corners[2])) / 2;
    const double angle = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / M_PI;
    const int w = int(std::lround(width)), h = int(std::lround(height));
    // Fixes the output to w × h pixels from the origin; otherwise distort would return a picture
    // of the source's size.
    image.artifact("distort:viewport", QStringLiteral("%1x%2+0+0").arg(w).arg(h).toStdString());
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    // The arguments are the source centre, the scale, the turn and the place the centre moves to.
    // Corners (10,10), (110,10), (110,60), (10,60) give centre (60,35), angle 0 and target
    // (50,25), the middle of a 100 × 50 result. The minus sign undoes the tilt of the top edge.
    const double args[] = {centre.x(), centre.y(), 1.0, -angle, w / 2.0, h / 2.0};
    image.distort(MagickCore::ScaleRotateTranslateDistortion, 6, args, false);
    repage(image);
}

// Reduces the picture to black and white dots. Methods 0 and 1 diffuse the error, by
// Floyd-Steinberg or Riemersma; 2, 3 and 4 use ordered patterns of 2, 4 and 8 pixels a side.
void dither(Magick::Image &image, int method)
{
    // Grey comes first because ordered dithering treats each channel separately; unequal channels
    // would give coloured dots.
    grayScale(image);
    if (method <= 1) {
        // A two-pixel picture serves as the palette: map allows just the colours found in it, here
        // black and white.
        Magick::Image blackWhite(Magick::Geometry(2, 1), Magick::Color("black"));
        blackWhite.pixelColor(1, 0, Magick::Color("white"));
        image.quantizeDitherMethod(method == 1 ? MagickCore::RiemersmaDitherMethod
                                               : MagickCore::FloydSteinbergDitherMethod);
        image.map(blackWhite, true);
    } else {
        static const char *maps[] = {"o2x2", "o4x4", "o8x8"};
        image.orderedDither(maps[std::clamp(method - 2, 0, 2)]);
    }
    image.type(MagickCore::BilevelType);
}

// Averages the grey levels from the 256 histogram counts, rounded to the nearest level.
int meanLevel(const Magick::Image &image)
{
    const Histogram histogram = Histogram::of(image);
    // 64 bits are needed: a white picture of about 17 million pixels already takes the sum past 32
    // bits.
    quint64 sum = 0, count = 0;
    for (int v = 0; v < 256; ++v) {
        sum += quint64(v) * histogram.counts[Histogram::Grey][size_t(v)];
        count += histogram.counts[Histogram::Grey][size_t(v)];
    }
    // Adding half the count turns the truncating division into rounding: sum 7 over 2 pixels gives
    // 4. A histogram without pixels yields 0 instead of dividing by zero.
    return count ? int((sum + count / 2) / count) : 0;
}

void threshold(Magick::Image &image, int level)
{
    forEachPixel(image, "Threshold/Image", [level](auto *p, int max) {
        const double scale = max / 255.0;
        // The level is stretched to the pixel's depth, not the pixel reduced to 8 bits, so fine
        // 16-bit differences still count: level 128 is compared as 32896. A pixel exactly at the
        // level turns white, and level 0 makes everything white.
        p[0] = p[1] = p[2] = Histogram::grey(p[0], p[1], p[2]) >= level * scale ? max : 0;
    });
    image.type(MagickCore::BilevelType);
}

// Gives every pixel the same hue and saturation, both on a 0 … 255 scale, and keeps its own
// lightness. blend runs from 0, the old colour, to 1, the new one.
void colorize(Magick::Image &image, int hue, int saturation, double blend)
{
    const double h = hue / 255.0, s = saturation / 255.0;
    const double mixAmount = std::clamp(blend, 0.0, 1.0);
    forEachPixel(image, "Colorize/Image", [&](auto *p, int max) {
        using Channel = std::remove_reference_t<decltype(*p)>;
        // Blending keeps the grey lightness of the pixel; a full colouring keeps its HSL one.
        double ph, ps, pl;
        rgbToHsl(p[0] / double(max), p[1] / double(max), p[2] / double(max), ph, ps, pl);
        if (mixAmount < 1.0)
            pl = greyByte(p, max) / 255.0;
        double c[3];
        hslToRgb(h, s, pl, c);
        for (int i = 0; i < 3; ++i) {
            // The colour is rounded to a channel value before it is blended: 200 at a blend of
            // 0.25 over an old value of 100 gives 200 × 0.25 + 100 × 0.75 = 125.
            const double coloured = clampTo<Channel>(c[i] * max, max);
            p[i] = clampTo<Channel>(coloured * mixAmount + p[i] * (1 - mixAmount), max);
        }
    });
}

// Adds a fixed amount to each channel, negative amounts darkening it. A shift of 20 is 20 at 8
// bits and 5140 at 16; results past either end stay at the end, so undoing a shift with its
// opposite may not restore the picture.
void shiftRgb(Magick::Image &image, int red, int green, int blue)
{
    forEachPixel(image, "ShiftRGB/Image", [&](auto *p, int max) {
        using Channel = std::remove_reference_t<decltype(*p)>;
        const double scale = max / 255.0;
        p[0] = clampTo<Channel>(p[0] + red * scale, max);
        p[1] = clampTo<Channel>(p[1] + green * scale, max);
        p[2] = clampTo<Channel>(p[2] + blue * scale, max);
    });
}

void light(Magick::Image &image, int brightness, int contrast)
{
    // Contrast is a percentage added to a slope of 1 about the middle level 128: −100 flattens the
    // picture to one level, 100 doubles the distances.
    const double k = (100.0 + contrast) / 100.0;
    // One table per depth: every channel value maps through the same line.
    const int max = isDeep(image) ? 65535 : 255;
    const double scale = max / 255.0;
    // With brightness 10 and contrast 20, an 8-bit value of 100 becomes (100 − 128) × 1.2 + 128 +
    // 10 = 104.4, stored as 104. Entries are 16 bits wide so that the table serves both depths.
    std::vector<std::uint16_t> table(size_t(max) + 1);
    for (int v = 0; v <= max; ++v)
        table[size_t(v)] = clampTo<std::uint16_t>(((v / scale - 128) * k + 128 + brightness) * scale, max);
    // Channel values index the table directly, so isDeep has to agree with the depth of the buffer
    // withPixels hands out; a 16-bit buffer with the 256-entry table would read past its end.
    forEachPixel(image, "Light/Image", [&table](auto *p, int) {
        using Channel = std::remove_reference_t<decltype(*p)>;
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<Channel>(table[p[c]]);
    });
}

void gamma(Magick::Image &image, double value)
{
    image.gamma(value);
}

// Convolves the picture with a square kernel of whole numbers, 25 for 5 × 5 or 9 for 3 × 3, given
// row by row. Each sum is divided by divisor, where 0 counts as 1, and offset is then added on the
// 0 … 255 scale.
void filter(Magick::Image &image, const std::vector<int> &kernel, int divisor, int offset)
{
    const int side = kernel.size() == 25 ? 5 : 3;
    // Builds the kernel in ImageMagick's text form, the size followed by comma-separated values,
    // as in "3x3: 1,1,1,…".
    QString text = QStringLiteral("%1x%1:").arg(side);
    for (size_t i = 0; i < kernel.size(); ++i)
        text += (i ? QStringLiteral(",") : QStringLiteral(" ")) + QString::number(kernel[i]);
    const double scale = 1.0 / (divisor == 0 ? 1 : divisor);
    // The scale must be a decimal: "1/9" would be read as 1.
    image.artifact("convolve:scale", QString::number(scale, 'f', 8).toStdString());
    // The bias is passed as a percentage of the full range, which makes it independent of depth:
    // an offset of 255 becomes 100%. Like the scale, it must be set before morphology reads it.
    image.artifact("convolve:bias", QString::number(offset * 100.0 / 255.0, 'f', 6).toStdString() + "%");
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    image.morphology(MagickCore::ConvolveMorphology, text.toStdString());
}

void noise(Magick::Image &image, int level)
{
    std::mt19937 random{std::random_device{}()};
    // level is the full width of the spread, so 40 gives −20 … 20. It must not be negative, as the
    // distribution requires its lower bound not to exceed the upper one.
    std::uniform_real_distribution<double> spread(-level / 2.0, level / 2.0);
    forEachPixel(image, "Noise/Image", [&](auto *p, int max) {
        using Channel = std::remove_reference_t<decltype(*p)>;
        // One random value is drawn per pixel and added to its three colours alike, so the noise
        // changes brightness and not colour, apart from channels cut off at the ends.
        const double n = spread(random) * max / 255.0;
        for (int c = 0; c < 3; ++c)
            p[c] = clampTo<Channel>(p[c] + n, max);
    });
}

namespace {
// ImageMagick's Square takes a radius and has an odd side of 2r + 1, so 3 becomes "Square:1" and 5
// "Square:2". An even side needs Rectangle: 4 becomes "Rectangle:4x4".
std::string squareKernel(int size)
{
    return size % 2 ? "Square:" + std::to_string(size / 2) : "Rectangle:" + std::to_string(size) + "x" + std::to_string(size);
}
} // namespace

void median(Magick::Image &image, int size)
{
    // Points beyond the border repeat the nearest edge pixel, so that the window is filled there
    // without bringing in a foreign colour. The other neighbourhood filters here do the same.
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    image.medianFilter(double(size));
}

// Takes the darkest value under the kernel for each channel, so dark areas grow and bright ones
// shrink; dilate does the opposite.
void erode(Magick::Image &image, int size)
{
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    image.morphology(MagickCore::ErodeMorphology, squareKernel(size));
}

void dilate(Magick::Image &image, int size)
{
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    image.morphology(MagickCore::DilateMorphology, squareKernel(size));
}

// Draws dark lines on white where brightness rises towards a neighbour. Each channel is handled by
// itself, so edges between colours come out coloured.
void contour(Magick::Image &image)
{
    withPixels(image, [&image](auto &source) {
        using Buffer = std::decay_t<decltype(source)>;
        RowProgress progress(image, "Contour/Image", source.height);
        // Neighbours are read from source and results go to out; in a single buffer the finished
        // pixels would spoil the comparison for those after them. The copy also carries over the
        // fourth channel, which the loop leaves alone.
        Buffer out = source;
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                const auto *centre = source.at(x, y);
                int rise[3] = {0, 0, 0};
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        // Neighbours outside the picture are skipped, so border pixels compare
                        // with fewer of them.
                        if (nx < 0 || ny < 0 || nx >= source.width || ny >= source.height)
                            continue;
                        const auto *n = source.at(nx, ny);
                        for (int c = 0; c < 3; ++c)
                            rise[c] = std::max(rise[c], int(n[c]) - int(centre[c]));
                    }
                }
                auto *p = out.at(x, y);
                // A flat area has rise 0 and turns white. At 8 bits a centre of 100 whose
                // brightest neighbour is 160 gives 255 − 60 = 195. The rise starts at 0 and cannot
                // exceed Max, so no clamp is needed.
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::remove_reference_t<decltype(*p)>>(Buffer::Max - rise[c]);
            }
            progress.rowDone();
        }
        out.into(image);
    });
}

void edge(Magick::Image &image)
{
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    // Edge morphology is the dilated picture minus the eroded one, bright at edges on black;
    // negating it gives dark lines on white.
    image.morphology(MagickCore::EdgeMorphology, "Square:1");
    image.negate();
}

void jitter(Magick::Image &image, int radius)
{
    image.virtualPixelMethod(MagickCore::EdgeVirtualPixelMethod);
    image.interpolate(MagickCore::NearestNeighborInterpolatePixel); // moves pixels, mixes none
    image.spread(size_t(radius));
}

// Bends the picture by computing, for each target pixel, the source point to copy, so no target
// pixel is left empty. Types 0 and 1 work along the radius, 2 twists, 3 bends horizontally as
// round a cylinder, and 4 shifts columns in repeating strips.
void circleTransform(Magick::Image &image, int type, int radius, double factor)
{
    withPixels(image, [&](auto &source) {
        RowProgress progress(image, "CircleTransform/Image", source.height);
        auto out = source;
        const double cx = (source.width - 1) / 2.0, cy = (source.height - 1) / 2.0;
        // A radius of 0 or less means half the longer side.
        const double rmax = radius > 0 ? radius : std::max(source.width, source.height) / 2.0;
        // A factor of 0 would make the twist divide by zero, so it counts as 1.
        const double f = factor == 0 ? 1 : factor;
        for (int y = 0; y < source.height; ++y) {
            for (int x = 0; x < source.width; ++x) {
                const double dx = x - cx, dy = y - cy;
                const double r = std::hypot(dx, dy);
                double sx = x, sy = y;
                if (type == 4) {
                    // At least 2, so that the remainder below has a valid divisor and the strips
                    // some width. With factor 1 the period is 32: column 40 reads from 40 + 8 − 16
                    // = 32.
                    const int period = std::max(2, int(std::lround(32 * f)));
                    sx = x + (x % period) - period / 2;
                } else if (type == 3) {
                    // Beyond rmax asin has no value, so those columns stay put. Halfway out,
                    // asin(0.5) is π/6 and the source lies a third of rmax from the centre, which
                    // widens the middle.
                    if (std::abs(dx) < rmax)
                        sx = cx + 2 * rmax / M_PI * std::asin(dx / rmax);
                } else if (r < rmax && r > 0) {
                    double sr = r;
                    double a = std::atan2(dy, dx);
                    // With rmax 100 and r 50, type 0 reads from radius 25 and so enlarges the
                    // middle, while type 1 reads from about 70.7 and shrinks it. Both meet the
                    // untouched surroundings smoothly, since sr equals r at rmax.
                    if (type == 0)
                        sr = r * r / rmax;
                    else if (type == 1)
                        sr = std::sqrt(r * rmax);
                    else if (type == 2)
                        a += r / f;
                    sx = cx + sr * std::cos(a);
                    sy = cy + sr * std::sin(a);
                }
                // Source points outside the picture are moved to its edge before the copy. Whole
                // pixels are copied with their fourth channel, and nothing is interpolated.
                const int ix = std::clamp(int(std::lround(sx)), 0, source.width - 1);
                const int iy = std::clamp(int(std::lround(sy)), 0, source.height - 1);
                std::copy_n(source.at(ix, iy), 4, out.at(x, y));
            }
            progress.rowDone();
        }
        out.into(image);
    });
}

void pseudoColors(Magick::Image &image)
{
    double table[256][3];
    // Dividing by 256 and not 255 stops the hue just short of a full circle, so white does not get
    // the same red as black.
    for (int v = 0; v < 256; ++v)
        hslToRgb(v / 256.0, 240.0 / 255, 120.0 / 255, table[v]);
    forEachPixel(image, "PseudoColors/Image", [&table](auto *p, int max) {
        using Channel = std::remove_reference_t<decltype(*p)>;
        const double *colour = table[greyByte(p, max)];
        // Rounded to 8 bits first, as the palette it stands for holds them.
        for (int c = 0; c < 3; ++c)
            p[c] = static_cast<Channel>(clampByte(colour[c] * 255) * (max / 255));
    });
}

// Makes one grey picture per channel of the chosen model, at 8 bits whatever the depth of the
// source.
std::vector<NewImage> split(const Magick::Image &image, Split model, const QString &sourceTitle, int documentNumber)
{
    Magick::Image converted = image;
    // Alpha is dropped from the copy, so the channels show the colours beneath transparent pixels.
    converted.matte(false);
    if (model != Split::Rgb)
        converted.colorSpace(colourSpaceOf(model));
    const QStringList names = channelNames(model);
    // The letters name storage places, not colours: after conversion the red place holds H, Y, X
    // or C. K is reached by CMYK alone, the one model with four names.
    static const char *maps[] = {"R", "G", "B", "K"};
    std::vector<NewImage> result;
    const size_t width = image.columns(), height = image.rows();
    std::vector<unsigned char> bytes(width * height);
    for (int i = 0; i < names.size(); ++i) {
        converted.write(0, 0, width, height, maps[i], Magick::CharPixel, bytes.data());
        // The byte buffer is filled anew on each pass, so the picture must have taken its contents
        // by then. The source title goes in last because a "%1" inside it would otherwise be
        // replaced by a later arg.
        result.push_back({greyFromBytes(width, height, bytes),
                          QStringLiteral("القناة %1 %2 من %3").arg(names[i]).arg(documentNumber).arg(sourceTitle)});
    }
    return result;
}

// Reverses split: the grey levels of the pictures become the channels of one picture, which is
// returned in sRGB. It throws when there are fewer than three pictures, or four for CMYK, and
// ignores surplus ones.
Magick::Image combine(const std::vector<Magick::Image> &channels, Split model)
{
    const size_t count = model == Split::Cmyk ? 4 : 3;
    if (channels.size() < count)
        throw Magick::ErrorOption("not enough channel pictures");
    const size_t width = channels[0].columns(), height = channels[0].rows();
    std::vector<unsigned char> plane(width * height);
    std::vector<unsigned char> pixels(width * height * count);
    for (size_t c = 0; c < count; ++c) {
        Magick::Image channel = channels[c];
        // The first picture sets the size, and the others are stretched to it without keeping
        // proportions, so that each fills the whole plane buffer.
        if (channel.columns() != width || channel.rows() != height) {
            Magick::Geometry size(width, height);
            size.aspect(true);
            channel.resize(size);
        }
        channel.write(0, 0, width, height, "I", Magick::CharPixel, plane.data());
        for (size_t i = 0; i < plane.size(); ++i)
            pixels[i * count + c] = plane[i];
    }
    Magick::Image result =
        MemoryBudget::constitute(width, height, count == 4 ? "CMYK" : "RGB", Magick::CharPixel, pixels.data());
    if (model != Split::Rgb && model != Split::Cmyk) {
        result.modifyImage();
        // The values were loaded as if they were RGB. This changes just the label to the model
        // they really belong to, so that the colorSpace call below converts them; calling
        // colorSpace here instead would convert them in the wrong direction. modifyImage comes
        // first, so that pictures sharing the data are not relabelled.
        MagickCore::SetImageColorspace(result.image(), colourSpaceOf(model));
    }
    result.colorSpace(MagickCore::sRGBColorspace);
    return result;
}

// Returns the requested parts of the Fourier transform of the grey picture, in the order real,
// imaginary, magnitude, phase. The rectangular and the polar form are separate transforms, and
// each is computed only if one of its parts is wanted.
std::vector<NewImage> fft(const Magick::Image &image, int documentNumber, FftParts parts)
{
    std::vector<NewImage> result;
    const bool rectangular = parts.real || parts.imaginary;
    const bool polarForm = parts.magnitude || parts.phase;
    if (!rectangular && !polarForm)
        return result;
    Magick::Image grey = image;
    grey.matte(false);
    grayScale(grey);
    std::list<Magick::Image> complex, polar;
    if (rectangular)
        Magick::forwardFourierTransformImage(&complex, grey, false);
    if (polarForm)
        Magick::forwardFourierTransformImage(&polar, grey, true);
    // Each transform yields two pictures, and front and back below rely on both being there.
    // ImageMagick built without its Fourier library does not deliver them.
    if ((rectangular && complex.size() < 2) || (polarForm && polar.size() < 2))
        throw Magick::ErrorMissingDelegate("Fourier transform not available");
    if (parts.real)
        result.push_back({complex.front(), QStringLiteral("FFT الجزء الحقيقي %1").arg(documentNumber)});
    if (parts.imaginary)
        result.push_back({complex.back(), QStringLiteral("FFT الجزء التخيلي %1").arg(documentNumber)});
    if (parts.magnitude)
        result.push_back({polar.front(), QStringLiteral("FFT المقدار %1").arg(documentNumber)});
    if (parts.phase)
        result.push_back({polar.back(), QStringLiteral("FFT الطور %1").arg(documentNumber)});
    for (NewImage &made : result)
        repage(made.image);
    return result;
}

// Smooths out specks by drawing each channel towards the median of its 3 × 3 neighbourhood,
// iterations times over, within the colour space chosen by index: 0 RGB, 1 HSL, 2 YUV, 3 YIQ, 4
// XYZ.
void repair(Magick::Image &image, double radius, int iterations, int colourSpace)
{
    static constexpr Split models[] = {Split::Rgb, Split::Hsl, Split::Yuv, Split::Yiq, Split::Xyz};
    const Split model = models[std::clamp(colourSpace, 0, 4)];
    if (model != Split::Rgb)
        image.colorSpace(colourSpaceOf(model));
    withPixels(image, [&](auto &buffer) {
        using Channel = std::remove_reference_t<decltype(*buffer.data.data())>;
        const int w = buffer.width, h = buffer.height;
        // A radius of 0 changes nothing and 0.25 or more puts the median itself in place. At 0.1
        // the pull is 0.4, so a value of 200 with median 100 becomes 160.
        const double pull = std::clamp(radius * 4.0, 0.0, 1.0);
        RowProgress progress(image, "Repair/Image", qint64(std::max(0, iterations)) * h);
        auto next = buffer;
        for (int it = 0; it < iterations; ++it) {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        Channel around[9];
                        int n = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                around[n++] = buffer.at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1))[c];
                        std::nth_element(around, around + 4, around + 9);
                        const double v = buffer.at(x, y)[c];
                        next.at(x, y)[c] = clampTo<Channel>(v + pull * (around[4] - v), buffer.Max);
                    }
                }
                progress.rowDone();
            }
            // The result of this pass becomes the input of the next by exchanging the storage,
            // without copying. After the last pass the final values are therefore in buffer, which
            // is the one written back.
            std::swap(buffer.data, next.data);
        }
        buffer.into(image);
    });
    if (model != Split::Rgb) {
        // The buffer holds values of the chosen model, so the picture is first labelled as such
        // without touching them and then converted to sRGB, as in combine.
        image.modifyImage();
        MagickCore::SetImageColorspace(image.image(), colourSpaceOf(model));
        image.colorSpace(MagickCore::sRGBColorspace);
    }
}

// Labels for the ten operations of mix. Their order is not that of the cases there: subtraction
// comes ninth here and second in the switch.
QStringList mixNames()
{
    return {QStringLiteral("جمع"), QStringLiteral("و (AND)"), QStringLiteral("أو الحصرية (XOR)"),
            QStringLiteral("أو (OR)"), QStringLiteral("تفتيح (Screen)"), QStringLiteral("قناع"),
            QStringLiteral("نسخ المصدر"), QStringLiteral("إبقاء الهدف"), QStringLiteral("طرح"),
            QStringLiteral("مزج بالمصدر")};
}

// Lays source over image with its top left corner at (x, y), which may be negative. Parts that
// fall outside are cut off, and image keeps its size.
void mix(Magick::Image &image, const Magick::Image &source, Mix operation, int x, int y)
{
    withPixels(image, [&](auto &dst) {
        using Buffer = std::decay_t<decltype(dst)>;
        using Channel = std::remove_reference_t<decltype(*dst.data.data())>;
        constexpr int max = Buffer::Max;
        // The source is read into the same buffer type as the target, so both have the same value
        // range and can be combined without scaling.
        const Buffer src = Buffer::of(source);
        RowProgress progress(image, "Mix/Image", src.height);
        // The mask marks pixels in the fourth channel, so that channel has to be switched on even
        // if the picture had none.
        if (operation == Mix::Mask)
            dst.alpha = true;
        for (int sy = 0; sy < src.height; ++sy) {
            const int dy = y + sy;
            if (dy < 0 || dy >= dst.height) {
                // Rows cut off are still reported, because the progress total was set to the full
                // height of the source.
                progress.rowDone();
                continue;
            }
            for (int sx = 0; sx < src.width; ++sx) {
                const int dx = x + sx;
                if (dx < 0 || dx >= dst.width)
                    continue;
                Channel *d = dst.at(dx, dy);
                const Channel *s = src.at(sx, sy);
                // A pixel counts as transparent only at alpha 0 in a picture that uses alpha;
                // partly transparent ones are treated as solid by the operations that test these
                // flags.
                const bool srcKey = src.alpha && s[3] == 0;
                const bool dstKey = dst.alpha && d[3] == 0;
                switch (operation) {
                case Mix::Add:
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<Channel>(std::min(max, d[c] + s[c]));
                    break;
                case Mix::Sub:
                    for (int c = 0; c < 3; ++c)
                        d[c] = static_cast<Channel>(std::max(0, d[c] - s[c]));
                    break;
                case Mix::And:
                    for (int c = 0; c < 3; ++c)
                        d[c] &= s[c];
                    break;
                case Mix::Or:
                    for (int c = 0; c < 3; ++c)
                        d[c] |= s[c];
                    break;
                case Mix::Xor:
                    for (int c = 0; c < 3; ++c)
                        d[c] ^= s[c];
                    break;
                case Mix::Screen: {
                    // Blends by the source's alpha; a source without alpha has weight 1 and simply
                    // replaces the target's colours.
                    const double a = src.alpha ? s[3] / double(max) : 1.0;
                    for (int c = 0; c < 3; ++c)
                        d[c] = clampTo<Channel>(s[c] * a + d[c] * (1 - a), max);
                    break;
                }
                case Mix::Mask:
                    if (srcKey)
                        d[3] = 0;
                    break;
                case Mix::SrcCopy:
                    if (!srcKey)
                        std::copy_n(s, 3, d);
                    break;
                case Mix::DstCopy:
                    // Fills the target's fully transparent pixels and leaves the rest. With a
                    // source that has no alpha, the filled pixel is made opaque explicitly.
                    if (dstKey) {
                        std::copy_n(s, 4, d);
                        if (!src.alpha)
                            d[3] = max;
                    }
                    break;
                case Mix::SrcBlend:
                    if (!srcKey) {
                        for (int c = 0; c < 3; ++c)
                            d[c] = static_cast<Channel>((d[c] + s[c] + 1) / 2);
                    }
                    break;
                }
            }
            progress.rowDone();
        }
        dst.into(image);
    });
}

// Encodes the picture as JPEG in memory and decodes it again, which shows the losses at that
// quality. image itself is not changed; size, if not null, receives the length of the encoded data
// in bytes.
Magick::Image jpegRoundTrip(const Magick::Image &image, int quality, qint64 *size)
{
    Magick::Image copy = image;
    copy.quality(size_t(quality));
    Magick::Blob blob;
    copy.write(&blob, "JPEG");
    if (size)
        *size = qint64(blob.length());
    Magick::Image back;
    back.read(blob);
    return back;
}

// Makes every pixel that matches the colour at (x, y) transparent, wherever it lies and not just
// the connected area. A point outside the picture is ignored.
void setTransparent(Magick::Image &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= int(image.columns()) || y >= int(image.rows()))
        return;
    const Magick::Color colour = image.pixelColor(size_t(x), size_t(y));
    image.transparent(colour);
}

void removeTransparency(Magick::Image &image)
{
    // Turns alpha off without blending against a background, so the colours stored under
    // transparent pixels become visible.
    image.matte(false);
}

bool hasTransparency(const Magick::Image &image)
{
    return image.matte();
}

QList<quint32> palette(const Magick::Image &image)
{
    QList<quint32> colours;
    // A picture without a colour table gives an empty list, which callers can tell from a palette.
    if (image.classType() != MagickCore::PseudoClass)
        return colours;
    for (size_t i = 0; i < image.colorMapSize(); ++i) {
        const Magick::ColorRGB c = image.colorMap(i);
        // Packs each entry as 0xRRGGBB: red 1, green 0.5 and blue 0 become 0xFF8000, as 127.5
        // rounds to 128.
        colours.append(quint32(clampByte(c.red() * 255)) << 16 | quint32(clampByte(c.green() * 255)) << 8
                       | clampByte(c.blue() * 255));
    }
    return colours;
}

void applyPalette(Magick::Image &image, const QList<quint32> &colours)
{
    if (colours.isEmpty())
        return;
    if (image.classType() == MagickCore::PseudoClass) {
        // A palette picture keeps its pixels' indexes: entry i takes the i-th new colour, and
        // entries beyond the new palette keep theirs.
        const size_t entries = std::min(image.colorMapSize(), size_t(colours.size()));
        for (size_t i = 0; i < entries; ++i) {
            const quint32 c = colours[qsizetype(i)];
            image.colorMap(i, Magick::ColorRGB(((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0));
        }
        image.modifyImage();
        // The pixels hold their own copy of the colours; this refreshes them from the changed
        // table by their indexes. Without it the picture would still show the old palette.
        MagickCore::SyncImage(image.image());
        return;
    }
    // A true-colour picture has no indexes: it is mapped onto the nearest of the colours.
    const size_t count = size_t(std::min<qsizetype>(colours.size(), 256));
    std::vector<unsigned char> rgb(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // The cast keeps the lowest byte, so 0x3366CC is split into 0x33, 0x66 and 0xCC, and bits
        // above the red byte are dropped.
        rgb[i * 3] = static_cast<unsigned char>(colours[qsizetype(i)] >> 16);
        rgb[i * 3 + 1] = static_cast<unsigned char>(colours[qsizetype(i)] >> 8);
        rgb[i * 3 + 2] = static_cast<unsigned char>(colours[qsizetype(i)]);
    }
    Magick::Image map = MemoryBudget::constitute(count, 1, "RGB", Magick::CharPixel, rgb.data());
    // The palette is passed as a picture one pixel high with one pixel per colour. Dithering is
    // off, so equal pixels stay equal after the mapping.
    image.map(map, false);
}

} // namespace ImageOperations
