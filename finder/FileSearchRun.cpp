#include "FileSearchRun.h"

#include <QThread>

#include <utility>

FileSearchRun::FileSearchRun(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FoundFile>();
    qRegisterMetaType<QList<FoundFile>>();
    // Runs on the worker thread; the signals reach this object's thread queued, in order.
    m_searcher.setCallback([this](const CFileSearcher &searcher, SearchEvent event) {
        switch (event) {
        case SearchEvent::FileMatched: {
            const CFileSearcher::EntryFacts facts = searcher.entryFacts();
            const int last = searcher.count() - 1;
            m_pending.append(FoundFile{searcher.pathAt(last), facts.size, facts.modified, searcher.localPathAt(last)});
            if (m_pending.size() >= BatchSize || m_sinceHandOver.hasExpired(IntervalMs))
                flush(searcher);
            break;
        }
        case SearchEvent::FolderEntered:
            if (m_sinceHandOver.hasExpired(IntervalMs)) {
                flush(searcher);
                deliver([this, folder = searcher.currentFolder(), found = searcher.count()] {
                    Q_EMIT folderEntered(folder, found);
                });
            }
            break;
        case SearchEvent::DocumentRead:
            // Every document: the reading of one can last long enough for the window to show it.
            flush(searcher);
            deliver([this, path = searcher.entryPath(), found = searcher.count()] {
                Q_EMIT documentEntered(path, found);
            });
            break;
        case SearchEvent::FileSkipped:
        case SearchEvent::TextProgress:
            break; // nothing for the window to show
        }
    });
}

void FileSearchRun::flush(const CFileSearcher &searcher)
{
    if (!m_pending.isEmpty()) {
        deliver([this, files = std::exchange(m_pending, {}), found = searcher.count(), folder = searcher.currentFolder()] {
            Q_EMIT filesMatched(files, found, folder);
        });
    }
    m_sinceHandOver.start();
}

void FileSearchRun::deliver(std::function<void()> emitter)
{
    // Every hand-over is queued to this object, so they arrive in the order they were made.
    ++m_inFlight;
    QMetaObject::invokeMethod(
        this,
        [this, emitter = std::move(emitter)] {
            emitter();
            --m_inFlight;
        },
        Qt::QueuedConnection);
    // A search faster than the window shows its hits waits for the window to catch up, so that
    // the window never has a long queue to work through before it can repaint or take a click.
    while (m_inFlight.load() > MaxInFlight && !m_searcher.stopRequested())
        QThread::usleep(500);
}

FileSearchRun::~FileSearchRun()
{
    if (m_thread) {
        m_searcher.requestStop();
        m_thread->wait();
    }
}

void FileSearchRun::setTextExtractor(const QString &program)
{
    if (!m_running)
        m_searcher.setTextExtractor(program);
}

bool FileSearchRun::start(const FileSearchCriteria &criteria)
{
    if (m_running)
        return false;
    if (m_thread)
        m_thread->wait(); // the last search has reported its end; its thread is ending
    m_running = true;
    m_searcher.clearResults();
    m_thread.reset(QThread::create([this, criteria] {
        m_pending.clear();
        m_sinceHandOver.start();
        const int found = m_searcher.findFiles(criteria);
        flush(m_searcher);
        const bool stopped = m_searcher.stopRequested();
        QMetaObject::invokeMethod(this, [this, found, stopped] { onWorkerDone(found, stopped); },
                                  Qt::QueuedConnection);
    }));
    m_thread->start();
    return true;
}

void FileSearchRun::stop()
{
    if (m_running)
        m_searcher.requestStop();
}

void FileSearchRun::onWorkerDone(int found, bool stopped)
{
    m_running = false;
    Q_EMIT finished(found, stopped);
}
