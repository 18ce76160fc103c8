#include "OcrWorker.h"

#include "Database.h"
#include "OcrReader.h"

#include <QFileInfo>

OcrWorker::OcrWorker(QString dataDir, QString serverDir)
    : m_dataDir(std::move(dataDir)), m_serverDir(std::move(serverDir))
{
}

bool OcrWorker::run(OcrReader &engine, const std::atomic<bool> &stop, const ProgressFn &progress, bool sweep,
                    QString *error)
{
    m_handled = 0;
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
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    OcrQueue queue(db, m_serverDir);
    if (sweep && queue.enqueueMissing(error) < 0)
        return false;

    // Counted from this run's start: what was read before is not this run's work.
    const int doneBefore = queue.counts().done;
    const auto report = [&] {
        if (!progress)
            return;
        const OcrQueue::Counts counts = queue.counts();
        progress({counts.done - doneBefore, counts.total - doneBefore});
    };
    report();
    while (!stop.load()) {
        QString claimError;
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
            // The copy program may not have copied it yet.
            stored = queue.putBack(*job, QStringLiteral("الملف غير موجود"), error);
        } else {
            QString readerError;
            OcrReader *engine = reader(&readerError);
            if (!engine || !engine->ready()) {
                if (error)
                    *error = engine ? engine->initError() : readerError;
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
    return true;
}
