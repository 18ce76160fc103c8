/*
 * Loads a picture file into memory, settles once which decoder handles it and how many pages it
 * has, then turns single pages into grey pictures on request. The constructor leaves the bytes,
 * the coder, the decoder and the page count in members, or an error that makes ok() false. page()
 * only reads those members, so it decodes again from the bytes at every call and keeps no result.
 * Whatever the decoder, its output then takes one common path: grey conversion, squaring of uneven
 * resolutions, and shrinking to the pixel budget.
 */
#include "OcrPicture.h"

#include "IsolatedDecoder.h"
#include "MagickSetup.h"
#include "PgxReader.h"
#include "PictureBytes.h"
#include "PictureCoder.h"

#include <QFileInfo>
#include <QSet>

#include <Magick++.h>
#include <leptonica/allheaders.h>

#include <QSize>

#include <climits>
#include <cmath>

void PixDeleter::operator()(Pix *pix) const
{
    // pixDestroy wants the address of the pointer and sets it to null; here that is the
    // parameter's own copy, so the unique_ptr is not touched.
    pixDestroy(&pix);
}

namespace {

QString unreadableFormat()
{
    return QStringLiteral("صيغة الصورة غير مقروءة");
}

QString tooLarge(qint64 width, qint64 height)
{
    return QStringLiteral("الصورة أكبر من الحد المقروء (%1 × %2 نقطة)").arg(width).arg(height);
}

// Leptonica reports every failed decode on stderr; the result already says it.
void quietLeptonica()
{
    // The static initialiser runs once, on the first picture, and is thread-safe. The severity it
    // sets holds for the whole process, not just for this class.
    static const bool once = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        return true;
    }();
    Q_UNUSED(once);
}

// The pointer goes into the array's own buffer without a copy, so it is valid only while that
// array lives unchanged.
const auto *data(const QByteArray &bytes)
{
    return reinterpret_cast<const l_uint8 *>(bytes.constData());
}

// Leptonica's BMP reader takes only uncompressed pictures; an RLE one (compression 1 or 2 in
// the header) goes to the image library.
bool compressedBmp(const QByteArray &bytes)
{
    // The compression field takes bytes 30 to 33, so 34 bytes are needed to read it. A shorter
    // file counts as uncompressed and is left to the header check in the constructor.
    if (bytes.size() < 34)
        return false;
    const auto byte = [&](int i) { return quint32(quint8(bytes.at(i))); };
    // Little-endian. Each byte passes through quint8 first, since a signed char of 0x80 or more
    // would otherwise spread its sign over the higher bits.
    const quint32 compression = byte(30) | byte(31) << 8 | byte(32) << 16 | byte(33) << 24;
    // 0 is plain pixels and 3 is plain pixels with colour masks; any other value counts as
    // compressed, not only the two RLE kinds.
    return compression != 0 && compression != 3;
}

// 8-bit grey of any Leptonica picture, transparency laid on white.
PixPtr toGrey(PixPtr pix)
{
    if (!pix)
        return {};
    // The blend makes a new picture, and reset frees the old one only after the call has returned.
    // 0xffffff00 is white in Leptonica's red, green, blue, alpha order. If the blend fails, the
    // null is caught just below.
    if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4)
        pix.reset(pixAlphaBlendUniform(pix.get(), 0xffffff00));
    if (!pix)
        return {};
    // With a colour map the 8 bits are palette indexes, not grey levels, so such a picture still
    // has to be converted.
    if (pixGetDepth(pix.get()) == 8 && !pixGetColormap(pix.get()))
        return pix;
    PixPtr grey(pixConvertTo8(pix.get(), 0));
    if (grey)
        pixCopyResolution(grey.get(), pix.get());
    return grey;
}

// Shrinks an 8-bit page to at most budget pixels (area averaging keeps thin strokes).
PixPtr withinBudget(PixPtr pix, qint64 budget, double *scale)
{
    if (!pix)
        return {};
    // Widened before multiplying, because the product of two int sides can overflow.
    const qint64 pixels = qint64(pixGetWidth(pix.get())) * pixGetHeight(pix.get());
    if (pixels <= budget)
        return pix;
    // The root, because the factor applies to both sides: 8000 × 5000 is 40 million pixels, and
    // with a budget of 10 million the factor is 0.5, giving 4000 × 2500.
    const float factor = float(std::sqrt(double(budget) / double(pixels)));
    PixPtr smaller(pixScaleAreaMap(pix.get(), factor, factor));
    if (!smaller)
        return {};
    // The resolution shrinks with the page, so 300 dpi at factor 0.5 becomes 150, and an unknown 0
    // stays 0. The scale is multiplied, not set, because a JPEG may already have been reduced
    // while decoding: 0.5 then 0.5 gives 0.25.
    const int res = pixGetXRes(pix.get());
    pixSetResolution(smaller.get(), int(std::lround(res * factor)), int(std::lround(res * factor)));
    *scale *= factor;
    return smaller;
}

