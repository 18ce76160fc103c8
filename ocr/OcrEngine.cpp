#include "OcrEngine.h"

#include <omp.h>

#include "OcrText.h"

#include <QFile>
#include <QFileInfo>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

namespace {

struct PixDeleter
{
    void operator()(PIX *pix) const { pixDestroy(&pix); }
};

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

// Leptonica reports every failed decode on stderr; the result already says it.
void quietLeptonica()
{
    static const bool once = [] {
        setMsgSeverity(L_SEVERITY_NONE);
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace

OcrEngine::OcrEngine(const QString &languages, const QString &dataPath)
    : m_api(std::make_unique<tesseract::TessBaseAPI>())
{
    quietLeptonica();
    const QByteArray path = QFile::encodeName(dataPath);
    const QByteArray langs = languages.toUtf8();
    if (m_api->Init(dataPath.isEmpty() ? nullptr : path.constData(), langs.constData(),
                    tesseract::OEM_LSTM_ONLY) != 0) {
        m_initError = QStringLiteral("تعذر تحميل نموذج قراءة الصور (%1)").arg(languages);
        return;
    }
    m_api->SetPageSegMode(tesseract::PSM_AUTO);
    m_ready = true;
}

OcrEngine::~OcrEngine()
{
    if (m_api)
        m_api->End();
}

OcrResult OcrEngine::read(const QString &path, const std::atomic<bool> *stop)
{
    return recognise(path, stop, nullptr);
}

QStringList OcrEngine::rawLines(const QString &path)
{
    QStringList lines;
    recognise(path, nullptr, &lines);
    return lines;
}

OcrResult OcrEngine::recognise(const QString &path, const std::atomic<bool> *stop, QStringList *rawLines)
{
    if (stopRequested(stop))
        return stoppedResult();
    if (!m_ready)
        return unreadable(m_initError);
    const QFileInfo info(path);
    if (!info.isFile())
        return unreadable(QStringLiteral("الملف غير موجود"));
    if (info.size() == 0)
        return unreadable(QStringLiteral("الملف فارغ"));

    const QByteArray name = QFile::encodeName(path);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeader(name.constData(), &format, &width, &height, &bps, &spp, &colormap) != 0
        || width <= 0 || height <= 0)
        return unreadable(QStringLiteral("صيغة الصورة غير مقروءة"));
    if (qint64(width) * qint64(height) > maxPixels)
        return unreadable(QStringLiteral("الصورة أكبر من الحد المقروء (%1 × %2 نقطة)").arg(width).arg(height));

    std::unique_ptr<PIX, PixDeleter> pix(pixRead(name.constData()));
    if (!pix)
        return unreadable(QStringLiteral("تعذر فك الصورة"));

    if (stopRequested(stop))
        return stoppedResult();
    // Tesseract splits parts of a reading over four OpenMP threads, whatever the number of
    // cores. On two cores they handed work to each other so often that a page took five
    // times as long as on one thread, and they competed with the interface thread and the
    // other worker. With no active parallel levels every OpenMP region runs on the calling
    // thread alone; readings on two workers use both cores. The setting is this thread's own:
    // ImageMagick's operations on other threads keep their parallel loops.
    omp_set_max_active_levels(0);
    m_api->SetImage(pix.get());
    if (pixGetXRes(pix.get()) < 70)
        m_api->SetSourceResolution(300); // scans without a stored resolution are usually 300 dpi
    CancelState cancel{stop};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &cancel;
    const int recognised = m_api->Recognize(&monitor);
    if (cancel.cancelled) {
        m_api->Clear();
        return stoppedResult();
    }
    if (recognised != 0) {
        m_api->Clear();
        return unreadable(QStringLiteral("تعذرت قراءة النص في الصورة"));
    }

    QStringList lines;
    std::unique_ptr<tesseract::ResultIterator> it(m_api->GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!utf8)
                continue;
            const QString visual = QString::fromUtf8(utf8.get()).trimmed();
            if (visual.isEmpty())
                continue;
            if (rawLines)
                rawLines->append(visual);
            lines.append(OcrText::readingLine(visual));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    m_api->Clear();

    OcrResult result;
    result.readable = true;
    result.text = lines.join(QLatin1Char('\n'));
    return result;
}
