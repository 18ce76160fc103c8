/*
 * Decodes pictures in a separate process under resource limits and carries the result back through
 * a pipe. decode runs in the calling program: it starts the decoder, writes the picture to its
 * standard input, collects the reply within a size and time limit, and checks the fields before it
 * builds frames. runChild is the other end: it reads the picture, measures the frames, then writes
 * the header and samples. isNeeded tells a caller which pictures call for this route. Both ends
 * share the coder list, exit codes and reply layout, so a change to any of these must reach both
 * programs.
 */
#include "IsolatedDecoder.h"

#include "MagickSetup.h"
#include "PictureBytes.h"

#include <Magick++.h>
#include <tiffio.h>

#include <QDataStream>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

// Builds with AddressSanitizer (the sanitizer build of the tests), whose programs cannot start
// under an address-space limit.
#if defined(__SANITIZE_ADDRESS__)
#define MARQELO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARQELO_ADDRESS_SANITIZER 1
#endif
#endif

namespace IsolatedDecoder {

namespace {

// The reply: "MQDC", version, frames in the file, frames that follow; per frame width,
// height, channels, resolution and units, then the samples when they were asked for. All
// numbers little-endian.
constexpr quint32 Magic = 0x4344514d; // "MQDC"
// Compared for equality in decode, so a decoder program built with another version has its reply
// refused as malformed. Raise it whenever the layout changes.
constexpr quint32 Version = 1;
// Four 32-bit integers (width, height, channels, units) and two doubles (the resolutions) make 32
// bytes. decode advances its position by this, so it must match what runChild writes.
constexpr int FrameHeaderBytes = 4 * 4 + 2 * 8;
constexpr int MaxFrames = AllFrames;
constexpr qint64 ReplyLimit = qint64(2) * 1024 * 1024 * 1024;

// The only word the child gives about a failure. decode has a separate message for TooLarge and
// treats every other non-zero code as an unreadable picture.
enum ExitCode : int { Decoded = 0, Refused = 2, TooLarge = 3, BadArguments = 4 };

// The coders the child reads: the system's picture formats, nothing else.
bool isPictureCoder(const QString &coder)
{
    // The match is case-sensitive. decode checks it before starting a process and runChild checks
    // it again, because the name becomes the prefix that selects ImageMagick's coder.
    static const QSet<QString> coders{
        QStringLiteral("BMP"),  QStringLiteral("GIF"),  QStringLiteral("JPEG"), QStringLiteral("PNG"),
        QStringLiteral("ICO"),  QStringLiteral("CUR"),  QStringLiteral("TIFF"), QStringLiteral("TGA"),
        QStringLiteral("PCX"),  QStringLiteral("WBMP"), QStringLiteral("WMF"),  QStringLiteral("JP2"),
        QStringLiteral("J2K"),  QStringLiteral("JPC"),  QStringLiteral("J2C"),  QStringLiteral("SUN"),
        QStringLiteral("PNM"),  QStringLiteral("PGM"),  QStringLiteral("PPM"),  QStringLiteral("JBIG"),
    };
    return coders.contains(coder);
}

// libtiff over bytes in memory, read only.
struct MemoryTiff
{
    // Borrowed, not copied: the array must outlive the TIFF handle that reads through this object.
    const QByteArray *bytes = nullptr;
    toff_t pos = 0;

