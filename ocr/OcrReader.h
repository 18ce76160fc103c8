#pragma once

#include <QString>

#include <atomic>

// What reading one picture gave: its text, the reason it cannot be read, or neither when
// the reading was stopped before it ended (the picture is to be read again).
struct OcrResult
{
    bool readable = false; // false: nothing was read, reason says why (for the user)
    bool stopped = false;  // true: the reading was stopped; not readable, no reason
    QString text;          // the recognised lines in reading order, one per line
    QString reason;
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
