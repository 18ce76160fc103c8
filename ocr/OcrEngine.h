#pragma once

#include <QString>

#include <atomic>
#include <memory>

#include "OcrReader.h"

namespace tesseract {
class TessBaseAPI;
}
struct Pix;

// The steps and models of a reading. The defaults are the ones chosen by measurement on
// generated office letters in several fonts, resolutions and kinds of damage
// (bench/ocr_bench.cpp); the benchmark turns them off one at a time to show what each gives.
struct OcrSettings
{
    // Tesseract's script model for Arabic reads Arabic-Indic digits, which the language
    // model "ara" has not got at all (its character set ends at ١), and Latin words as well;
    // adding "eng" made it turn short Arabic words into Latin junk.
    QString languages = QStringLiteral("Arabic");
    bool orientation = true;         // pages upside down or on their side are turned upright
    // Grain and specks taken off (a 3 x 3 median) from pages whose mean distance from their
    // median is above grainLevel. 0 filters every page: measured, a clean page loses nothing
    // by it, and a page turned back by the deskew read worse without it (6.9 points more
    // errors on one page than its unturned twin, 1.6 with it).
    bool denoise = true;
    double grainLevel = 0.0;
    bool normaliseBackground = true; // uneven light and grey paper evened out
    bool deskew = true;              // pages turned by up to 10 degrees are turned back
    // Pages of this resolution or less scaled up to targetResolution first. Measured on the
    // 200-dpi pages (and on a set at 150 dpi) it lost more than it gained: Tesseract brings
    // every line to its model's height by itself, and the thresholded strokes of a page
    // scaled up read worse. Off (0) by default; the benchmark can turn it on.
    int lowResolution = 0;
    int targetResolution = 300;
    // The grey level below which the evened page (paper at 200) is ink; 0 leaves the
    // threshold to Tesseract. Noisy pages (mean distance from their median above noisyLevel
    // grey levels) get the lower one.
    int inkThreshold = 170;
    int noisyInkThreshold = 150;
    double noisyLevel = 4.0;
    bool dropLatinJunk = true; // stray Latin words inside Arabic lines dropped
    // The script model has two classes for most Arabic-Indic digits: the Arabic ones
    // (U+0660..) and their Eastern twins (U+06F0..), which are drawn alike for 0, 1, 2, 3, 7,
    // 8 and 9. It knows the Eastern ones far better; given both, it hops between the twins
    // along one digit, and each hop writes the digit again ("٢٠٢٣" read as "٠٠۲٣۳"), or it
    // takes a digit for another. Without the Arabic twins it reads the Eastern digit, which
    // the repair of the line writes back as the Arabic one. Four, five and six, drawn
    // differently in the two sets, keep both.
    bool easternDigitTwins = true;
    // Tesseract reads every word of low confidence again as white on black; office letters
    // have none, and on noisy pages it took a sixth of the time (measured: no error more).
    bool invertedRetry = false;
    // Pages with more pixels are shrunk to this before anything else, which bounds the memory
    // of a reading (an A3 page at 400 dpi has 31 million).
    qint64 pixelBudget = 32'000'000;
};

// Reads the text of pictures with Tesseract (the library, in this process). One engine is
// one loaded model: it is not shared between threads; each worker makes its own.
// Construction loads the model; ready() tells whether that worked.
class OcrEngine final : public OcrReader
{
public:
    static QString defaultLanguages() { return OcrSettings().languages; }
    // Pictures whose pages have more pixels than this are refused before they are decoded.
    static qint64 maxPixels();
    // A page read with less mean confidence than this is looked at for its orientation.
    static constexpr int uprightConfidence = 60;

    explicit OcrEngine(OcrSettings settings = {}, const QString &dataPath = {});
    ~OcrEngine() override;
    OcrEngine(const OcrEngine &) = delete;
    OcrEngine &operator=(const OcrEngine &) = delete;

    bool ready() const override { return m_ready; }
    QString initError() const override { return m_initError; }
    const OcrSettings &settings() const { return m_settings; }

    // Reads every page of the picture file at path. Never throws; a file that is empty,
    // missing, not a picture, too large, or whose reading fails gives readable false and the
    // reason. A picture read without any text is readable with empty text. A picture of
    // several pages is readable when any page was read; a page that was not has its reason
    // in pages.
    // When stop is given and becomes true, the reading ends at the next word Tesseract
    // recognises, between the steps before it, or between the layout analysis and the
    // recognition, and the result is stopped. stop is read from this thread while another
    // sets it.
    OcrResult read(const QString &path, const std::atomic<bool> *stop = nullptr) override;

private:
    struct PageText;
    PageText readPage(Pix *pix, int resolution, const std::atomic<bool> *stop, OcrPageInfo *info);
    PageText recognise(Pix *pix, int resolution, const std::atomic<bool> *stop);
    int orientationOf(Pix *pix, int resolution);

    OcrSettings m_settings;
    QString m_dataPath;
    std::unique_ptr<tesseract::TessBaseAPI> m_api;
    std::unique_ptr<tesseract::TessBaseAPI> m_osd;    // loaded on first use
    bool m_osdFailed = false;

    bool m_ready = false;
    QString m_initError;
};