// An 8-bit Leptonica picture of grey samples (width × height bytes, row by row).
PixPtr fromGreySamples(const uchar *samples, int width, int height, qsizetype rowBytes, int channels)
{
    PixPtr pix(pixCreate(width, height, 8));
    if (!pix)
        return {};
    l_uint32 *line = pixGetData(pix.get());
    // Leptonica pads each row to whole 32-bit words, so its rows advance by wpl words while the
    // source advances by rowBytes.
    const int wpl = pixGetWpl(pix.get());
    for (int y = 0; y < height; ++y, line += wpl) {
        const uchar *row = samples + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            int value = row[x * channels];
            if (channels == 4) {
                // Red, green, blue, alpha, not premultiplied: the colour over white.
                const int alpha = row[x * 4 + 3];
                // The weights add up to 256, so the shift by 8 keeps white at 255. With luma 100
                // and alpha 128 the next step gives (12800 + 255 × 127) / 255 = 177.
                const int luma = (row[x * 4] * 77 + row[x * 4 + 1] * 150 + row[x * 4 + 2] * 29) >> 8;
                value = (luma * alpha + 255 * (255 - alpha)) / 255;
            }
            // The macro takes care of the byte order within the 32-bit words; a plain byte copy
            // would swap pixels on little-endian machines.
            SET_DATA_BYTE(line, x, value);
        }
    }
    return pix;
}

// units is 1 for dots per inch and 2 for dots per centimetre: 118 per centimetre gives 299.72,
// rounded to 300. Any other unit gives 0, meaning unknown.
int toDpi(double resolution, int units)
{
    if (units == 1)
        return int(std::lround(resolution));
    if (units == 2)
        return int(std::lround(resolution * 2.54));
    return 0;
}

// The coders of the image library this reader may use; the one given is fixed, never guessed.
const QSet<QString> &magickCoders()
{
    static const QSet<QString> coders{QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("ICO"),
                                      QStringLiteral("CUR"), QStringLiteral("TGA"), QStringLiteral("PCX"),
                                      QStringLiteral("WBMP"), QStringLiteral("WMF"), QStringLiteral("SUN"),
                                      QStringLiteral("J2K"), QStringLiteral("JPC"), QStringLiteral("J2C"),
                                      QStringLiteral("JP2"), QStringLiteral("PNM"), QStringLiteral("PGM"),
                                      QStringLiteral("PPM"), QStringLiteral("PNG"), QStringLiteral("JPEG")};
    return coders;
}

// Frame n of the picture with the coder fixed (a name such as "x[1].tga" or the content
// cannot choose another); pinged, or read when read is true.
bool magickFrame(Magick::Image &image, const QByteArray &bytes, const QString &coder, int n, bool read)
{
    try {
        const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
        // With quiet set, warnings about a slightly damaged file do not throw; errors still do and
        // make the function return false. All settings must be made before the read or ping, which
        // uses them.
        image.quiet(true);
        image.subImage(size_t(n));
        image.subRange(1);
        image.magick(coder.toStdString());
        // A drawing is rendered as a 300-dpi scan would have it.
        if (coder == QLatin1String("WMF"))
            image.density(Magick::Geometry(300, 300));
        if (read)
            image.read(blob);
        else
            image.ping(blob);
        return image.columns() > 0 && image.rows() > 0;
    } catch (const std::exception &) {
        return false;
    }
}

// The frames of the picture (pinged: headers only, as far as the coder allows) with the
// coder fixed: their sizes, in order; empty when the coder cannot read it.
QList<QSize> magickFrames(const QByteArray &bytes, const QString &coder)
{
    QList<QSize> sizes;
    try {
        Magick::Image settings;
        settings.quiet(true);
        settings.magick(coder.toStdString());
        if (coder == QLatin1String("WMF"))
            settings.density(Magick::Geometry(300, 300));
        MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
        // The C interface is used because a single ping returns the whole chain of frames. The
        // exception record is dropped unread: success is judged by the list alone, and a null list
        // leaves the sizes empty.
        MagickCore::Image *list = MagickCore::PingBlob(settings.imageInfo(), bytes.constData(), size_t(bytes.size()), exception);
        MagickCore::DestroyExceptionInfo(exception);
        // Sizes are clamped to INT_MAX so that a huge value cannot wrap to a small or negative
        // int. The walk stops at maxPages, but the whole list is destroyed afterwards.
        for (MagickCore::Image *frame = list; frame && sizes.size() < OcrPicture::maxPages; frame = frame->next)
            sizes.append(QSize(int(std::min<size_t>(frame->columns, INT_MAX)), int(std::min<size_t>(frame->rows, INT_MAX))));
        if (list)
            MagickCore::DestroyImageList(list);
    } catch (const std::exception &) {
        return {};
    }
    sizes.removeIf([](QSize size) { return size.isEmpty(); });
    return sizes;
}

} // namespace

