#include "BasketThumbnailer.h"

#include "BasketAnnotation.h"
#include "ContainedFile.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

BasketThumbnailer::BasketThumbnailer(QObject *parent, int threads, ThumbnailStore *store)
    : QObject(parent)
    , m_store(store ? store : &ThumbnailStore::shared())
{
    qRegisterMetaType<BasketThumbnail>();
    for (int i = 0; i < qMax(1, threads); ++i) {
        m_threads.push_back(std::unique_ptr<QThread>(QThread::create([this] { run(); })));
        m_threads.back()->start(QThread::LowPriority);
    }
}

BasketThumbnailer::~BasketThumbnailer()
{
    stop(-1);
}

void BasketThumbnailer::request(qsizetype position, const QString &path)
{
    QMutexLocker lock(&m_mutex);
    if (m_quit)
        return;
    m_queue.append({position, path});
    m_wake.wakeOne();
}

void BasketThumbnailer::clear()
{
    QMutexLocker lock(&m_mutex);
    m_queue.clear();
}

void BasketThumbnailer::keepOnly(const QSet<qsizetype> &wanted)
{
    QMutexLocker lock(&m_mutex);
    m_queue.removeIf([&wanted](const Job &job) { return !wanted.contains(job.position); });
}

int BasketThumbnailer::pending() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size()) + m_busy;
}

bool BasketThumbnailer::stop(int timeoutMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_quit = true;
        m_queue.clear();
        m_wake.wakeAll();
    }
    // One deadline covers the whole loop: with two workers and 2000 ms the wait is at most about
    // 2000, not 4000.
    const QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                  : QDeadlineTimer(timeoutMs);
    bool ended = true;
    // wait() stands left of && so that each thread is still waited for after an earlier one timed
    // out.
    for (const auto &thread : m_threads)
        ended = thread->wait(deadline) && ended;
    return ended;
}

void BasketThumbnailer::run()
{
    for (;;) {
        Job job;
        {
            QMutexLocker lock(&m_mutex);
            while (m_queue.isEmpty() && !m_quit)
                m_wake.wait(&m_mutex);
            if (m_quit)
                return;
            job = m_queue.takeFirst();
            ++m_busy;
        }
        BasketThumbnail result;
        result.position = job.position;
        result.path = job.path;
        // Before reading: a file changed while it is read gets another stamp at the next look,
        // so what was made from it is never taken for the newer version.
        result.stamp = BasketFileStamp::of(job.path);
        // The decoders open the file by its name: it is checked once more right before, as the
        // record's file may have been exchanged for a link or a pipe since it was resolved.
        const bool usable = ContainedFile::recheck(job.path).isEmpty();
        const ThumbnailStore::Version version{result.stamp.size, result.stamp.modifiedNs};
        const QImage kept = usable && result.stamp.size >= 0
                                ? m_store->find(job.path, version, ThumbnailMaker::ThumbnailSize)
                                : QImage();
        if (!kept.isNull()) {
            result.decoded = true;
            result.thumbnail = kept;
        } else {
            const ThumbnailMaker::Decoded decoded =
                usable ? ThumbnailMaker::decode(job.path, ThumbnailMaker::ThumbnailSize) : ThumbnailMaker::Decoded{};
            result.decoded = decoded.originalSize.isValid() && !decoded.image.isNull();
            result.thumbnail = ThumbnailMaker::compose(decoded.image, ThumbnailMaker::ThumbnailSize);
            // Kept only for the version it was made from: a picture the capture program is
            // still writing is decoded again once it is whole.
            if (result.decoded && result.stamp.size >= 0 && BasketFileStamp::of(job.path) == result.stamp)
                m_store->store(job.path, version, ThumbnailMaker::ThumbnailSize, result.thumbnail);
        }
        result.annotation = usable ? BasketAnnotation::read(job.path) : QString();
        {
            QMutexLocker lock(&m_mutex);
            if (m_quit) {
                --m_busy;
                return;
            }
        }
        emit ready(result);
        // Counted as pending until the result is on its way: once pending() says 0, every
        // result has reached the owner's event queue.
        QMutexLocker lock(&m_mutex);
        --m_busy;
    }
}
