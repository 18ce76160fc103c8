#include "OcrEngine.h"

#include <omp.h>

#include "OcrPicture.h"
#include "OcrText.h"

#include <QFile>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <cmath>
#include <malloc.h>
#include <mutex>

namespace {

OcrResult unreadable(const QString &reason)
{
    OcrResult result;
    result.reason = reason;
    return result;
}

OcrResult stoppedResult()
{
    OcrResult result;
    result.stopped = true;
    return result;
}

bool stopRequested(const std::atomic<bool> *stop)
{
    return stop && stop->load();
}

// What Tesseract's cancel callback sees: the stop flag, and whether it answered "cancel",
// which is what tells a stopped reading from one that failed on its own.
struct CancelState
{
    const std::atomic<bool> *stop = nullptr;
    bool cancelled = false;
};

bool cancelRequested(void *state, int /*words*/)
{
    auto *cancel = static_cast<CancelState *>(state);
    cancel->cancelled = cancel->cancelled || stopRequested(cancel->stop);
    return cancel->cancelled;
}

// A reading allocates and frees page-sized buffers by the dozen (the grey page alone is 9 MB
// at 300 dpi). By default the C library maps each such buffer afresh from the system and
// gives it back on free, and freed memory at the top of the heap is returned once it passes
// 128 kB: every page then faults its memory in again, and the faults of the workers of one
// process wait for each other on the process's one memory map. Measured with four workers on
// a busy machine, a fifth to a third of the pages per minute went that way (a command-line
// process per page does not share the map). Buffers up to 32 MB come from the heap instead
// and up to 64 MB of freed heap is kept per arena; the peak of a reading is unchanged, the
// memory it keeps between pages is bounded by those 64 MB.
void keepPageBuffers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
}

// Tesseract's notes ("Detected 12 diacritics", "Estimating resolution as ...") go to its
// debug file instead of the terminal, where they broke marqelo-ocr's progress bar.
void quietTesseract(tesseract::TessBaseAPI &api)
{
    api.SetVariable("debug_file", "/dev/null");
}

// The 3 x 3 median of an 8-bit picture (edges repeated). Leptonica's rank filter counts
// histograms, made for large windows, and took a fifth of a noisy page's reading. Here every
// column of three is sorted once, and the median of the nine is the median of the largest
// of the three smallest, the middle of the middles and the smallest of the largest.
// The rows are worked as plain bytes in blocks of a fixed length, which the compiler turns
// into vector instructions at the optimisation level of the build; done a pixel at a time
// through Leptonica's packed words, the filter took an eighth of every page's reading.
constexpr size_t medianBlock = 32;

// Leptonica keeps four pixels in a 32-bit word, the first in its highest byte: on this
// little-endian machine a word's bytes stand reversed in memory.
void unpackRow(const l_uint32 *line, int width, uchar *bytes)
{
    const int words = (width + 3) / 4;
    for (int i = 0; i < words; ++i) {
        const l_uint32 word = line[i];
        bytes[4 * i] = uchar(word >> 24);
        bytes[4 * i + 1] = uchar(word >> 16);
        bytes[4 * i + 2] = uchar(word >> 8);
        bytes[4 * i + 3] = uchar(word);
    }
}

void packRow(const uchar *bytes, int width, l_uint32 *line)
{
    const int words = (width + 3) / 4;
    for (int i = 0; i < words; ++i)
        line[i] = (l_uint32(bytes[4 * i]) << 24) | (l_uint32(bytes[4 * i + 1]) << 16) | (l_uint32(bytes[4 * i + 2]) << 8)
                  | l_uint32(bytes[4 * i + 3]);
}

// Each column of three pixels sorted: its smallest, middle and largest. The pointers do not
// overlap (__restrict), which spares the vectorised loop its checks. count is whole blocks.
void sortColumns(const uchar *__restrict above, const uchar *__restrict here, const uchar *__restrict below,
                 uchar *__restrict low, uchar *__restrict middle, uchar *__restrict high, size_t count)
{
    for (size_t start = 0; start < count; start += medianBlock) {
        for (size_t k = 0; k < medianBlock; ++k) {
            const size_t x = start + k;
            const uchar a = above[x], b = here[x], c = below[x];
            const uchar lo = std::min(a, b), hi = std::max(a, b);
            low[x] = std::min(lo, c);
            high[x] = std::max(hi, c);
            middle[x] = std::max(lo, std::min(hi, c));
        }
    }
}

