// marqelo-ocr: reads the text of the archived pictures of an installation without windows.
// Queues every picture item that has no text yet, then works the queue shared with the
// other workstations until it is empty, showing a progress bar on a terminal. Stopping it at
// any moment loses nothing: Ctrl+C (SIGINT) or SIGTERM ends the reading of the current
// picture within a fraction of a second and gives it back to the queue, where any
// workstation reads it at once; killed otherwise, the next start on this computer, or any
// workstation once the claim's lease ends, reads it again.
//
// Usage: marqelo-ocr --home DIR   (DIR: the installation folder, holding COM/pathes.txt)
// Exit status: 0 queue worked through or stopped by SIGINT/SIGTERM, 1 bad arguments or paths,
// 2 database or model failure.

#include "InstallLayout.h"
#include "OcrEngine.h"
#include "OcrWorker.h"
#include "PathsRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>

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
    OcrEngine engine;
    OcrWorker worker(dataDir, serverDir);
    const bool ok = worker.run(engine, g_stop, [&](const OcrWorker::Progress &p) { printProgress(p, terminal); },
                               true, &error);
    if (terminal)
        std::printf("\n");
    if (!ok) {
        std::fprintf(stderr, "marqelo-ocr: %s\n", qPrintable(error));
        return 2;
    }
    return 0;
}
