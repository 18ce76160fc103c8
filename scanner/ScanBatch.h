#pragma once

#include "SaneCalls.h"

#include <QByteArray>
#include <QImage>
#include <QMetaType>
#include <QString>

#include <atomic>
#include <functional>

// How a batch of pages ended.
struct ScanBatchResult
{
    int pages = 0;      // pages handed over
    int skipped = 0;    // pages in a layout this program cannot show
    bool cancelled = false;
    QString message;    // for the user: why the batch stopped early; empty when it ended normally
    SANE_Status failure = SANE_STATUS_GOOD; // the device's status that stopped it early
};

// One acquisition on an open SANE device: pages until the feeder is empty (one page when
// there is no feeder), each read into a picture. Runs on a worker thread; the callbacks are
// called on that thread. The device is used by this thread alone until run() returns.
namespace ScanBatch {

// The least time between two progress reports of a page, in milliseconds.
constexpr int ProgressInterval = 100;

struct Callbacks
{
    std::function<void(const QImage &page)> page;
    std::function<void(int page, int percent)> progress; // percent −1: length not known
};

// dpi is the resolution the device scans at (0 when it does not say); every page records it,
// so that it prints at its size and saved files carry it.
ScanBatchResult run(const SaneCalls &calls, SANE_Handle handle, bool feeder, double dpi, const std::atomic_bool &stop,
                    const Callbacks &callbacks);

// The picture of one frame (gray or RGB, 1, 8 or 16 bits per sample); null for any other
// layout. lines < 0 takes as many lines as the data holds.
QImage frameImage(const SANE_Parameters &parameters, const QByteArray &data);
// Red, green and blue planes of a three-pass scan as one picture.
QImage planesImage(const SANE_Parameters &parameters, const QByteArray planes[3]);

// The user's text for a device failure.
QString failureText(SANE_Status status);
// The user's text for a device that stopped answering in the middle of a call, after pages
// handed over.
QString unansweredText(int pages);

// Whether the device is still usable after a batch stopped with this status: the paper jammed,
// the cover was opened, the feeder ran empty or the device was busy are put right by the user
// and the next batch goes on with the same open device; after any other failure (the
// connection lost, an error inside the device) it is opened anew.
bool keepsDeviceOpen(SANE_Status failure);

} // namespace ScanBatch
Q_DECLARE_METATYPE(ScanBatchResult)
