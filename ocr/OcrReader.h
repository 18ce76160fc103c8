#pragma once

#include <QList>
#include <QString>

#include <atomic>

// How one page was made ready for reading.
struct OcrPageInfo
{
    int rotation = 0;     // degrees turned clockwise to stand upright (0, 90, 180, 270)
    double skew = 0;      // degrees the page was found turned by, and turned back
    double scale = 1;     // read size / stored size
    int confidence = 0;   // Tesseract's mean word confidence, 0..100
    double noise = 0;     // mean grey-level distance of the page from its 3 x 3 median
    QString error;        // why this page could not be read; empty when it was
};

// What reading one picture gave: its text, the reason it cannot be read, or neither when
// the reading was stopped before it ended (the picture is to be read again).
struct OcrResult
{
    bool readable = false; // false: nothing was read, reason says why (for the user)
    bool stopped = false;  // true: the reading was stopped; not readable, no reason
    // The recognised lines in reading order, one per line; the pages of a picture of several
    // pages (a fax, a multi-page TIFF) one after the other, each after a page mark
    // (OcrText::pageMark) but the first.
    QString text;
    QString reason;
    QList<OcrPageInfo> pages;
};

// Something that reads the text of pictures: OcrEngine, which the queue's workers use. The
// queue's logic reaches it only through this class, so that the program loads the engine's
// libraries (Tesseract and what it needs) only when a picture waits to be read.
class OcrReader
{
public:
    virtual ~OcrReader() = default;

    virtual bool ready() const = 0;
    virtual QString initError() const = 0;
    // See OcrEngine::read().
    virtual OcrResult read(const QString &path, const std::atomic<bool> *stop = nullptr) = 0;
};
