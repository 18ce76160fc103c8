/*
 * Drives an open SANE handle through a batch: start a frame, ask its parameters, read to the end
 * of the data, build a picture and hand it to the page callback. A page sent as separate colour
 * planes goes through that cycle once per plane before planesImage joins them; other frames go
 * through frameImage. The stop flag is looked at before each page and around each read, so a call
 * already inside the library must return before a stop takes effect. A failure ends the batch, but
 * pages handed over earlier stay counted and the message mentions them.
 */
#include "ScanBatch.h"

#include <QElapsedTimer>

#include <cstring>

namespace ScanBatch {
namespace {

constexpr int ReadChunk = 256 * 1024; // bytes asked of the device per read

// The number of whole lines the data really holds, never more than announced, so the copies below
// stay inside it. With 100 bytes per line, 1050 bytes and 20 announced lines the result is 10; the
// half line is dropped.
int lineCount(const SANE_Parameters &p, qsizetype size)
{
    if (p.bytes_per_line <= 0)
        return 0;
    const int available = int(size / p.bytes_per_line);
    return p.lines < 0 ? available : qMin(p.lines, available);
}

// One sample as 8 bits: 16-bit samples are in the machine's byte order.
inline uchar sample8(const uchar *line, int index, int depth)
{
    if (depth == 8)
        return line[index];
    if (depth == 16) {
        quint16 v;
        std::memcpy(&v, line + 2 * index, 2);
        // Keeps the high byte: 0xABCD becomes 0xAB.
        return uchar(v >> 8);
    }
    // The leftmost pixel is the highest bit: index 10 reads byte 1 with the mask 0x20.
    return (line[index >> 3] & (0x80 >> (index & 7))) ? 0 : 255; // 1 bit: set means black
}

} // namespace

QImage frameImage(const SANE_Parameters &p, const QByteArray &data)
{
    const int w = p.pixels_per_line;
    const int h = lineCount(p, data.size());
    if (w <= 0 || h <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16))
        return {};
    const auto *src = reinterpret_cast<const uchar *>(data.constData());
    if (p.format == SANE_FRAME_GRAY) {
        // A line too short for its pixels would make the copy run past it. Ten 1-bit pixels need
        // (10 + 7) / 8 = 2 bytes.
        if (p.bytes_per_line < (w * p.depth + 7) / 8)
            return {};
        QImage image(w, h, p.depth == 1 ? QImage::Format_Mono
                         : p.depth == 8 ? QImage::Format_Grayscale8
                                        : QImage::Format_Grayscale16);
        if (image.isNull())
            return {};
        // Index 0 is white and 1 is black, as in SANE's 1-bit gray, so the packed bits can be
        // copied without turning them over.
        if (p.depth == 1)
            image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Just the pixel bytes are copied, line by line: the device may pad its lines and QImage
        // aligns its own to four bytes, so the two strides can differ.
        const int rowBytes = (w * p.depth + 7) / 8;
        for (int y = 0; y < h; ++y)
            std::memcpy(image.scanLine(y), src + qsizetype(y) * p.bytes_per_line, rowBytes);
        return image;
    }
    if (p.format == SANE_FRAME_RGB) {
        if (p.bytes_per_line < (3 * w * p.depth + 7) / 8)
            return {};
        QImage image(w, h, QImage::Format_RGB888);
        if (image.isNull())
            return {};
        for (int y = 0; y < h; ++y) {
            const uchar *line = src + qsizetype(y) * p.bytes_per_line;
            uchar *out = image.scanLine(y);
            if (p.depth == 8)
                std::memcpy(out, line, 3 * w);
            else
                for (int i = 0; i < 3 * w; ++i)
                    out[i] = sample8(line, i, p.depth);
        }
        return image;
    }
    return {};
}