// Each failure sets m_error, which is what ok() looks at. The decoder tests run in a fixed order,
// and the first that accepts the file ends the constructor.
OcrPicture::OcrPicture(const QString &path)
{
    quietLeptonica();
    const QFileInfo info(path);
    if (!info.isFile()) {
        m_error = QStringLiteral("الملف غير موجود");
        return;
    }
    if (info.size() == 0) {
        m_error = QStringLiteral("الملف فارغ");
        return;
    }
    PictureBytes::Read file = PictureBytes::read(path);
    if (file.bytes.isEmpty()) {
        m_error = file.error;
        return;
    }
    m_bytes = std::move(file.bytes);
    // The first 16 bytes and the file suffix are all the coder is chosen from; an empty name means
    // no known kind.
    m_coder = PictureCoder::forFile(m_bytes.left(16), info.suffix());
    if (m_coder.isEmpty()) {
        m_error = unreadableFormat();
        return;
    }

    // Asked before any decoder in this process is given the bytes, since a picture that needs the
    // child process must not reach the libraries here.
    if (IsolatedDecoder::isNeeded(m_bytes, m_coder)) {
        // Zero frames are requested: only the frame count is wanted now, and page() asks for the
        // pixels one frame at a time.
        const IsolatedDecoder::Result counted = IsolatedDecoder::decode(m_bytes, m_coder, 0, 0, maxPixels);
        if (counted.frameCount <= 0) {
            m_error = counted.error.isEmpty() ? unreadableFormat() : counted.error;
            return;
        }
        m_decoder = Decoder::Isolated;
        m_pageCount = std::min(counted.frameCount, maxPages);
        return;
    }
    if (m_coder == QLatin1String("PGX")) {
        m_decoder = Decoder::Pgx;
        m_pageCount = 1;
        return;
    }
    if (m_coder == QLatin1String("TIFF")) {
        m_decoder = Decoder::LeptonicaTiff;
        l_int32 w = 0, h = 0, bps = 0, spp = 0, res = 0, cmap = 0, format = 0;
        // m_pageCount is both the index to try and the count so far. In a file of three pages, 0,
        // 1 and 2 succeed and 3 fails, which leaves 3. An unreadable header ends the count there,
        // and the pages before it stay readable.
        while (m_pageCount < maxPages
               && readHeaderMemTiff(data(m_bytes), size_t(m_bytes.size()), m_pageCount, &w, &h, &bps, &spp, &res, &cmap,
                                    &format)
                      == 0)
            ++m_pageCount;
        if (m_pageCount == 0)
            m_error = unreadableFormat();
        return;
    }
    const bool leptonica = m_coder == QLatin1String("PNG") || m_coder == QLatin1String("JPEG")
                           || m_coder == QLatin1String("PNM") || m_coder == QLatin1String("PGM")
                           || m_coder == QLatin1String("PPM") || m_coder == QLatin1String("JP2")
                           || (m_coder == QLatin1String("BMP") && !compressedBmp(m_bytes));
    if (leptonica) {
        l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
        // When the header cannot be read there is no error yet: control falls through to the image
        // library below.
        if (pixReadHeaderMem(data(m_bytes), size_t(m_bytes.size()), &format, &w, &h, &bps, &spp, &cmap) == 0 && w > 0
            && h > 0) {
            m_decoder = Decoder::Leptonica;
            m_pageCount = 1;
            return;
        }
    }
    if (!magickCoders().contains(m_coder)) {
        m_error = unreadableFormat();
        return;
    }
    // Must come before the first use of the image library; page() relies on it having been done
    // here.
    MagickSetup::initialise();
    m_decoder = Decoder::Magick;
    const QList<QSize> frames = magickFrames(m_bytes, m_coder);
    if (m_coder == QLatin1String("ICO") || m_coder == QLatin1String("CUR")) {
        // An icon holds one picture in several sizes: the largest is read.
        qint64 largest = 0;
        for (qsizetype n = 0; n < frames.size(); ++n) {
            // Areas are compared: 16 × 16, 48 × 48 and 32 × 32 give 256, 2304 and 1024, so frame 1
            // is kept. On a tie the earlier frame stays.
            if (qint64(frames.at(n).width()) * frames.at(n).height() > largest) {
                largest = qint64(frames.at(n).width()) * frames.at(n).height();
                m_magickFirst = int(n);
            }
        }
        m_pageCount = frames.isEmpty() ? 0 : 1;
    } else {
        m_pageCount = int(frames.size());
    }
    if (m_pageCount == 0)
        m_error = unreadableFormat();
}

