/*
 * Works through the queue of pictures until none can be claimed, a stop is asked for or something
 * fails. Each claimed row is read and finished, put back to wait, or released, depending on
 * whether its stored copy and the reader can be reached. The overload taking an engine checks it
 * first and hands it to the other as a source, so both share one loop. A separate calculation
 * suggests how many workers a computer can carry.
 */
#include "OcrWorker.h"

#include "Database.h"
#include "OcrReader.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <unistd.h>

OcrWorker::OcrWorker(QString dataDir, QString serverDir)
    : m_dataDir(std::move(dataDir)), m_serverDir(std::move(serverDir))
{
}

bool OcrWorker::run(OcrReader &engine, const std::atomic<bool> &stop, const ProgressFn &progress, bool sweep,
                    QString *error)
{
    // Reset here too, since a return for an engine that is not ready never gets to the other
    // overload.
    m_handled = 0;
    m_notice.clear();
    if (!engine.ready()) {
        if (error)
            *error = engine.initError();
        return false;
    }
    return run([&engine](QString *) { return &engine; }, stop, progress, sweep, error);
}

bool OcrWorker::run(const ReaderSource &reader, const std::atomic<bool> &stop, const ProgressFn &progress,
                    bool sweep, QString *error)
{
    m_handled = 0;
    m_notice.clear();
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    OcrQueue queue(db, m_serverDir);
    if (sweep && (queue.enqueueMissing(error) < 0 || queue.requeueFound(error) < 0))
        return false;

    // Counted from this run's start: what was read before is not this run's work.
    const int doneBefore = queue.counts().done;
    const auto report = [&] {
        if (!progress)
            return;
        // With 40 of 100 rows done at the start and 43 now, this reports 3 of 60. The sweep has to
        // come before that first count, because requeued rows lower the done figure.
        const OcrQueue::Counts counts = queue.counts();
        progress({counts.done - doneBefore, counts.total - doneBefore, counts.elsewhere});
    };
    report();
    while (!stop.load()) {
        QString claimError;
        // An empty result means either no row to claim or a failure; only the error text tells
        // them apart.
        const std::optional<OcrQueue::Job> job = queue.claim(&claimError);
        if (!job) {
            if (!claimError.isEmpty()) {
                if (error)
                    *error = claimError;
                return false;
            }
            break;
        }
        bool stored = false;
        if (job->path.isEmpty()) {
            OcrResult refused;
            refused.reason = QStringLiteral("اسم الملف المخزن غير صالح");
            stored = queue.finish(*job, refused, error);
        } else if (!QFileInfo::exists(job->path)) {
            // Not there: the file server or the volume may be out of reach (a share not
            // mounted, a volume disk taken out), which says nothing about the copy; or the
            // copy program has not copied it yet, which is a try.
            const QString volume = QFileInfo(job->path).absolutePath();
            if (!QFileInfo(m_serverDir).isDir() || !QFileInfo(volume).isDir()) {
                // An existing but empty server folder also counts as out of reach, as a mount
                // point without its share looks like that.
                const bool server = !QFileInfo(m_serverDir).isDir() || QDir(m_serverDir).isEmpty();
                const QString reason = server ? QStringLiteral("تعذر الوصول إلى خادم الملفات")
                                              : QStringLiteral("مجلد الحفظ %1 غير موجود").arg(QFileInfo(volume).fileName());
                if (!queue.putBackUnreachable(*job, reason, error))
                    return false;
                m_notice = QStringLiteral("قراءة الصور: %1، تعاد المحاولة لاحقا").arg(reason);
                if (server)
                    break; // every other picture is out of reach too
                continue;
            }
            stored = queue.putBack(*job, QStringLiteral("الملف غير موجود"), error);
        } else {
            QString readerError;
            // Asked for only once a copy is known to exist, so a run without one never needs the
            // engine.
            OcrReader *engine = reader(&readerError);
            if (!engine || !engine->ready()) {
                if (error)
                    *error = engine ? engine->initError() : readerError;
                // Called without the error pointer, so that the engine's message is kept.
                queue.release(*job);
                return false;
            }
            const OcrResult result = engine->read(job->path, &stop);
            if (result.stopped) {
                // Read again by the next start or by another workstation, at once.
                return queue.release(*job, error);
            }
            stored = queue.finish(*job, result, error);
            ++m_handled;
        }
        if (!stored)
            return false;
        report();
    }
    // Also reached after a stop or an unreachable server, so true does not mean the queue is
    // empty.
    return true;
}

int OcrWorker::defaultWorkers(int cores, qint64 memoryBytes)
{
    // Half the memory is shared out: room for 10 workers in all gives 5, even on 8 cores. Zero
    // means unknown, and the cores alone decide.
    const qint64 byMemory = memoryBytes > 0 ? memoryBytes / 2 / workerMemory : cores;
    return int(std::clamp<qint64>(std::min<qint64>(cores, byMemory), 1, 64));
}

int OcrWorker::defaultWorkers()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    return defaultWorkers(QThread::idealThreadCount(), pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0);
}
