#include "FileSearchRun.h"

#include <QThread>

FileSearchRun::FileSearchRun(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FoundFile>();
    // Runs on the worker thread; the signals reach this object's thread queued, in order.
    m_searcher.setCallback([this](const CFileSearcher &searcher, SearchEvent event) {
        switch (event) {
        case SearchEvent::FileMatched: {
            const CFileSearcher::EntryFacts facts = searcher.entryFacts();
            Q_EMIT fileMatched(FoundFile{searcher.pathAt(searcher.count() - 1), facts.size, facts.modified},
                               searcher.count(), searcher.currentFolder());
            break;
        }
        case SearchEvent::FolderEntered:
            Q_EMIT folderEntered(searcher.currentFolder(), searcher.count());
            break;
        case SearchEvent::FileSkipped:
        case SearchEvent::TextProgress:
            break; // nothing for the window to show
        }
    });
}

FileSearchRun::~FileSearchRun()
{
    if (m_thread) {
        m_searcher.requestStop();
        m_thread->wait();
    }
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
        const int found = m_searcher.findFiles(criteria);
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