QImage planesImage(const SANE_Parameters &p, const QByteArray planes[3])
{
    const int w = p.pixels_per_line;
    // The shortest plane sets the height. A plane that never came has no lines, which makes the
    // picture null and the page skipped.
    int h = lineCount(p, planes[0].size());
    h = qMin(h, qMin(lineCount(p, planes[1].size()), lineCount(p, planes[2].size())));
    if (w <= 0 || h <= 0 || (p.depth != 1 && p.depth != 8 && p.depth != 16)
        || p.bytes_per_line < (w * p.depth + 7) / 8)
        return {};
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull())
        return {};
    for (int y = 0; y < h; ++y) {
        uchar *out = image.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const auto *line = reinterpret_cast<const uchar *>(planes[c].constData()) + qsizetype(y) * p.bytes_per_line;
            // In a colour plane a set bit means full colour, the reverse of what sample8 gives, so
            // 1-bit samples are inverted.
            for (int x = 0; x < w; ++x)
                out[3 * x + c] = p.depth == 1 ? 255 - sample8(line, x, 1) : sample8(line, x, p.depth);
        }
    }
    return image;
}

QString failureText(SANE_Status status)
{
    switch (status) {
    case SANE_STATUS_JAMMED:
        return QStringLiteral("انحشر الورق في الماسح.");
    case SANE_STATUS_COVER_OPEN:
        return QStringLiteral("غطاء الماسح مفتوح.");
    case SANE_STATUS_IO_ERROR:
        return QStringLiteral("انقطع الاتصال بالماسح.");
    case SANE_STATUS_NO_MEM:
        return QStringLiteral("لا تكفي الذاكرة للمسح.");
    case SANE_STATUS_DEVICE_BUSY:
        return QStringLiteral("الماسح مشغول.");
    case SANE_STATUS_ACCESS_DENIED:
        return QStringLiteral("لا يسمح بالوصول إلى الماسح.");
    case SANE_STATUS_NO_DOCS:
        return QStringLiteral("لا توجد أوراق في وحدة التغذية.");
    default:
        return QStringLiteral("تعذر المسح.");
    }
}

namespace {
QString withPagesKept(QString text, int pages)
{
    if (pages > 0)
        text += QStringLiteral(" الصفحات الممسوحة قبل ذلك باقية (%1).").arg(pages);
    return text;
}
} // namespace

// Not used by run, which is itself held inside the call that does not return.
QString unansweredText(int pages)
{
    return withPagesKept(QStringLiteral("الماسح لا يستجيب. افصله عن الجهاز ثم أعد وصله وحاول مرة أخرى."), pages);
}

bool keepsDeviceOpen(SANE_Status failure)
{
    switch (failure) {
    case SANE_STATUS_GOOD:
    case SANE_STATUS_CANCELLED:
    case SANE_STATUS_JAMMED:
    case SANE_STATUS_COVER_OPEN:
    case SANE_STATUS_NO_DOCS:
    case SANE_STATUS_DEVICE_BUSY:
        return true;
    default:
        return false;
    }
}

