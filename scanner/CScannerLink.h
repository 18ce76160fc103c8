#pragma once

#include "SaneCalls.h"
#include "ScanBatch.h"
#include "ScannerChoice.h"

#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// A scanner the system can use: SANE's device name and a text for the user.
struct ScanSource
{
    QString name;  // e.g. "test:0"
    QString label; // maker, model and name
};

// The link to the scanners through SANE, owned by the main window for its whole run. It
// starts SANE once, lists the scanners, keeps the chosen one open between acquisitions and
// runs each acquisition on a worker thread, handing the pages over by queued signals. When
// SANE cannot be loaded or started the link stays unavailable and every operation does
// nothing. All functions are called on the thread that owns the link.
//
// A scanner can stop answering in the middle of a call (a cable pulled at the wrong moment, a
// backend waiting for its own reader): the call never returns. The link never waits for one
// without a limit. A call of a batch that takes longer than the answer time, or still runs a
// while after the batch was asked to stop, ends the batch with a message; the worker is left
// alone with its device (it closes it should the call ever return), the next acquisition
// opens the device anew, and SANE is not ended while such a call is still inside it.
class CScannerLink final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CScannerLink)

public:
    // The longest one call to the device may take: a scanner warming its lamp, calibrating or
    // moving its carriage back answers well within it.
    static constexpr int AnswerTimeout = 180000;
    // How long a stop (the button pressed, the source closed, the program ending) waits for the
    // call under way, and for closing the device.
    static constexpr int StopTimeout = 15000;

    explicit CScannerLink(SaneCalls calls, QObject *parent = nullptr);
    ~CScannerLink() override; // end()

    // Starts SANE; false (and unavailable) when the library is missing or does not start.
    bool start();
    bool isAvailable() const { return m_started; }

    // The scanners SANE finds now (local ones only).
    QList<ScanSource> sources();
    // The scanners found when SANE looks again from the start: most backends look for their
    // devices only when SANE starts, so a scanner plugged in or switched on since then is
    // listed only after this. The open device is closed (the next acquisition opens its
    // device again); nothing happens while an acquisition runs.
    QList<ScanSource> rescan();

    // The remembered choice, from the profile; its device is the default source.
    void setChoice(const ScannerChoice &choice) { m_choice = choice; }
    const ScannerChoice &choice() const { return m_choice; }
    // Fetches the default source once: the remembered device when SANE still lists it,
    // otherwise the first device. Returns the choice with that device (empty when none).
    const ScannerChoice &chooseDefault();
    bool isDefaultChosen() const { return m_defaultChosen; }
    // The user's choice; the open device is closed, so that the next acquisition opens the
    // chosen one afresh (the same one included: after a failure it may need it).
    void selectSource(const ScannerChoice &choice);
    // The paper sources a device offers, as it names them ("Flatbed", "Automatic Document
    // Feeder", ...); empty when it has no choice of source. A device that is not the open one
    // is opened for the question and closed again.
    QStringList paperSources(const QString &device);
    // Whether a source is a document feeder (every page in it is taken) rather than the glass.
    static bool isFeeder(const QString &source);

    bool isSourceOpen() const { return m_handle != nullptr; }
    bool isBusy() const { return m_busy; }

    // The answer and stop times in milliseconds (tests shorten them); a stop waits at most
    // the answer time.
    void setTimeouts(int answer, int stop = StopTimeout);

    // Opens the chosen source when none is open, sets its paper source, mode and resolution,
    // and starts taking pages on the worker thread. False when nothing was started
    // (unavailable, busy, no source, or the source would not open). A batch that ends with a
    // failure of the device (not of the paper) closes the device.
    bool acquire();
    // Asks the running acquisition to stop after the data read so far; pages already handed
    // over stay. batchFinished follows (with a message when the device does not answer).
    void cancel();
    // Closes the open source (stops a running acquisition first). Waits at most the stop
    // time for each.
    void closeSource();
    // Closes everything and ends SANE; the link is unavailable afterwards.
    void end();

Q_SIGNALS:
    void pageAcquired(const QImage &page);
    void progressed(int page, int percent);
    void batchFinished(const ScanBatchResult &result);

private:
    struct Batch; // what the link and a batch's worker thread share

    bool openSource();
    bool configure();
    void waitForBatch();
    // The watchdog's tick: gives the batch up when its call under way has taken too long.
    void checkAnswer();
    // Ends the running batch: with the worker's own end when it has finished, otherwise
    // without the worker, which keeps the device.
    void giveUp();
    void finishBatch(const std::shared_ptr<Batch> &batch);
    void endBatch(const ScanBatchResult &result);
    int watchInterval() const;

    SaneCalls m_calls;
    bool m_started = false;
    bool m_defaultChosen = false;
    bool m_busy = false;
    bool m_feeder = false;
    double m_dpi = 0; // the open device's resolution, recorded on every page
    ScannerChoice m_choice;
    SANE_Handle m_handle = nullptr;
    QString m_openName;
    std::shared_ptr<Batch> m_batch; // the running batch
    int m_batchPages = 0;           // pages of the running batch handed over
    QTimer m_watchdog;
    QElapsedTimer m_stopAsked; // since the running batch was asked to stop
    int m_answerTimeout = AnswerTimeout;
    int m_stopTimeout = StopTimeout;
};
