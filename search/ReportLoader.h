#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

#include "ReportRequest.h"

class QThread;

// One item row of a report (an archived file, picture or folder-like item), as the loader hands
// it to the window. slot is the item's position in load order (from 0); thumbnail is null for
// items past the thumbnail list's last slot.
struct ReportItemRow
{
    int slot = 0;
    QString storedPath; // empty when the row names no file inside the file-server folder
    QString keywords;   // s6
    QString notes;      // m3
    int card = 0;       // n1
    int item = 0;       // n2
    QString text;       // m1
    QImage thumbnail;   // ThumbnailMaker::ThumbnailSize
};

// One text row of a report (n3 = 55). sequence counts the text rows in load order, from 0.
struct ReportTextRow
{
    int sequence = 0;
    QString keywords; // s6, the text's title
    QString text;     // m1
    int card = 0;     // n1
    int item = 0;     // n2
};

// Runs a report request over FILESERVER on a background thread, one record at a time in query
// order, and hands each item or text row to the owner's thread by queued signals. A pass runs
// from the resume position to the end of the result or until stop() is asked; the next pass
// continues there with the same row counters, so slots never change. Thumbnails are made in
// the worker (icon for documents and folders, the stored file itself otherwise).
//
// Threads: start(), stop() and the destructor belong to the owner's thread; the worker opens
// its own database connection and closes it at the end of each pass. The counters may be read
// at any time; they are exact when the loader is idle.
class ReportLoader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReportLoader)

public:
    static constexpr int ThumbnailSlots = 2000;

    ReportLoader(const QString &appDir, const QString &dataDir, const QString &serverDir,
                 const ReportRequest &request, QObject *parent = nullptr);
    ~ReportLoader() override; // stops a running pass and waits for it to end

    // The stored name of an archived item: serverDir/volume/card&item&name. Empty when the
    // volume or the name would lead out of the file-server folder.
    static QString storedPath(const QString &serverDir, const QString &volumeFolder, int card,
                              int item, const QString &name);

    // Starts a pass from the resume position. A pass that is still ending after stop() is
    // waited for first; a pass that runs (not asked to stop) is left alone and false returned.
    bool start();
    // Asks a running pass to stop before its next record and waits up to timeoutMs for it.
    // Returns whether the worker has ended (true when idle already).
    bool stop(int timeoutMs = 2000);
    // True from start() until the pass hands over its last signal (passFinished).
    bool isRunning() const;

    int resumePosition() const { return m_resumePosition.load(); }
    int itemCount() const { return m_itemCount.load(); }
    int textCount() const { return m_textCount.load(); }

    // Test hook: the pass behaves as if stop() had been asked just before the record at this
    // index of the result (-1: never). Lets a test stop at a known row without timing.
    void setStopAt(int position) { m_stopAt.store(position); }

Q_SIGNALS:
    // Emitted from the worker thread; connect with the default (queued) connection.
    void itemRowLoaded(const ReportItemRow &row);
    void textRowLoaded(const ReportTextRow &row);
    // The pass ended: stopped says whether a stop request ended it, error is empty unless the
    // query or a row could not be read (rows handed over before stay valid).
    void passFinished(bool stopped, const QString &error);

private:
    void runPass(int from);

    QString m_appDir;
    QString m_dataDir;
    QString m_serverDir;
    ReportRequest m_request;

    std::unique_ptr<QThread> m_thread;
    std::atomic_bool m_running{false};
    std::atomic_bool m_stopRequested{false};
    std::atomic_int m_stopAt{-1};
    std::atomic_int m_resumePosition{0};
    std::atomic_int m_itemCount{0};
    std::atomic_int m_textCount{0};
};
