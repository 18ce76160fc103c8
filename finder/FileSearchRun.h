#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "CFileSearcher.h"
#include "FileSearchCriteria.h"

class QThread;

// One found entry as the finder's list shows it.
struct FoundFile
{
    QString path;      // full path; a folder's ends with "/"
    qint64 size = 0;   // bytes; 0 when the file cannot be read
    QDateTime modified; // last write, UTC; invalid when the file cannot be read
    QByteArray localPath; // the path's bytes where path does not name the file (a name that is not UTF-8); else empty
};
Q_DECLARE_METATYPE(FoundFile)
Q_DECLARE_METATYPE(QList<FoundFile>)

// Runs a CFileSearcher on a worker thread and hands its events to the thread that owns this
// object by queued signals, in the order the search reported them, ending with finished().
// Hits travel in batches (at most BatchSize, or what 40 ms gathered), a folder is announced at
// most every 40 ms, and the search waits while the owner's thread has more than MaxInFlight
// hand-overs to take: a search finding a hundred thousand files never buries the window under
// its events, and the window stays responsive. stop() only asks, and
// the hits delivered before the end stay. Destroying the run stops the search and waits for
// its thread.
class FileSearchRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSearchRun)

public:
    explicit FileSearchRun(QObject *parent = nullptr);
    ~FileSearchRun() override;

    // The text extractor that reads documents for the contained-text test (see
    // CFileSearcher::setTextExtractor); ignored while a search runs.
    void setTextExtractor(const QString &program);
    // Starts a search with empty results; false (and nothing started) while one runs.
    bool start(const FileSearchCriteria &criteria);
    void stop();
    // From start() until finished() has been emitted.
    bool isRunning() const { return m_running; }

    static constexpr int BatchSize = 256;
    static constexpr int IntervalMs = 40;
    static constexpr int MaxInFlight = 2; // hand-overs queued and not yet taken

Q_SIGNALS:
    // Hits in the order found; found: paths found so far by this search; folder: the folder
    // being searched.
    void filesMatched(const QList<FoundFile> &files, int found, const QString &folder);
    void folderEntered(const QString &folder, int found);
    // The text of the document at path is being read through the extractor (the search may
    // dwell there for seconds); found: paths found so far.
    void documentEntered(const QString &path, int found);
    // found: paths this search found; stopped: it ended on a stop request.
    void finished(int found, bool stopped);

private:
    void onWorkerDone(int found, bool stopped);

    // Worker thread: hands the pending hits over; queues one hand-over to the owner's thread.
    void flush(const CFileSearcher &searcher);
    void deliver(std::function<void()> emitter);

    CFileSearcher m_searcher;
    // Worker thread only: the hits not yet handed over and when the last hand-over was.
    QList<FoundFile> m_pending;
    QElapsedTimer m_sinceHandOver;
    std::atomic<int> m_inFlight{0};
    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
};
