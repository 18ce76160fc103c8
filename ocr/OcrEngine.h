#pragma once

#include <QString>

#include <atomic>
#include <memory>

#include "OcrReader.h"

namespace tesseract {
class TessBaseAPI;
}

// Reads the text of pictures with Tesseract (the library, in this process), in Arabic and
// English. One engine is one loaded model: it is not shared between threads; each worker
// makes its own. Construction loads the model; ready() tells whether that worked.
class OcrEngine final : public OcrReader
{
public:
    // The models read with, in the order Tesseract is given them. On generated A4 pages
    // (bench/ocr_bench.cpp) "ara" and the script model "Arabic" read clean pages alike, and
    // "ara" reads noisy, turned pages with half the errors.
    static QString defaultLanguages() { return QStringLiteral("ara+eng"); }
    // Pictures with more pixels than this are refused before they are decoded (a 20000 x 20000
    // picture would take gigabytes); an A4 page at 600 dpi has 35 million.
    static constexpr qint64 maxPixels = 80'000'000;

    explicit OcrEngine(const QString &languages = defaultLanguages(), const QString &dataPath = {});
    ~OcrEngine() override;
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    bool ready() const override { return m_ready; }
    QString initError() const override { return m_initError; }

    // Reads the picture file at path. Never throws; a file that is empty, missing, not a
    // picture Leptonica decodes, too large, or whose reading fails gives readable false and
    // the reason. A picture read without any text is readable with empty text.
    // When stop is given and becomes true, the reading ends at the next word Tesseract
    // recognises (or before it starts) and the result is stopped. Tesseract's layout
    // analysis, which comes first, cannot be stopped. stop is read from this thread while
    // another sets it.
    OcrResult read(const QString &path, const std::atomic<bool> *stop = nullptr) override;

    // The text of a page as Tesseract's line iterator gives it (visual order), for measuring
    // what the repairs gain. Empty when the picture cannot be read.
    QStringList rawLines(const QString &path);

private:
    OcrResult recognise(const QString &path, const std::atomic<bool> *stop, QStringList *rawLines);

    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    bool m_ready = false;
    QString m_initError;
};