    static tsize_t read(thandle_t h, tdata_t buffer, tsize_t size)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        const toff_t length = toff_t(m->bytes->size());
        // The position may lie past the end after a seek. Returning 0 here also keeps the unsigned
        // subtraction below from wrapping.
        if (size <= 0 || m->pos >= length)
            return 0;
        const tsize_t n = tsize_t(std::min<toff_t>(toff_t(size), length - m->pos));
        std::memcpy(buffer, m->bytes->constData() + m->pos, size_t(n));
        m->pos += toff_t(n);
        return n;
    }
    static tsize_t write(thandle_t, tdata_t, tsize_t) { return 0; }
    static toff_t seek(thandle_t h, toff_t offset, int whence)
    {
        auto *m = static_cast<MemoryTiff *>(h);
        toff_t base = 0;
        if (whence == SEEK_CUR)
            base = m->pos;
        else if (whence == SEEK_END)
            base = toff_t(m->bytes->size());
        // toff_t is unsigned, so a negative relative offset arrives as a huge number and the
        // addition wraps round to the intended position.
        m->pos = base + offset;
        return m->pos;
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t h) { return toff_t(static_cast<MemoryTiff *>(h)->bytes->size()); }
    // Returning 0 says that mapping is not available, which leaves libtiff with the read callback.
    static int map(thandle_t, tdata_t *, toff_t *) { return 0; }
    static void unmap(thandle_t, tdata_t, toff_t) {}
};

int quietTiff(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // handled: nothing reaches the handlers the image libraries installed
}

// Limits set here stay in force across exec, so they bind the decoder program from its start. The
// processor limit counts only time spent computing; a child that merely waits is ended by the
// deadline in decode. A core size of 0 keeps a crash from writing a memory dump.
void setChildLimits()
{
    // Runs in the child between fork and exec: system calls only.
#ifndef MARQELO_ADDRESS_SANITIZER
    rlimit memory{rlim_t(MemoryLimit), rlim_t(MemoryLimit)};
    setrlimit(RLIMIT_AS, &memory);
#endif
    rlimit cpu{rlim_t(TimeLimitSeconds), rlim_t(TimeLimitSeconds)};
    setrlimit(RLIMIT_CPU, &cpu);
    rlimit core{0, 0};
    setrlimit(RLIMIT_CORE, &core);
}

QString failure(const QString &reason)
{
    return QStringLiteral("تعذرت قراءة الصورة: %1").arg(reason);
}

} // namespace

// The environment variable wins when it is set and not empty, and is used as it stands. Otherwise
// the decoder is expected beside the running executable: "/opt/x/bin/app" leads to
// "/opt/x/bin/marqelo-decode".
QString program()
{
    const QString configured = qEnvironmentVariable("MARQELO_DECODER");
    if (!configured.isEmpty())
        return configured;
    // The running executable's folder, found without needing an application object.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/marqelo-decode");
}

// Walks the TIFF's directories and stops at the first one compressed with JBIG. Where it cannot
// tell, because the options cannot be allocated or there are more than 10000 directories, it
// answers true, so the picture takes the isolated route.
bool tiffUsesJbig(const QByteArray &bytes)
{
    constexpr int MaxDirectories = 10000;
    MemoryTiff memory{&bytes, 0};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions *)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (!options)
        return true;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), quietTiff, nullptr);
    // 'm': read through the callbacks, never map; 'h' is not used, so the first directory is
    // read as the decoders read it.
    TIFF *tiff = TIFFClientOpenExt("picture", "rm", &memory, MemoryTiff::read, MemoryTiff::write, MemoryTiff::seek,
                                   MemoryTiff::close, MemoryTiff::size, MemoryTiff::map, MemoryTiff::unmap,
                                   options.get());
    if (!tiff)
        return false; // no decoder gets past the header either
    bool jbig = false;
    int directories = 0;
    // Opening has already read the first directory, so each turn tests the current one before
    // moving on. A return other than 1 means there are no more directories or the next cannot be
    // read, and ends the walk.
    do {
        uint16_t compression = COMPRESSION_NONE;
        if (TIFFGetField(tiff, TIFFTAG_COMPRESSION, &compression) == 1 && compression == COMPRESSION_JBIG)
            jbig = true;
        if (++directories > MaxDirectories)
            jbig = true;
    } while (!jbig && TIFFReadDirectory(tiff) == 1);
    TIFFClose(tiff);
    return jbig;
}

// Only a TIFF is opened to decide; for the other coders the name alone settles it. The TIFF's
// directories are read in the calling process, but no pixels are decoded.
bool isNeeded(const QByteArray &bytes, const QString &coder)
{
    if (coder == QLatin1String("JBIG"))
        return true;
    return coder == QLatin1String("TIFF") && tiffUsesJbig(bytes);
}

