#pragma once

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QWaitCondition>

#include "BasketFileStamp.h"

#include <atomic>
#include <memory>
#include <vector>

class QThread;
class ThumbnailStore;

// What the basket view shows of one picture file: its thumbnail and its basket annotation.
struct BasketThumbnail
{
    qsizetype position = -1; // of the record in the index file
    QString path;
    BasketFileStamp stamp;   // the file's version, taken before it was read
    QImage thumbnail;        // ThumbnailMaker::ThumbnailSize, the empty frame when not decoded
    QString annotation;
    bool decoded = false;    // false: no decoder could read the file (yet)
};

// Makes the thumbnails (and reads the annotations) of a basket's files on background threads,
// so that the basket window stays usable while a page of large scans is decoded. Requests are
// served in the order they were made; clear() drops those not yet started, stop() also asks
// the running ones to end and waits for them.
//
// Threads: request(), clear(), stop() and the destructor belong to the owner's thread; ready
// is emitted from a worker thread (connect with the default, queued, connection).
class BasketThumbnailer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketThumbnailer)

public:
    // Thumbnails are kept in store (ThumbnailStore::shared() when none is given), so that a
    // file version is decoded once, also across windows and runs.
    explicit BasketThumbnailer(QObject *parent = nullptr, int threads = 2, ThumbnailStore *store = nullptr);
    ~BasketThumbnailer() override; // stop(), waiting as long as it takes

    // path as the basket's reader resolved it (canonical, inside the basket): anything else
    // at that path when its turn comes (a link, a pipe, nothing) is not decoded.
    void request(qsizetype position, const QString &path);
    void clear();
    // Drops the waiting requests for positions not in wanted (rows that left the page).
    void keepOnly(const QSet<qsizetype> &wanted);
    // Drops the waiting requests and waits up to timeoutMs for the running ones; true when
    // every worker has ended. Requests made afterwards are not served.
    bool stop(int timeoutMs);

    // Requests waiting or being served.
    int pending() const;

Q_SIGNALS:
    void ready(const BasketThumbnail &thumbnail);

private:
    struct Job
    {
        qsizetype position;
        QString path;
    };
    void run();

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Job> m_queue;
    int m_busy = 0;
    bool m_quit = false;
    ThumbnailStore *m_store;
    std::vector<std::unique_ptr<QThread>> m_threads;
};