OcrPicture::~OcrPicture() = default;

// An index out of range gives an error page, not a crash. On failure pix is null and error says
// why; on success error is empty.
OcrPicture::Page OcrPicture::page(int n, qint64 pixelBudget) const
{
    Page page;
    if (!ok() || n < 0 || n >= m_pageCount) {
        page.error = ok() ? unreadableFormat() : m_error;
        return page;
    }
    // Page holds a unique_ptr and cannot be copied, and page is captured by reference, so it has
    // to be moved out explicitly.
    const auto refuse = [&](const QString &reason) {
        page.pix.reset();
        page.error = reason;
        return std::move(page);
    };
    switch (m_decoder) {
    case Decoder::Leptonica: {
        l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
        pixReadHeaderMem(data(m_bytes), size_t(m_bytes.size()), &format, &w, &h, &bps, &spp, &cmap);
        // The product is taken in 64 bits: 50000 × 50000 would not fit in an int and could slip
        // under the limit.
        if (qint64(w) * h > maxPixels)
            return refuse(tooLarge(w, h));
        if (format == IFF_JFIF_JPEG) {
            // libjpeg scales by 1/2, 1/4 or 1/8 while it decodes: a large photograph never
            // exists at its full size here.
            int reduction = 1;
            // For 8000 × 6000 and a budget of 10 million, 2 leaves 12 million and 4 leaves 3
            // million, so 4 is used. If even 8 is too little, withinBudget does the rest.
            while (reduction < 8 && qint64(w / reduction) * (h / reduction) > pixelBudget)
                reduction *= 2;
            l_int32 warnings = 0;
            page.pix.reset(pixReadMemJpeg(data(m_bytes), size_t(m_bytes.size()), 0, reduction, &warnings,
                                          L_JPEG_READ_LUMINANCE));
            if (page.pix && reduction > 1) {
                // Measured from the decoded width, not taken as 1 / reduction, because the decoder
                // rounds odd sizes.
                page.scale = double(pixGetWidth(page.pix.get())) / w;
                const int res = pixGetXRes(page.pix.get());
                if (res > 0 && pixGetWidth(page.pix.get()) < w)
                    pixSetResolution(page.pix.get(), res / reduction, res / reduction);
            }
        } else {
            page.pix.reset(pixReadMem(data(m_bytes), size_t(m_bytes.size())));
        }
        break;
    }
    case Decoder::LeptonicaTiff: {
        l_int32 w = 0, h = 0, bps = 0, spp = 0, res = 0, cmap = 0, format = 0;
        if (readHeaderMemTiff(data(m_bytes), size_t(m_bytes.size()), n, &w, &h, &bps, &spp, &res, &cmap, &format) != 0)
            return refuse(unreadableFormat());
        if (qint64(w) * h > maxPixels)
            return refuse(tooLarge(w, h));
        page.pix.reset(pixReadMemTiff(data(m_bytes), size_t(m_bytes.size()), n));
        break;
    }
    case Decoder::Isolated: {
        // Only frame n is requested, so the single result is at the front of the list.
        const IsolatedDecoder::Result decoded = IsolatedDecoder::decode(m_bytes, m_coder, n, 1, maxPixels);
        if (decoded.frames.empty())
            return refuse(decoded.error.isEmpty() ? unreadableFormat() : decoded.error);
        const IsolatedDecoder::Frame &frame = decoded.frames.front();
        page.pix = fromGreySamples(reinterpret_cast<const uchar *>(frame.samples.constData()), frame.width,
                                   frame.height, qsizetype(frame.width) * frame.channels, frame.channels);
        if (page.pix) {
            const int dpi = toDpi(frame.xResolution, frame.resolutionUnits);
            pixSetResolution(page.pix.get(), dpi, dpi);
        }
        break;
    }
    case Decoder::Pgx: {
        const PgxReader::Picture picture = PgxReader::decode(m_bytes);
        if (picture.grey.empty())
            return refuse(picture.error.isEmpty() ? unreadableFormat() : picture.error);
        if (qint64(picture.width) * picture.height > maxPixels)
            return refuse(tooLarge(picture.width, picture.height));
        QByteArray samples(qsizetype(picture.width) * picture.height, Qt::Uninitialized);
        // Keeps the high byte of each sample: 51200 becomes 200. Every byte of the uninitialised
        // buffer is written here.
        for (qsizetype i = 0; i < samples.size(); ++i)
            samples[i] = char(picture.grey[size_t(i)] >> 8);
        page.pix = fromGreySamples(reinterpret_cast<const uchar *>(samples.constData()), picture.width, picture.height,
                                   picture.width, 1);
        break;
    }
    case Decoder::Magick: {
        // m_magickFirst is 0 except for icons, where page 0 has to lead to the largest frame.
        const int frame = n + m_magickFirst;
        Magick::Image image;
        // A ping first, so the size can be refused before the pixels are decoded; the full read
        // then goes into a separate image.
        if (!magickFrame(image, m_bytes, m_coder, frame, false))
            return refuse(unreadableFormat());
        if (qint64(image.columns()) * qint64(image.rows()) > maxPixels)
            return refuse(tooLarge(qint64(image.columns()), qint64(image.rows())));
        Magick::Image full;
        if (!magickFrame(full, m_bytes, m_coder, frame, true))
            return refuse(unreadableFormat());
        try {
            // Transparent parts are paper.
            full.backgroundColor(Magick::Color("white"));
            // Removing the alpha channel blends the picture with the background colour, so white
            // has to be set first.
            full.alphaChannel(MagickCore::RemoveAlphaChannel);
            const int width = int(full.columns()), height = int(full.rows());
            QByteArray grey(qsizetype(width) * height, Qt::Uninitialized);
            // "I" with CharPixel writes one intensity byte per pixel without row padding, which is
            // exactly the width × height of the buffer.
            full.write(0, 0, size_t(width), size_t(height), "I", Magick::CharPixel, grey.data());
            page.pix = fromGreySamples(reinterpret_cast<const uchar *>(grey.constData()), width, height, width, 1);
            if (page.pix) {
                const int units = full.resolutionUnits() == MagickCore::PixelsPerInchResolution         ? 1
                                  : full.resolutionUnits() == MagickCore::PixelsPerCentimeterResolution ? 2
                                                                                                         : 0;
                // A drawing may come back without units, but it was rendered at a density given
                // per inch, so its resolution is read as dpi.
                const int dpi = toDpi(full.xResolution(), units == 0 && m_coder == QLatin1String("WMF") ? 1 : units);
                pixSetResolution(page.pix.get(), dpi, dpi);
            }
        } catch (const std::exception &) {
            return refuse(unreadableFormat());
        }
        break;
    }
    }
    if (!page.pix)
        return refuse(QStringLiteral("تعذر فك الصورة"));
    // Samples built by fromGreySamples are already 8-bit without a colour map and pass through
    // unchanged; this matters for what Leptonica decoded itself.
    page.pix = toGrey(std::move(page.pix));
    // A fax in its standard mode has half the resolution across the lines (204 x 98 dpi):
    // its letters are made square again, as the models know them.
    if (page.pix) {
        const int xres = pixGetXRes(page.pix.get()), yres = pixGetYRes(page.pix.get());
        // Differences up to a quarter are left alone, and so is an unknown resolution of 0, which
        // would also divide by zero. For 204 × 98 the limit is 98 × 5 / 4 = 122, so sy becomes
        // 2.08 and 1100 rows become about 2290.
        if (xres > 0 && yres > 0 && (xres > yres * 5 / 4 || yres > xres * 5 / 4)) {
            const float sx = xres < yres ? float(yres) / float(xres) : 1.0f;
            const float sy = yres < xres ? float(xres) / float(yres) : 1.0f;
            // Only the coarser direction is stretched, so no detail is lost. If there is no memory
            // for the larger picture, the page goes on unsquared.
            if (PixPtr square(pixScaleGrayLI(page.pix.get(), sx, sy)); square) {
                pixSetResolution(square.get(), std::max(xres, yres), std::max(xres, yres));
                page.pix = std::move(square);
            }
        }
    }
    // Has to follow the squaring, which enlarges the page and could take it over the budget again.
    page.pix = withinBudget(std::move(page.pix), pixelBudget, &page.scale);
    if (!page.pix)
        return refuse(QStringLiteral("لا تكفي الذاكرة لقراءة الصورة"));
    // Read last, so that it matches the page after squaring and shrinking.
    page.resolution = pixGetXRes(page.pix.get());
    return page;
}