// The medians of a row from the sorted columns (column x + 1 is pixel x), in whole blocks:
// result has room past width.
void medianRow(const uchar *__restrict low, const uchar *__restrict middle, const uchar *__restrict high,
               uchar *__restrict result, size_t width)
{
    for (size_t start = 0; start < width; start += medianBlock) {
        for (size_t k = 0; k < medianBlock; ++k) {
            const size_t i = start + k + 1;
            const uchar l = std::max(std::max(low[i - 1], low[i]), low[i + 1]);
            const uchar h = std::min(std::min(high[i - 1], high[i]), high[i + 1]);
            const uchar m1 = middle[i - 1], m2 = middle[i], m3 = middle[i + 1];
            const uchar m = std::max(std::min(m1, m2), std::min(std::max(m1, m2), m3));
            const uchar lo = std::min(l, m), hi = std::max(l, m);
            result[start + k] = std::max(lo, std::min(hi, h));
        }
    }
}

PixPtr median3(Pix *pix)
{
    const int width = pixGetWidth(pix), height = pixGetHeight(pix);
    PixPtr out(pixCreateTemplate(pix));
    if (!out || width < 1 || height < 1)
        return {};
    const l_uint32 *data = pixGetData(pix);
    const int wpl = pixGetWpl(pix);
    l_uint32 *outData = pixGetData(out.get());
    const int outWpl = pixGetWpl(out.get());
    // Rows as bytes from index 1, the edge pixels repeated at 0 and width + 1, rounded up to
    // whole blocks (and whole words) so that no loop has a remainder.
    const size_t span = (size_t(width) + 2 + medianBlock - 1) / medianBlock * medianBlock + medianBlock;
    std::vector<uchar> rows[3] = {std::vector<uchar>(span + 4), std::vector<uchar>(span + 4), std::vector<uchar>(span + 4)};
    std::vector<uchar> low(span + 2), middle(span + 2), high(span + 2), result(span + 4);
    const auto load = [&](int y, std::vector<uchar> &row) {
        unpackRow(data + qsizetype(std::clamp(y, 0, height - 1)) * wpl, width, row.data() + 1);
        row[0] = row[1];
        row[size_t(width) + 1] = row[size_t(width)];
    };
    int top = 0; // rows[top], rows[(top + 1) % 3] and rows[(top + 2) % 3] are y - 1, y and y + 1
    load(-1, rows[0]);
    load(0, rows[1]);
    for (int y = 0; y < height; ++y) {
        load(y + 1, rows[(top + 2) % 3]);
        sortColumns(rows[top].data(), rows[(top + 1) % 3].data(), rows[(top + 2) % 3].data(), low.data(), middle.data(),
                    high.data(), span);
        medianRow(low.data(), middle.data(), high.data(), result.data(), size_t(width));
        packRow(result.data(), width, outData + qsizetype(y) * outWpl);
        // The rows move up by one: the old top row is the next bottom one.
        top = (top + 1) % 3;
    }
    return out;
}

} // namespace

struct OcrEngine::PageText
{
    bool stopped = false;
    bool failed = false;
    QList<OcrWord> words;
    int confidence = 0;
};

qint64 OcrEngine::maxPixels()
{
    return OcrPicture::maxPixels;
}

OcrEngine::OcrEngine(OcrSettings settings, const QString &dataPath)
    : m_settings(std::move(settings)), m_dataPath(dataPath), m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    keepPageBuffers();
    const QByteArray path = QFile::encodeName(dataPath);
    const QByteArray langs = m_settings.languages.toUtf8();
    quietTesseract(*m_api);
    if (m_api->Init(dataPath.isEmpty() ? nullptr : path.constData(), langs.constData(), tesseract::OEM_LSTM_ONLY) != 0) {
        m_initError = QStringLiteral("تعذر تحميل نموذج قراءة الصور (%1)").arg(m_settings.languages);
        return;
    }
    quietTesseract(*m_api);
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    if (!m_settings.invertedRetry)
        m_api->SetVariable("tessedit_do_invert", "0");
    if (m_settings.easternDigitTwins)
        m_api->SetVariable("tessedit_char_blacklist", "\u0660\u0661\u0662\u0663\u0667\u0668\u0669");
    m_ready = true;
}

OcrEngine::~OcrEngine()
{
    for (auto *api : {m_api.get(), m_osd.get()}) {
        if (api)
            api->End();
    }
}