// Every way out of the page loop is a break, not a return, so that the closing cancel is reached.
// A break inside the frame or read loop leaves that loop alone; ended carries the decision out to
// the page loop.
ScanBatchResult run(const SaneCalls &calls, SANE_Handle handle, bool feeder, double dpi, const std::atomic_bool &stop,
                    const Callbacks &callbacks)
{
    ScanBatchResult result;
    const auto fail = [&result](SANE_Status status) {
        // A cancellation reported by the device is no failure: the message stays empty and failure
        // stays SANE_STATUS_GOOD.
        if (status == SANE_STATUS_CANCELLED) {
            result.cancelled = true;
            return;
        }
        result.failure = status;
        result.message = withPagesKept(failureText(status), result.pages);
    };

    for (int pageNumber = 1;; ++pageNumber) {
        if (stop) {
            result.cancelled = true;
            break;
        }
        SANE_Status status = calls.start(handle);
        if (status == SANE_STATUS_NO_DOCS && pageNumber > 1)
            break; // the feeder is empty: the normal end of a batch
        // An empty feeder at the very first page also lands here, so the user is told that there
        // is no paper.
        if (status != SANE_STATUS_GOOD) {
            fail(status);
            break;
        }
        QImage image;
        QByteArray planes[3];
        bool ended = false;
        for (;;) { // one pass per frame; three for a three-pass colour page
            SANE_Parameters p{};
            // Asked after start, because before it SANE gives only estimates.
            status = calls.getParameters(handle, &p);
            if (status != SANE_STATUS_GOOD) {
                fail(status);
                ended = true;
                break;
            }
            // -1 when the device does not announce the number of lines; then nothing is reserved
            // and the percent stays unknown.
            const qint64 expected = p.lines > 0 ? qint64(p.lines) * p.bytes_per_line : -1;
            QByteArray data;
            if (expected > 0)
                data.reserve(expected + ReadChunk); // room for the last read's full chunk
            // The progress goes to the interface thread when the page starts and then a few
            // times a second: every change of a percent would flood it with updates.
            int lastPercent = -2;
            QElapsedTimer sinceReport;
            SANE_Int length = 0;
            for (;;) {
                // Read straight onto the end of the page: no copy through a buffer.
                const qsizetype before = data.size();
                data.resize(before + ReadChunk);
                length = 0;
                // Once stop is set the device is not asked for more data.
                status = stop ? SANE_STATUS_CANCELLED
                              : calls.read(handle, reinterpret_cast<SANE_Byte *>(data.data() + before),
                                           SANE_Int(ReadChunk), &length);
                // Cuts off the part of the chunk that was not filled. The reported length is held
                // within 0 and ReadChunk, so a wrong one cannot grow the page by bytes never read;
                // any status but good adds nothing.
                data.resize(before + (status == SANE_STATUS_GOOD ? qBound(0, int(length), ReadChunk) : 0));
                if (stop || status != SANE_STATUS_GOOD)
                    break;
                // For 2,500,000 expected bytes, four full chunks (1,048,576 bytes) give 41. The
                // cap at 100 covers a device that sends more than it announced.
                const int percent = expected > 0 ? int(qMin<qint64>(100, data.size() * 100 / expected)) : -1;
                // lastPercent starts at a value no percent takes and the timer starts invalid, so
                // the first good read reports at once. With an unknown length the percent stays
                // -1, which gives one report per frame.
                if (percent != lastPercent && callbacks.progress
                    && (!sinceReport.isValid() || sinceReport.elapsed() >= ProgressInterval)) {
                    callbacks.progress(pageNumber, percent);
                    lastPercent = percent;
                    sinceReport.start();
                }
            }
            // Tested before the status, so a stop during a read counts as cancelled whatever the
            // device answered.
            if (stop) {
                result.cancelled = true;
                ended = true;
                break;
            }
            if (status != SANE_STATUS_EOF) {
                fail(status);
                ended = true;
                break;
            }
            if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN || p.format == SANE_FRAME_BLUE) {
                // SANE numbers red, green and blue consecutively, so the index is 0, 1 or 2 and
                // the planes may arrive in any order.
                planes[p.format - SANE_FRAME_RED] = data;
                if (p.last_frame)
                    image = planesImage(p, planes);
            } else {
                image = frameImage(p, data);
            }
            if (p.last_frame)
                break;
            // Each further frame of the same page needs its own start.
            status = calls.start(handle);
            if (status != SANE_STATUS_GOOD) {
                fail(status);
                ended = true;
                break;
            }
        }
        if (ended)
            break;
        if (image.isNull()) {
            ++result.skipped; // a layout we cannot show: skip it, the next page follows
        } else {
            ++result.pages;
            if (dpi > 0) {
                // QImage stores dots per metre: 300 dpi becomes 11811.
                image.setDotsPerMeterX(qRound(dpi / 0.0254));
                image.setDotsPerMeterY(qRound(dpi / 0.0254));
            }
            if (callbacks.page)
                callbacks.page(image);
        }
        // Without a feeder another start would scan the same sheet again.
        if (!feeder)
            break;
    }
    // Ends the batch; a feeder is ready for the next one afterwards.
    calls.cancel(handle);
    return result;
}

} // namespace ScanBatch
