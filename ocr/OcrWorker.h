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
        int elsewhere = 0; // waiting, and being read by another workstation now
    };
    using ProgressFn = std::function<void(const Progress &)>;

    OcrWorker(QString dataDir, QString serverDir);

    // The reader, made when the first picture is to be read (null with *error when it cannot
    // be had); asked once per picture, it must give the same reader each time.
    using ReaderSource = std::function<OcrReader *(QString *error)>;

    // With sweep, queues the picture items without a row first, and again the pictures given
    // up for a missing copy whose copy is there now. Returns false and *error when the
    // database cannot be used or the model cannot be loaded; pictures that cannot be read are
    // no error (they are stored as unreadable and the queue goes on). A picture whose volume
    // folder is missing waits without a try being counted; when the file server itself cannot
    // be reached the run ends at once, nothing counted, and notice() says so.
    bool run(OcrReader &engine, const std::atomic<bool> &stop, const ProgressFn &progress = {},
             bool sweep = false, QString *error = nullptr);
    // The same with the reader made only when a picture waits: with nothing queued, no model
    // is loaded. A reader that cannot be had or is not ready leaves the claimed picture in the
    // queue and ends the run with the reason.
    bool run(const ReaderSource &reader, const std::atomic<bool> &stop, const ProgressFn &progress = {},
             bool sweep = false, QString *error = nullptr);

    // Pictures read (or found unreadable) by the last run.
    int handled() const { return m_handled; }
    // What the last run has to tell besides its progress (for the status bar or the
    // terminal): that the file server or a volume could not be reached; empty otherwise.
    QString notice() const { return m_notice; }

    // Readers one computer runs at once by default: one per core, but no more than half its
    // memory holds at workerMemory each (a reading's peak, measured on a 79-Mpixel picture).
    static constexpr qint64 workerMemory = qint64(700) * 1024 * 1024;
    static int defaultWorkers(int cores, qint64 memoryBytes);
    static int defaultWorkers(); // of this computer

private:
    QString m_dataDir;
    QString m_serverDir;
    int m_handled = 0;
    QString m_notice;
};