OcrResult OcrEngine::read(const QString &path, const std::atomic<bool> *stop)
{
    if (stopRequested(stop))
        return stoppedResult();
    if (!m_ready)
        return unreadable(m_initError);
    // Tesseract splits parts of a reading over four OpenMP threads, whatever the number of
    // cores. On two cores they handed work to each other so often that a page took five
    // times as long as on one thread, and they competed with the interface thread and the
    // other worker. With no active parallel levels every OpenMP region runs on the calling
    // thread alone; readings on two workers use both cores. The setting is this thread's own:
    // ImageMagick's operations on other threads keep their parallel loops.
    omp_set_max_active_levels(0);

    const OcrPicture picture(path);
    if (!picture.ok())
        return unreadable(picture.error());

    OcrResult result;
    QStringList texts;
    for (int n = 0; n < picture.pageCount(); ++n) {
        if (stopRequested(stop))
            return stoppedResult();
        OcrPicture::Page page = picture.page(n, m_settings.pixelBudget);
        OcrPageInfo info;
        info.scale = page.scale;
        if (!page.pix) {
            info.error = page.error;
            result.pages.append(info);
            texts.append(QString());
            continue;
        }
        PageText text = readPage(page.pix.get(), page.resolution, stop, &info);
        if (text.stopped)
            return stoppedResult();
        info.confidence = text.confidence;
        if (text.failed)
            info.error = QStringLiteral("تعذرت قراءة النص في الصورة");
        result.pages.append(info);
        texts.append(OcrText::lines(text.words).join(QLatin1Char('\n')));
    }
    for (const OcrPageInfo &page : std::as_const(result.pages))
        result.readable = result.readable || page.error.isEmpty();
    if (!result.readable) {
        result.reason = result.pages.isEmpty() ? QStringLiteral("صيغة الصورة غير مقروءة") : result.pages.first().error;
        return result;
    }
    result.text = texts.join(OcrText::pageMark);
    return result;
}

OcrEngine::PageText OcrEngine::readPage(Pix *source, int resolution, const std::atomic<bool> *stop, OcrPageInfo *info)
{
    PixPtr pix(pixClone(source));
    PageText stopped;
    stopped.stopped = true;
    // Grain and specks: a 3 x 3 median takes them off and keeps strokes (even thin ones keep
    // their middle). How far the page is from its median says how noisy it is; that is
    // measured on a band of 160 rows across the middle of the page, and the page is filtered
    // whole when it is noisier than the settings' grain level.
    double noise = 0;
    if (m_settings.denoise) {
        const int width = pixGetWidth(pix.get()), height = pixGetHeight(pix.get());
        BOX *band = boxCreate(0, height * 2 / 5, width, std::clamp(height / 5, 1, 160));
        PixPtr sample(pixClipRectangle(pix.get(), band, nullptr));
        boxDestroy(&band);
        if (sample) {
            PixPtr smooth(median3(sample.get()));
            PixPtr difference(smooth ? pixAbsDifference(sample.get(), smooth.get()) : nullptr);
            l_float32 mean = 0;
            if (difference && pixGetAverageMasked(difference.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean) == 0)
                noise = mean;
        }
        if (noise > m_settings.grainLevel) {
            if (PixPtr smooth(median3(pix.get())); smooth)
                pix = std::move(smooth);
        }
    }
    info->noise = noise;
    if (stopRequested(stop))
        return stopped;
    // Uneven light and grey paper (a photograph, a yellowed page) made even: the paper comes
    // out at grey 200 everywhere, so one threshold separates ink from paper.
    const bool even = m_settings.normaliseBackground;
    if (even) {
        if (PixPtr normalised(pixBackgroundNormSimple(pix.get(), nullptr, nullptr)); normalised)
            pix = std::move(normalised);
    }
    if (stopRequested(stop))
        return stopped;
    // A page turned by a few degrees loses whole paragraphs: Tesseract finds its lines
    // across the text. Leptonica finds the angle of the text lines (within 10 degrees) and
    // turns the page back.
    if (m_settings.deskew) {
        l_float32 angle = 0, confidence = 0;
        if (PixPtr straight(pixDeskewGeneral(pix.get(), 0, 10.0f, 0.0f, 0, 0, &angle, &confidence)); straight) {
            pix = std::move(straight);
            if (confidence >= 3.0f && std::abs(angle) >= 0.1f)
                info->skew = angle;
        }
    }
    if (stopRequested(stop))
        return stopped;
    // Low-resolution pages (faxes, 200-dpi scans) scaled up: the models were trained on
    // larger letters than a 200-dpi page gives them. After the turn, which then works on
    // fewer pixels.
    if (m_settings.lowResolution > 0 && resolution > 0 && resolution <= m_settings.lowResolution
        && m_settings.targetResolution > resolution) {
        const float factor = float(m_settings.targetResolution) / float(resolution);
        if (PixPtr larger(pixScaleGrayLI(pix.get(), factor, factor)); larger) {
            pix = std::move(larger);
            resolution = m_settings.targetResolution;
            info->scale *= factor;
        }
    }
    if (stopRequested(stop))
        return stopped;
    // Ink is what is darker than 85 % of the evened paper; on a noisy page 75 %, below the
    // grain that is left. The recogniser then sees clean strokes instead of grey, which read
    // better than Tesseract's own threshold on every kind of page measured.
    if (even && m_settings.inkThreshold > 0) {
        const int threshold = noise > m_settings.noisyLevel ? m_settings.noisyInkThreshold : m_settings.inkThreshold;
        if (PixPtr ink(pixThresholdToBinary(pix.get(), threshold)); ink)
            pix = std::move(ink);
    }
    if (stopRequested(stop))
        return stopped;
    PageText page = recognise(pix.get(), resolution, stop);
    if (page.stopped || page.failed || !m_settings.orientation || page.confidence >= uprightConfidence)
        return page;
    // Read poorly: perhaps upside down or on its side. Tesseract's orientation detection
    // is asked only then, so that upright pages do not pay for it.
    const int turn = orientationOf(pix.get(), resolution);
    if (turn == 0 || stopRequested(stop))
        return page;
    PixPtr upright(pixRotateOrth(pix.get(), turn / 90));
    if (!upright)
        return page;
    PageText turned = recognise(upright.get(), resolution, stop);
    if (turned.stopped || (!turned.failed && turned.confidence > page.confidence)) {
        info->rotation = turn;
        return turned;
    }
    return page;
}

