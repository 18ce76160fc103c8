// marqelo-ocr: reads the text of the archived pictures of an installation without windows.
// Queues every picture item that has no text yet, then works the queue shared with the
// other workstations until it is empty, showing a progress bar on a terminal. Stopping it at
// any moment loses nothing: Ctrl+C (SIGINT) or SIGTERM ends the reading of the current
// picture within a fraction of a second and gives it back to the queue, where any
// workstation reads it at once; killed otherwise, the next start on this computer, or any
// workstation once the claim's lease ends, reads it again.
//
// Pictures are read by several workers at once, one per core (but no more than half the
// memory holds, OcrWorker::defaultWorkers) unless --workers says otherwise; each has its own
// engine and connection and claims its own pictures from the queue. --sweep also queues
// again the pictures given up because their stored copy was missing, where it is there now.
// At the end it says what it could not do: pictures that wait for a file server or volume
// out of reach, and pictures being read on another workstation.
//
// Usage: marqelo-ocr --home DIR [--workers N] [--sweep]   (DIR: the installation folder, holding COM/pathes.txt)
// Exit status: 0 queue worked through or stopped by SIGINT/SIGTERM, 1 bad arguments or paths,
// 2 database or model failure.

#include "Database.h"
#include "InstallLayout.h"
#include "OcrEngine.h"
#include "OcrQueue.h"
#include "OcrWorker.h"
#include "PathsRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

void requestStop(int)
{
    g_stop.store(true);
}

void printProgress(const OcrWorker::Progress &progress, bool terminal)
{
    const QString counts = QStringLiteral("قراءة الصور: %1 من %2").arg(progress.done).arg(progress.total);
    if (!terminal) {
        std::printf("%s\n", qPrintable(counts));
        std::fflush(stdout);
        return;
    }
    constexpr int width = 30;
    const int filled = progress.total > 0 ? width * progress.done / progress.total : width;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('-'));
    std::printf("\r[%s] %s ", qPrintable(bar), qPrintable(counts));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("قراءة نص الصور المؤرشفة"));
    parser.addHelpOption();
    const QCommandLineOption homeOption(QStringLiteral("home"), QStringLiteral("مجلد التثبيت"), QStringLiteral("DIR"));
    parser.addOption(homeOption);
    const QCommandLineOption workersOption(QStringLiteral("workers"), QStringLiteral("عدد الصور المقروءة معا"),
                                           QStringLiteral("N"), QString::number(OcrWorker::defaultWorkers()));
    parser.addOption(workersOption);
    const QCommandLineOption sweepOption(QStringLiteral("sweep"),
                                         QStringLiteral("إعادة الصور التي لم توجد ملفاتها إلى القائمة إن وجدت الآن"));
    parser.addOption(sweepOption);
    parser.process(app);
    if (!parser.isSet(homeOption)) {
        std::fprintf(stderr, "marqelo-ocr: --home DIR is required\n");
        return 1;
    }
    const QString home = QDir(parser.value(homeOption)).absolutePath();
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home), &error);
    if (!paths.isConfigured()) {
        std::fprintf(stderr, "marqelo-ocr: %s\n", qPrintable(error.isEmpty() ? QStringLiteral("ملف المسارات غير مهيأ") : error));
        return 1;
    }
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const QString serverDir = paths.field(PathsRecord::ServerDir);

    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    const bool terminal = ::isatty(STDOUT_FILENO);
    const int workers = qBound(1, parser.value(workersOption).toInt(), 64);

    // Pictures without a row are queued once, before the workers start, so that none of them
    // finds the queue empty while it is being filled.
    {
        const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, &error);
        if (!db.isValid() || OcrQueue(db, serverDir).enqueueMissing(&error) < 0
            || (parser.isSet(sweepOption) && OcrQueue(db, serverDir).requeueFound(&error) < 0)) {
            std::fprintf(stderr, "marqelo-ocr: %s\n", qPrintable(error));
            return 2;
        }
    }

    // The workers report after every picture; a report older than one already shown is dropped.
    std::mutex printing;
    int shown = -1;
    const auto report = [&](const OcrWorker::Progress &p) {
        const std::lock_guard<std::mutex> lock(printing);
        if (p.done < shown)
            return;
        shown = p.done;
        printProgress(p, terminal);
    };
    std::vector<QString> errors(static_cast<size_t>(workers));
    std::vector<QString> notices(static_cast<size_t>(workers));
    int elsewhere = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < workers; ++i) {
        threads.emplace_back([&, i] {
            OcrEngine engine;
            OcrWorker worker(dataDir, serverDir);
            if (!worker.run(engine, g_stop, report, false, &errors[size_t(i)]) && errors[size_t(i)].isEmpty())
                errors[size_t(i)] = QStringLiteral("تعذرت قراءة الصور");
            notices[size_t(i)] = worker.notice();
            Database::closeThreadConnections();
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    if (terminal)
        std::printf("\n");
    {
        const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        elsewhere = OcrQueue(db, serverDir).counts().elsewhere;
    }
    QStringList said;
    for (const QString &notice : notices) {
        if (!notice.isEmpty() && !said.contains(notice)) {
            std::printf("%s\n", qPrintable(notice));
            said.append(notice);
        }
    }
    if (elsewhere > 0 && !g_stop.load())
        std::printf("%s\n", qPrintable(QStringLiteral("صور تقرأ الآن على جهاز آخر: %1").arg(elsewhere)));
    std::fflush(stdout);
    for (const QString &failure : errors) {
        if (!failure.isEmpty()) {
            std::fprintf(stderr, "marqelo-ocr: %s\n", qPrintable(failure));
            return 2;
        }
    }
    return 0;
}
