#include "ImageFile.h"

#include "ColourProfile.h"
#include "ImageFormats.h"
#include "MemoryBudget.h"
#include "PgxReader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstring>
#include <list>
#include <mutex>

namespace ImageFile {

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

namespace {

// PGX is decoded by our own reader (the image library writes it but cannot read it back).
Loaded loadPgx(const QString &path, const QByteArray &bytes, const QElapsedTimer &clock)
{
    Loaded result;
    const PgxReader::Picture picture = PgxReader::decode(bytes);
    if (picture.grey.empty()) {
        result.error = picture.error;
        return result;
    }
    try {
        Magick::Image image;
        image = MemoryBudget::constitute(size_t(picture.width), size_t(picture.height), "I", Magick::ShortPixel,
                                         picture.grey.data());
        image.magick("PGX");
        image.type(MagickCore::GrayscaleType);
        result.frames.push_back(image);
    } catch (const Magick::Exception &e) {
        result.error = QStringLiteral("تعذر قراءة الصورة: %1").arg(QString::fromLocal8Bit(e.what()));
        return result;
    }
    result.format = ImageFormats::codeForPath(path);
    if (result.format == 0)
        result.format = ImageFormats::codeForCoder(QStringLiteral("PGX"));
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

} // namespace

Loaded load(const QString &path)
{
    initialise();
    Loaded result;
    QElapsedTimer clock;
    clock.start();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("تعذر فتح الملف: %1").arg(file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("الملف فارغ ولا يحوي صورة");
        return result;
    }
    if (PgxReader::looksLikePgx(bytes))
        return loadPgx(path, bytes, clock);
    const Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
    Magick::ReadOptions options;
    options.quiet(true);
    // The name gives the decoders the extension as a hint for formats without a signature
    // (TGA, WBMP); a signature in the content still wins.
    const QByteArray hint = QByteArray("image.") + QFileInfo(path).suffix().toLower().toLatin1();
    std::strncpy(options.imageInfo()->filename, hint.constData(), MaxTextExtent - 1);
    std::list<Magick::Image> frames;
    try {
        Magick::readImages(&frames, blob, options);
    } catch (const Magick::Warning &) {
        // The frames that were decoded are usable.
    } catch (const Magick::Exception &e) {
        result.error = QStringLiteral("تعذر قراءة الصورة: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    for (Magick::Image &frame : frames) {
        if (frame.columns() == 0 || frame.rows() == 0)
            continue;
        // Operations and the screen work on red, green and blue: a CMYK scan is converted
        // once here, with its profile.
        ColourProfile::toScreenColours(frame);
        result.frames.push_back(frame);
    }
    if (result.frames.empty() && result.error.isEmpty())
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(static_cast<const char *>(blob.data()), qint64(blob.length())) != qint64(blob.length())
        || !file.commit()) {
        result.error = QStringLiteral("تعذر كتابة الملف: %1").arg(file.errorString());
        return result;
    }
    result.ok = true;
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    return result;
}

int bitsPerPixel(const Magick::Image &image)
{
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

} // namespace ImageFile
