/*
 * Runs an OcrWorker again and again on one thread, sleeping between runs until a timeout or a
 * wake. The owner's thread and the reading thread share two flags: the atomic m_stop, which is
 * also handed to the worker so that a run can end early, and m_woken, guarded by m_mutex. Results
 * leave the loop only as signals.
 */
#include "OcrBackground.h"

#include "Database.h"
#include "OcrQueue.h"
#include "OcrReader.h"
#include "OcrWorker.h"

#include <QThread>

OcrBackground::OcrBackground(QString dataDir, QString serverDir, ReaderFactory makeReader, QObject *parent)
    : QObject(parent), m_dataDir(std::move(dataDir)), m_serverDir(std::move(serverDir)),
      m_makeReader(std::move(makeReader))
{
}

OcrBackground::~OcrBackground()
{
    stop();
}

QString OcrBackground::statusText(int done, int total)
{
    // 3 of 40 gives a text; 40 of 40 or a total of 0 gives an empty one.
    if (total <= 0 || done >= total)
        return {};
    return QStringLiteral("قراءة الصور: %1 من %2").arg(done).arg(total);
}

QString OcrBackground::stoppedText(const QString &reason)
{
    return QStringLiteral("قراءة الصور متوقفة: %1").arg(reason);
}

void OcrBackground::start()
{
    // A loop that ended by itself still leaves m_thread set, so reading starts again only after
    // stop().
    if (m_thread)
        return;
    m_stop.store(false);
    m_thread.reset(QThread::create([this] { loop(); }));
    OcrQueue::setQueuedListener([this] { wake(); });
    m_thread->start(QThread::LowPriority);
}

void OcrBackground::stop()
{
    if (!m_thread)
        return;
    OcrQueue::setQueuedListener({});
    // Set before wake() takes the mutex: the loop either sees the flag in its check or is already
    // waiting and gets the signal.
    m_stop.store(true);
    wake();
    m_thread->wait();
    m_thread.reset();
}

void OcrBackground::wake()
{
    QMutexLocker locker(&m_mutex);
    // Remembers a wake that comes while the loop is working, when nobody waits on the condition.
    m_woken = true;
    m_wakeUp.wakeAll();
}

void OcrBackground::loop()
{
    {
        std::unique_ptr<OcrReader> engine;
        bool engineMissing = false;
        const auto reader = [&](QString *error) -> OcrReader * {
            if (!engine && !engineMissing) {
                engine = m_makeReader ? m_makeReader(error) : nullptr;
                engineMissing = !engine;
            }
            return engine.get();
        };
        OcrWorker worker(m_dataDir, m_serverDir);
        bool sweep = true; // pictures archived before the queue existed, once per start
        while (!m_stop.load()) {
            QString error;
            const bool ok = worker.run(
                reader, m_stop,
                [this](const OcrWorker::Progress &p) { Q_EMIT progressChanged(statusText(p.done, p.total)); },
                sweep, &error);
            if (m_stop.load())
                break;
            // What stopped the reading stays on the status bar until the next look.
            Q_EMIT progressChanged(!ok ? stoppedText(error) : worker.notice());
            if (!ok) {
                Q_EMIT failed(error);
                if (engineMissing || (engine && !engine->ready()))
                    break; // no model: nothing to retry
            }
            // Stays true until a run succeeds, so a failed first run sweeps again.
            sweep = sweep && !ok;
            QMutexLocker locker(&m_mutex);
            if (!m_woken && !m_stop.load())
                m_wakeUp.wait(&m_mutex, idleSeconds * 1000);
            m_woken = false;
        }
    }
    // After the inner block, so the worker and the engine are destroyed first.
    Database::closeThreadConnections();
}