// Returns the frames from first on, at most count of them. A count of 0 asks for the sizes of all
// frames from first on, without samples. On failure the result carries an error text and no
// frames.
Result decode(const QByteArray &bytes, const QString &coder, int first, int count, qint64 maxPixels)
{
    Result result;
    if (first < 0 || count < 0 || maxPixels <= 0 || !isPictureCoder(coder)) {
        result.error = failure(QStringLiteral("صيغة غير معروفة"));
        return result;
    }
    QProcess child;
    child.setProgram(program());
    // runChild reads these by position, so the order must stay the same there.
    child.setArguments({coder, QString::number(first), QString::number(count), QString::number(maxPixels)});
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setChildProcessModifier(setChildLimits);
#ifdef MARQELO_ADDRESS_SANITIZER
    // AddressSanitizer reserves terabytes of address space for its shadow memory, so its
    // programs cannot start under the memory limit: the sanitizer's own limit stands in for it,
    // an allocation beyond it failing as it would under the limit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The added options follow any the user has set. The shift turns bytes into megabytes: 1 GiB
    // becomes 1024.
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":allocator_may_return_null=1:max_allocation_size_mb=%1").arg(MemoryLimit >> 20));
    child.setProcessEnvironment(environment);
#endif
    child.start(QIODevice::ReadWrite);
    if (!child.waitForStarted(5000)) {
        result.error = failure(QStringLiteral("لم يبدأ برنامج فك الصور %1").arg(child.program()));
        return result;
    }
    child.write(bytes);
    // The child reads until its input ends, so without this it would wait until the deadline.
    // QProcess closes the channel once the pending bytes are written.
    child.closeWriteChannel();

    // The most a good reply can hold; a child that writes more is not trusted any further.
    const qint64 replyLimit = std::min(ReplyLimit, 16 + qint64(MaxFrames) * FrameHeaderBytes
                                                       + qint64(std::min(count, MaxFrames)) * (maxPixels * 4));
    QByteArray reply;
    const QDeadlineTimer deadline{std::chrono::seconds(TimeLimitSeconds)};
    bool overrun = false;
    while (child.state() != QProcess::NotRunning) {
        // The wait also moves data through both pipes, so a large picture is still being sent
        // during it. It lasts at most 100 ms, so that size and time are checked often, and at
        // least 1 ms when the deadline is near.
        child.waitForFinished(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
        reply += child.readAllStandardOutput();
        if (reply.size() > replyLimit || deadline.hasExpired()) {
            overrun = true;
            child.kill();
            child.waitForFinished(5000);
            break;
        }
    }
    // Collects what is still buffered once the child has ended, which may be everything if it
    // ended before the loop's first test.
    reply += child.readAllStandardOutput();
    // Tested before the exit code, which means nothing when a signal ended the process, as happens
    // when the processor limit is exceeded.
    if (overrun || child.exitStatus() != QProcess::NormalExit) {
        result.error = failure(QStringLiteral("الملف تالف أو يطلب من الذاكرة أو الوقت أكثر من المسموح"));
        return result;
    }
    if (child.exitCode() == TooLarge) {
        result.error = failure(QStringLiteral("الصورة أكبر من المسموح"));
        return result;
    }
    if (child.exitCode() != Decoded) {
        result.error = failure(QStringLiteral("الملف لا يحوي صورة يمكن قراءتها"));
        return result;
    }

    // Clears the frames already accepted, so a reply that breaks off in its third frame does not
    // hand over the first two.
    const auto malformed = [&result] {
        result.frames.clear();
        result.frameCount = 0;
        result.error = failure(QStringLiteral("رد برنامج فك الصور غير سليم"));
        return result;
    };
    QDataStream in(reply);
    // QDataStream defaults to big-endian, so both ends must set the byte order and the precision
    // alike.
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    quint32 magic = 0, version = 0, frameCount = 0, frames = 0;
    in >> magic >> version >> frameCount >> frames;
    if (in.status() != QDataStream::Ok || magic != Magic || version != Version || frameCount > MaxFrames
        || frames > frameCount || (count > 0 && frames > quint32(count)))
        return malformed();
    result.frameCount = int(frameCount);
    // Offset in reply of the next unread byte, starting after the four 32-bit header fields. It
    // must move in step with the stream, since samples are cut from reply directly while headers
    // come through the stream.
    qint64 pos = 16;
    for (quint32 i = 0; i < frames; ++i) {
        qint32 width = 0, height = 0, channels = 0, units = 0;
        double xResolution = 0, yResolution = 0;
        in >> width >> height >> channels >> xResolution >> yResolution >> units;
        pos += FrameHeaderBytes;
        // The dimensions are checked before any size is computed from them, and multiplied as
        // 64-bit numbers because two valid 32-bit values can overflow 32 bits.
        if (in.status() != QDataStream::Ok || width <= 0 || height <= 0 || (channels != 1 && channels != 4)
            || qint64(width) * height > maxPixels || units < 0 || units > 2)
            return malformed();
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.channels = channels;
        frame.xResolution = xResolution;
        frame.yResolution = yResolution;
        frame.resolutionUnits = units;
        if (count > 0) {
            // One byte a sample: 640 x 480 with 4 channels takes 1228800 bytes. If fewer remain,
            // the reply was cut short and is refused.
            const qint64 size = qint64(width) * height * channels;
            if (reply.size() - pos < size)
                return malformed();
            frame.samples = reply.mid(pos, size);
            pos += size;
            in.skipRawData(int(size));
        }
        result.frames.push_back(std::move(frame));
    }
    return result;
}