int OcrEngine::orientationOf(Pix *pix, int resolution)
{
    if (m_osdFailed)
        return 0;
    if (!m_osd) {
        m_osd = std::make_unique<tesseract::TessBaseAPI>();
        const QByteArray path = QFile::encodeName(m_dataPath);
        quietTesseract(*m_osd);
        if (m_osd->Init(m_dataPath.isEmpty() ? nullptr : path.constData(), "osd", tesseract::OEM_TESSERACT_ONLY) != 0) {
            m_osd.reset();
            m_osdFailed = true;
            return 0;
        }
        quietTesseract(*m_osd);
        m_osd->SetPageSegMode(tesseract::PSM_OSD_ONLY);
    }
    m_osd->SetImage(pix);
    m_osd->SetSourceResolution(resolution >= 70 ? resolution : 300);
    int degrees = 0;
    float confidence = 0;
    const char *script = nullptr;
    float scriptConfidence = 0;
    const bool found = m_osd->DetectOrientationScript(&degrees, &confidence, &script, &scriptConfidence);
    m_osd->Clear();
    // degrees is how far the page is turned counter-clockwise... it is turned back clockwise.
    if (!found || confidence < 2.0f || degrees % 90 != 0)
        return 0;
    return (360 - degrees) % 360;
}

OcrEngine::PageText OcrEngine::recognise(Pix *pix, int resolution, const std::atomic<bool> *stop)
{
    PageText page;
    m_api->SetImage(pix);
    // Scans without a stored resolution are usually 300 dpi.
    m_api->SetSourceResolution(resolution >= 70 ? resolution : 300);
    // The layout first, on its own: it cannot be stopped inside, but a stop that came during
    // it ends the reading before the recognition starts.
    {
        std::unique_ptr<tesseract::PageIterator> layout(m_api->AnalyseLayout());
    }
    if (stopRequested(stop)) {
        m_api->Clear();
        page.stopped = true;
        return page;
    }
    CancelState cancel{stop};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &cancel;
    const int recognised = m_api->Recognize(&monitor);
    if (cancel.cancelled) {
        m_api->Clear();
        page.stopped = true;
        return page;
    }
    if (recognised != 0) {
        m_api->Clear();
        page.failed = true;
        return page;
    }
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (it && !it->Empty(tesseract::RIL_WORD)) {
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
            if (!utf8)
                continue;
            OcrWord word;
            word.text = QString::fromUtf8(utf8.get());
            word.confidence = it->Confidence(tesseract::RIL_WORD);
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
            word.box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
            word.lineStart = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
            page.words.append(word);
        } while (it->Next(tesseract::RIL_WORD));
    }
    page.confidence = m_api->MeanTextConf();
    m_api->Clear();
    if (m_settings.dropLatinJunk)
        OcrText::dropLatinJunk(page.words);
    return page;
}

