#pragma once

#include <QString>

#include <atomic>
#include <functional>

#include "OcrQueue.h"

class OcrReader;

// Works the queue of pictures of one archive on the calling thread (never the interface
// thread): claims a pending picture, reads its stored copy, stores the text or the reason it
// is unreadable, and goes on until none is left or stop is set. Setting stop also ends the
// reading of the current picture, which goes back to the queue unread for any worker.
// Opens its own connection to Arch.db on the thread it runs on.
class OcrWorker final
{
public:
    struct Progress
    {
        // Since the run started: pictures read or found unreadable (by any workstation), and
        // those plus the ones still waiting.
        int done = 0;
        int total = 0;
    };
    using ProgressFn = std::function<void(const Progress &)>;

    OcrWorker(QString dataDir, QString serverDir);

    // The reader, made when the first picture is to be read (null with *error when it cannot
    // be had); asked once per picture, it must give the same reader each time.
    using ReaderSource = std::function<OcrReader *(QString *error)>;

    // Queues picture items without a row first when sweep is true. Returns false and *error
    // when the database cannot be used or the model cannot be loaded; pictures that cannot be
    // read are no error (they are stored as unreadable and the queue goes on).
    bool run(OcrReader &engine, const std::atomic<bool> &stop, const ProgressFn &progress = {},
             bool sweep = false, QString *error = nullptr);
    // The same with the reader made only when a picture waits: with nothing queued, no model
    // is loaded. A reader that cannot be had or is not ready leaves the claimed picture in the
    // queue and ends the run with the reason.
    bool run(const ReaderSource &reader, const std::atomic<bool> &stop, const ProgressFn &progress = {},
             bool sweep = false, QString *error = nullptr);

    // Pictures read (or found unreadable) by the last run.
    int handled() const { return m_handled; }

private:
    QString m_dataDir;
    QString m_serverDir;
    int m_handled = 0;
};
