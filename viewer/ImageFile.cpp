#include "ImageFile.h"

#include "DurableFile.h"

#include "ColourProfile.h"
#include "ImageFormats.h"
#include "IsolatedDecoder.h"
#include "MagickSetup.h"
#include "MemoryBudget.h"
#include "PgxReader.h"
#include "PictureBytes.h"
#include "PictureCoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <list>
#include <memory>

namespace ImageFile {

void initialise()
{
    MagickSetup::initialise();
}

namespace {

QString readError(const std::exception &e)
{
    return QStringLiteral("تعذر قراءة الصورة: %1").arg(QString::fromLocal8Bit(e.what()));
}

// The most pixels a frame decoded in the child may have: what the image library would hold.
qint64 maxPixels()
{
    const auto area = MagickCore::GetMagickResourceLimit(MagickCore::AreaResource);
    return qint64(std::min<MagickCore::MagickSizeType>(area, MagickCore::MagickSizeType(1) << 30));
}

// PGX is decoded by our own reader (the image library writes it but cannot read it back).
void loadPgx(const QByteArray &bytes, int first, Loaded &result)
{
    const PgxReader::Picture picture = PgxReader::decode(bytes);
    if (picture.grey.empty()) {
        result.error = picture.error;
        return;
    }
    result.frameCount = 1;
    if (first > 0)
        return;
    try {
        Magick::Image image;
        image = MemoryBudget::constitute(size_t(picture.width), size_t(picture.height), "I", Magick::ShortPixel,
                                         picture.grey.data());
        image.magick("PGX");
        image.type(MagickCore::GrayscaleType);
        result.frames.push_back(image);
    } catch (const Magick::Exception &e) {
        result.error = readError(e);
    }
}

// Frames decoded by the child: grey or RGBA samples with the file's resolution.
void loadIsolated(const QByteArray &bytes, const QString &coder, int first, int count, Loaded &result)
{
    const IsolatedDecoder::Result decoded =
        IsolatedDecoder::decode(bytes, coder, first, count < 0 ? IsolatedDecoder::AllFrames : count, maxPixels());
    result.frameCount = decoded.frameCount;
    result.error = decoded.error;
    for (const IsolatedDecoder::Frame &frame : decoded.frames) {
        try {
            Magick::Image image = MemoryBudget::constitute(size_t(frame.width), size_t(frame.height),
                                                           frame.channels == 1 ? "I" : "RGBA", Magick::CharPixel,
                                                           frame.samples.constData());
            if (frame.channels == 1) {
                const bool bilevel = std::all_of(frame.samples.cbegin(), frame.samples.cend(),
                                                 [](char c) { return c == 0 || c == char(0xff); });
                image.type(bilevel ? MagickCore::BilevelType : MagickCore::GrayscaleType);
            }
            if (frame.resolutionUnits != 0 && frame.xResolution > 0 && frame.yResolution > 0) {
                image.resolutionUnits(frame.resolutionUnits == 1 ? MagickCore::PixelsPerInchResolution
                                                                 : MagickCore::PixelsPerCentimeterResolution);
                // Set on the image itself: the Geometry form would round 118.11 pixels per cm.
                image.modifyImage();
                image.image()->x_resolution = frame.xResolution;
                image.image()->y_resolution = frame.yResolution;
            }
            image.magick(coder.toStdString());
            result.frames.push_back(image);
        } catch (const Magick::Exception &e) {
            result.error = readError(e);
            break;
        }
    }
}

// The image library's reading options for bytes of a known coder: the "CODER:" prefix fixes
// the coder, whatever the content looks like.
std::unique_ptr<Magick::ReadOptions> optionsFor(const QString &coder)
{
    auto options = std::make_unique<Magick::ReadOptions>();
    options->quiet(true);
    const QByteArray prefix = coder.toLatin1() + ':';
    std::strncpy(options->imageInfo()->filename, prefix.constData(), MaxTextExtent - 1);
    return options;
}

// Frames in the file, from the headers only; 0 with the library's reason in *error when the
// headers cannot be read.
int countFrames(const Magick::Blob &blob, const QString &coder, QString *error)
{
    const std::unique_ptr<Magick::ReadOptions> options = optionsFor(coder);
    MagickCore::ImageInfo *info = MagickCore::CloneImageInfo(options->imageInfo());
    info->ping = MagickCore::MagickTrue;
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    MagickCore::Image *list = MagickCore::PingBlob(info, blob.data(), blob.length(), exception);
    const int count = list ? int(MagickCore::GetImageListLength(list)) : 0;
    if (list)
        MagickCore::DestroyImageList(list);
    else if (exception->reason)
        *error = QStringLiteral("تعذر قراءة الصورة: %1").arg(QString::fromLocal8Bit(exception->reason));
    MagickCore::DestroyExceptionInfo(exception);
    MagickCore::DestroyImageInfo(info);
    return count;
}

// Reads frames [first, first + count) of the blob; frames that are read before a failure are
// kept, with the failure's text.
void readFrames(const Magick::Blob &blob, const QString &coder, size_t first, size_t count, std::list<Magick::Image> &frames,
                QString *error)
{
    const std::unique_ptr<Magick::ReadOptions> options = optionsFor(coder);
    options->imageInfo()->scene = first;
    options->imageInfo()->number_scenes = count;
    try {
        Magick::readImages(&frames, blob, *options);
    } catch (const Magick::Warning &) {
        // The frames that were decoded are usable.
    } catch (const Magick::Exception &e) {
        *error = readError(e);
    }
}

bool isPartOfCanvas(const Magick::Image &frame)
{
    const Magick::Geometry page = frame.page();
    return page.xOff() != 0 || page.yOff() != 0 || (page.width() != 0 && page.width() != frame.columns())
           || (page.height() != 0 && page.height() != frame.rows());
}

// An optimised animation stores only what changes from one frame to the next: every frame is
// composed on the ones before it, so each shows the whole picture. Frames stay palette
// pictures where their colours allow.
void coalesce(std::list<Magick::Image> &frames)
{
    if (frames.size() < 2 && std::none_of(frames.cbegin(), frames.cend(), isPartOfCanvas))
        return;
    const bool palette = !frames.empty() && frames.front().classType() == MagickCore::PseudoClass;
    std::list<Magick::Image> whole;
    Magick::coalesceImages(&whole, frames.begin(), frames.end());
    for (Magick::Image &frame : whole) {
        frame.page(Magick::Geometry(0, 0));
        if (palette && frame.totalColors() <= 256)
            frame.type(frame.matte() ? MagickCore::PaletteMatteType : MagickCore::PaletteType);
    }
    frames.swap(whole);
}

// Operations and the screen work on red, green and blue: a CMYK scan is converted once here,
// with its profile.
void prepareFrame(Magick::Image &frame)
{
    ColourProfile::toScreenColours(frame);
}

void loadWithMagick(const QByteArray &bytes, const QString &coder, int first, int count, Loaded &result)
{
    const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
    result.frameCount = countFrames(blob, coder, &result.error);
    if (result.frameCount <= first)
        return;
    const size_t end = count < 0 ? size_t(result.frameCount) : std::min(size_t(result.frameCount), size_t(first) + size_t(count));
    std::list<Magick::Image> frames;
    if (coder == QLatin1String("GIF")) {
        // A frame of an animation needs the frames before it.
        readFrames(blob, coder, 0, end, frames, &result.error);
        try {
            coalesce(frames);
        } catch (const std::exception &e) {
            result.error = readError(e);
            return;
        }
        for (size_t skip = 0; skip < size_t(first) && !frames.empty(); ++skip)
            frames.pop_front();
    } else {
        // One frame at a time: a page that does not fit leaves the pages before it.
        for (size_t k = size_t(first); k < end && result.error.isEmpty(); ++k)
            readFrames(blob, coder, k, 1, frames, &result.error);
    }
    for (Magick::Image &frame : frames) {
        if (frame.columns() == 0 || frame.rows() == 0)
            continue;
        try {
            prepareFrame(frame);
        } catch (const std::exception &e) {
            result.error = readError(e);
            break;
        }
        result.frames.push_back(frame);
    }
}

} // namespace

Loaded load(const QString &path, int first, int count)
{
    initialise();
    Loaded result;
    QElapsedTimer clock;
    clock.start();
    const PictureBytes::Read file = PictureBytes::read(path);
    if (file.bytes.isEmpty()) {
        result.error = file.error;
        return result;
    }
    const QByteArray &bytes = file.bytes;
    const QString coder = PictureCoder::forFile(bytes.left(16), QFileInfo(path).suffix());
    if (coder.isEmpty())
        result.error = QStringLiteral("الملف ليس صورة بصيغة معروفة");
    else if (coder == QLatin1String("PGX"))
        loadPgx(bytes, first, result);
    else if (IsolatedDecoder::isNeeded(bytes, coder))
        loadIsolated(bytes, coder, first, count, result);
    else
        loadWithMagick(bytes, coder, first, count, result);
    if (result.frames.empty() && result.error.isEmpty() && first == 0)
        result.error = QStringLiteral("الملف لا يحوي صورة يمكن قراءتها");
    result.format = ImageFormats::codeForPath(path);
    if (result.format == 0 && !result.frames.empty())
        result.format = ImageFormats::codeForCoder(QString::fromStdString(result.frames.front().magick()));
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

Saved save(const Magick::Image &image, const QString &path, int jpegQuality)
{
    initialise();
    Saved result;
    const int code = ImageFormats::codeForPath(path);
    const ImageFormats::Format *format = ImageFormats::byCode(code);
    if (!format) {
        result.error = QStringLiteral("لم يحفظ شيء: الامتداد \"%1\" ليس من صيغ الصور المعروفة")
                           .arg(QFileInfo(path).suffix());
        return result;
    }
    bool writable = format->save;
    try {
        writable = writable && Magick::CoderInfo(format->coder).isWritable();
    } catch (const Magick::Exception &) {
        writable = false;
    }
    if (!writable) {
        // Some encoders silently write another format; a file named .wmf must not hold PNG.
        result.error = QStringLiteral("لم يحفظ شيء: لا يمكن الكتابة بصيغة %1").arg(format->dialogText);
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    Magick::Blob blob;
    try {
        Magick::Image copy = image;
        if (code == 3)
            copy.quality(size_t(jpegQuality));
        copy.write(&blob, format->coder);
    } catch (const Magick::Warning &) {
        // A warning still leaves a written picture in the blob.
    } catch (const Magick::Exception &e) {
        result.error = QString::fromLocal8Bit(e.what());
        return result;
    }
    if (blob.length() == 0) {
        result.error = QStringLiteral("تعذر ترميز الصورة بصيغة %1").arg(format->dialogText);
        return result;
    }
    // Flushed, renamed over the old picture and the folder flushed: a saved picture survives
    // a power cut, and a failed save leaves the old one whole.
    QString error;
    if (!DurableFile::replace(path, QByteArray::fromRawData(static_cast<const char *>(blob.data()), qsizetype(blob.length())),
                              &error)) {
        result.error = error;
        return result;
    }
    result.ok = true;
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

int bitsPerPixel(const Magick::Image &image)
{
    // Palette sizes between the steps round up: 3 colours count as 4 bits, 17 as 8.
    if (image.classType() == MagickCore::PseudoClass) {
        const size_t colours = image.colorMapSize();
        if (colours <= 2)
            return 1;
        if (colours <= 16)
            return 4;
        return 8;
    }
    if (image.colorSpace() == MagickCore::GRAYColorspace)
        return 8;
    return 24;
}

QString gifWarning(const Magick::Image &image, const QString &path)
{
    // Palette and grey pictures come out at 8 bits or less, so the warning is left to full-colour
    // ones saved under a GIF extension.
    if (ImageFormats::codeForPath(path) != 2 || bitsPerPixel(image) <= 8)
        return {};
    return QStringLiteral("ستحفظ الصورة بصيغة GIF بألوان كاملة، وكثير من البرامج لا تقرأ ذلك.\n"
                          "للتوافق خفض عمق الألوان إلى 8 بت أو أقل قبل الحفظ.");
}

QString framesQuestion(int frameCount)
{
    return QStringLiteral("الملف يحوي %1 صور. هل تقرأها كلها؟").arg(frameCount);
}

QString frameTitle(const QString &path, int frame)
{
    return QStringLiteral("%1 (%2)").arg(QFileInfo(path).fileName()).arg(frame + 1);
}

QString framesOpenedMessage(const QString &path, int opened, int frameCount, const QString &error)
{
    return QStringLiteral("فتحت %1 من %2 صور الملف %3\n%4")
        .arg(opened)
        .arg(frameCount)
        .arg(QFileInfo(path).fileName(), error);
}

} // namespace ImageFile
