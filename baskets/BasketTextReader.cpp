/*
 * Runs one worker thread that serves two queues of file reads and emits the results. The owner's
 * calls append or drop jobs under the mutex and wake the worker, which takes one job, reads with
 * the mutex released and then emits. The quit flag, once set, stays set: it ends the worker and
 * turns further jobs away.
 */
#include "BasketTextReader.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

BasketTextReader::BasketTextReader(const BasketReader &reader, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
    , m_checkReader(reader)
{
    m_checkReader.setRetry(1, 0);
    qRegisterMetaType<BasketText>();
    // Started last, since run() uses the readers, the queues and the mutex at once.
    m_thread.reset(QThread::create([this] { run(); }));
    m_thread->start(QThread::LowPriority);
}

BasketTextReader::~BasketTextReader()
{
    stop(-1);
}

void BasketTextReader::request(const BasketEntry &entry, quint64 ticket)
{
    QMutexLocker lock(&m_mutex);
    if (m_quit)
        return;
    m_requests.append({entry, ticket, {}});
    m_wake.wakeOne();
}

void BasketTextReader::check(const BasketEntry &entry, quint64 ticket, const BasketFileStamp &known)
{
    QMutexLocker lock(&m_mutex);
    if (m_quit)
        return;
    m_checks.append({entry, ticket, known});
    m_wake.wakeOne();
}

void BasketTextReader::clear()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_checks.clear();
}

int BasketTextReader::pending() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size() + m_checks.size()) + m_busy;
}

bool BasketTextReader::stop(int timeoutMs)
{
    {
        QMutexLocker lock(&m_mutex);
        m_quit = true;
        m_requests.clear();
        m_checks.clear();
        m_wake.wakeAll();
    }
    // Waited for with the mutex released: the worker needs it to see m_quit and leave.
    return m_thread->wait(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs));
}

void BasketTextReader::run()
{
    for (;;) {
        Job job;
        bool isCheck = false;
        {
            QMutexLocker lock(&m_mutex);
            while (m_requests.isEmpty() && m_checks.isEmpty() && !m_quit)
                m_wake.wait(&m_mutex);
            if (m_quit)
                return;
            isCheck = m_requests.isEmpty();
            job = isCheck ? m_checks.takeFirst() : m_requests.takeFirst();
            // Raised under the same lock that took the job, so pending() cannot miss a job that
            // has left its queue but is not yet read.
            ++m_busy;
        }
        BasketText result;
        result.position = job.entry.position;
        result.ticket = job.ticket;
        // Before reading: a file that grows while it is read has another stamp at the next
        // check, which reads it again.
        result.stamp = BasketFileStamp::of(job.entry.path);
        result.unchanged = job.known.isValid() && result.stamp == job.known;
        if (!result.unchanged)
            result.text = (isCheck ? m_checkReader : m_reader).textOf(job.entry, &result.error);
        {
            QMutexLocker lock(&m_mutex);
            if (m_quit) {
                --m_busy;
                return;
            }
        }
        // Emitted without the mutex, which is not recursive: a directly connected slot that called
        // request() or pending() would otherwise block for good.
        emit ready(result);
        // Counted as pending until the result is on its way: once pending() says 0, every
        // result has reached the owner's event queue.
        QMutexLocker lock(&m_mutex);
        --m_busy;
    }
}
