#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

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
};
Q_DECLARE_METATYPE(FoundFile)

// Runs a CFileSearcher on a worker thread and hands its events to the thread that owns this
// object by queued signals, in the order the search reported them, ending with finished().
// The owner's window stays responsive; stop() only asks, and the rows found before it stay.
// Destroying the run stops the search and waits for its thread.
class FileSearchRun final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileSearchRun)

public:
    explicit FileSearchRun(QObject *parent = nullptr);
    ~FileSearchRun() override;

    // Starts a search with empty results; false (and nothing started) while one runs.
    bool start(const FileSearchCriteria &criteria);
    void stop();
    // From start() until finished() has been emitted.
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // found: paths found so far by this search; folder: the folder being searched.
    void fileMatched(const FoundFile &file, int found, const QString &folder);
    void folderEntered(const QString &folder, int found);
    // found: paths this search found; stopped: it ended on a stop request.
    void finished(int found, bool stopped);

private:
    void onWorkerDone(int found, bool stopped);

    CFileSearcher m_searcher;
    std::unique_ptr<QThread> m_thread;
    bool m_running = false;
};