// The decoder program's whole run. Standard output carries only the binary reply, so anything else
// printed there would spoil it. A failure may come after part of the reply was written, but decode
// ignores the output when the exit code is not 0.
int runChild(int argc, char **argv)
{
    if (argc != 5)
        return BadArguments;
    const QString coder = QString::fromLatin1(argv[1]);
    // toInt overwrites ok on each call, so all gathers the results and one bad number is not
    // hidden by a later good one.
    bool ok = true, all = true;
    const int first = QByteArray(argv[2]).toInt(&ok);
    all = all && ok;
    const int count = QByteArray(argv[3]).toInt(&ok);
    all = all && ok;
    const qint64 maxPixels = QByteArray(argv[4]).toLongLong(&ok);
    all = all && ok;
    if (!all || !isPictureCoder(coder) || first < 0 || count < 0 || maxPixels <= 0)
        return BadArguments;

    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly))
        return BadArguments;
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = input.read(1024 * 1024);
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        // Checked after each chunk, so an endless input is given up at most about 1 MiB past the
        // limit.
        if (bytes.size() > PictureBytes::MaxFileBytes)
            return TooLarge;
    }
    if (bytes.isEmpty())
        return Refused;

    MagickSetup::initialise();
    // One thread, and no pixel cache on disk: a picture that does not fit is refused.
    MagickCore::SetMagickResourceLimit(MagickCore::ThreadResource, 1);
    MagickCore::SetMagickResourceLimit(MagickCore::DiskResource, 0);

    // A file name such as "PNG:" makes ImageMagick use that coder instead of choosing one from the
    // content.
    const std::string prefix = coder.toStdString() + ':';
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    // Builds the settings for one read; the caller destroys them. The scene numbers select which
    // frames are read, with 0 and 0 used for the whole file, and ping asks for the sizes without
    // the pixels.
    const auto infoFor = [&prefix](ssize_t scene, size_t scenes, bool ping) {
        MagickCore::ImageInfo *info = MagickCore::AcquireImageInfo();
        MagickCore::CopyMagickString(info->filename, prefix.c_str(), MaxTextExtent);
        info->ping = ping ? MagickCore::MagickTrue : MagickCore::MagickFalse;
        info->scene = size_t(scene);
        info->number_scenes = scenes;
        return info;
    };

    // The sizes first, from the headers: nothing is decoded that would be refused.
    MagickCore::ImageInfo *pingInfo = infoFor(0, 0, true);
    MagickCore::Image *pinged = MagickCore::PingBlob(pingInfo, bytes.constData(), size_t(bytes.size()), exception);
    MagickCore::DestroyImageInfo(pingInfo);
    if (!pinged)
        return Refused;
    const size_t frameCount = std::min<size_t>(MagickCore::GetImageListLength(pinged), MaxFrames);
    // With 4 frames, first 3 and count 2, end is 4 and one frame follows. If first lies beyond the
    // last frame, the reply is a header with no frames, not a failure. Adding as size_t keeps a
    // large first and count from overflowing int.
    const size_t end = count == 0 ? frameCount : std::min<size_t>(frameCount, size_t(first) + size_t(count));

    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly))
        return BadArguments;
    QDataStream out(&output);
    out.setByteOrder(QDataStream::LittleEndian);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    const quint32 frames = size_t(first) < end ? quint32(end - size_t(first)) : 0;

    // All requested frames are measured before anything is written or decoded, so one oversized
    // frame refuses the whole request early.
    for (size_t k = size_t(first); k < end; ++k) {
        const MagickCore::Image *sized = MagickCore::GetImageFromList(pinged, ssize_t(k));
        if (!sized || sized->columns == 0 || sized->rows == 0)
            return Refused;
        if (qint64(sized->columns) * qint64(sized->rows) > maxPixels)
            return TooLarge;
    }
    out << Magic << Version << quint32(frameCount) << frames;

    for (size_t k = size_t(first); k < end; ++k) {
        const MagickCore::Image *sized = MagickCore::GetImageFromList(pinged, ssize_t(k));
        MagickCore::Image *image = nullptr;
        if (count > 0) {
            // Decodes a single frame per turn and releases it at the end, so the pixels of only
            // one frame are held at a time.
            MagickCore::ImageInfo *info = infoFor(ssize_t(k), 1, false);
            image = MagickCore::BlobToImage(info, bytes.constData(), size_t(bytes.size()), exception);
            MagickCore::DestroyImageInfo(info);
            // The size is checked again because the decoded image can differ from what its header
            // announced.
            if (!image || image->columns == 0 || image->rows == 0
                || qint64(image->columns) * qint64(image->rows) > maxPixels)
                return Refused;
        }
        const MagickCore::Image *frame = image ? image : sized;
        // Grey pictures without transparency travel as one channel, a quarter of the bytes. When
        // only sizes are asked for there is no image to examine, so channels is 4 and says nothing
        // about colour.
        const bool grey = image && image->matte == MagickCore::MagickFalse
                          && MagickCore::IdentifyImageGray(image, exception) != MagickCore::UndefinedType;
        const qint32 channels = grey ? 1 : 4;
        const qint32 units = frame->units == MagickCore::PixelsPerInchResolution         ? 1
                             : frame->units == MagickCore::PixelsPerCentimeterResolution ? 2
                                                                                        : 0;
        out << qint32(frame->columns) << qint32(frame->rows) << channels << double(frame->x_resolution)
            << double(frame->y_resolution) << units;
        if (image) {
            QByteArray samples(qsizetype(image->columns) * qsizetype(image->rows) * channels, Qt::Uninitialized);
            if (MagickCore::ExportImagePixels(image, 0, 0, image->columns, image->rows, grey ? "I" : "RGBA",
                                              MagickCore::CharPixel, samples.data(), exception)
                == MagickCore::MagickFalse)
                return Refused;
            // Written raw, without the length that QDataStream's own operator would put in front:
            // decode works the length out from the frame header.
            out.writeRawData(samples.constData(), int(samples.size()));
            MagickCore::DestroyImageList(image);
        }
        if (out.status() != QDataStream::Ok)
            return Refused;
    }
    output.flush();
    MagickCore::DestroyImageList(pinged);
    MagickCore::DestroyExceptionInfo(exception);
    return Decoded;
}

} // namespace IsolatedDecoder
