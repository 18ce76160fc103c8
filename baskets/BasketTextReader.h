#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <memory>
#include <optional>

#include "BasketFileStamp.h"
#include "BasketReader.h"

class QThread;

// One reading of a text basket's file.
struct BasketText
{
    qsizetype position = -1;     // of the record in the index file
    quint64 ticket = 0;          // as requested: tells the owner which request this answers
    BasketFileStamp stamp;       // the file's version, taken before it was read
    bool unchanged = false;      // a check found the version it was given: nothing was read
    std::optional<QString> text; // nullopt: not read (unchanged, or error says why)
    QString error;
};

// Reads the files of a text basket on a background thread, so that a basket whose files are
// missing, slow or held by the capture program never stops the window: the reader's retries
// and their pauses happen here. Requests to read (a record seen for the first time, tried as
// often as the reader tries) are served before checks (a text read earlier whose file may
// have changed since, or a read tried again: one attempt, the caller's next check being the
// next try), each kind in the order made.
//
// Threads: request(), check(), clear(), stop() and the destructor belong to the owner's
// thread; ready is emitted from the worker thread (connect with the default, queued,
// connection).
class BasketTextReader final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BasketTextReader)

public:
    // reader: how to read the texts (its retries included), copied for the worker.
    explicit BasketTextReader(const BasketReader &reader, QObject *parent = nullptr);
    ~BasketTextReader() override; // stop(), waiting as long as it takes

    // Reads the entry's text.
    void request(const BasketEntry &entry, quint64 ticket);
    // Reads the entry's text again unless its file still has the version known (an invalid
    // known stamp always reads).
    void check(const BasketEntry &entry, quint64 ticket, const BasketFileStamp &known);
    // Drops the requests and checks not yet started.
    void clear();
    // Drops the waiting work and waits up to timeoutMs for the running read; true when the
    // worker has ended. Requests made afterwards are not served.
    bool stop(int timeoutMs);

    // Requests and checks waiting or being served.
    int pending() const;

Q_SIGNALS:
    void ready(const BasketText &text);

private:
    struct Job
    {
        BasketEntry entry;
        quint64 ticket = 0;
        BasketFileStamp known;
    };
    void run();

    const BasketReader m_reader;
    BasketReader m_checkReader; // m_reader with a single attempt
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    QList<Job> m_requests;
    QList<Job> m_checks;
    int m_busy = 0;
    bool m_quit = false;
    std::unique_ptr<QThread> m_thread;
};
