// Scanning speed and responsiveness: a 20-page feeder batch at 300 dpi in colour from SANE's
// simulated scanner, every page opened as an image document, beside scanimage --batch with
// the same device options in the same run; and the longest time the interface thread went
// without running its event loop meanwhile. The simulated feeder holds ten sheets, so both
// sides take two feeder loads of ten.
//
//   marqelo-scanner-bench [--loads N]

#include "CommandTable.h"
#include "Profile.h"
#include "ScannerCommands.h"
#include "ViewerCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QTemporaryDir config;
    QFile dll(config.filePath(QStringLiteral("dll.conf")));
    if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") < 0)
        return 1;
    dll.close();
    qputenv("SANE_CONFIG_DIR", config.path().toLocal8Bit());

    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    int loads = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--loads"))
            loads = qMax(1, args[i + 1].toInt());
    const int dpi = 300;

    // scanimage first, so both sides find the device and the disk cache alike.
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    int scanimagePages = 0;
    for (int load = 0; load < loads; ++load) {
        QProcess scanimage;
        scanimage.setWorkingDirectory(out.path());
        scanimage.start(QStringLiteral("scanimage"),
                        {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--source"),
                         QStringLiteral("Automatic Document Feeder"), QStringLiteral("--mode"), QStringLiteral("Color"),
                         QStringLiteral("--resolution"), QString::number(dpi),
                         QStringLiteral("--batch=l") + QString::number(load) + QStringLiteral("-p%02d.pnm"), QStringLiteral("--format=pnm")});
        if (!scanimage.waitForFinished(600000) || scanimage.exitCode() != 0) {
            std::fprintf(stderr, "scanimage failed: %s\n", scanimage.readAllStandardError().constData());
            return 1;
        }
    }
    const qint64 scanimageMs = clock.elapsed();
    scanimagePages = QDir(out.path()).entryList({QStringLiteral("*.pnm")}, QDir::Files).size();

    // The same clock on an idle event loop for a second: what the machine's load alone costs.
    qint64 idleStall = 0;
    {
        QElapsedTimer since;
        QTimer idleTick;
        idleTick.setInterval(0);
        QObject::connect(&idleTick, &QTimer::timeout, [&] { idleStall = qMax(idleStall, since.restart()); });
        since.start();
        idleTick.start();
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        app.exec();
    }

    // The link alone: pages read into pictures on the worker thread, none opened.
    qint64 linkOnlyMs = 0;
    int linkOnlyPages = 0;
    {
        CScannerLink link(SaneCalls::load());
        link.start();
        link.setChoice({QStringLiteral("test:0"), QStringLiteral("Color"), dpi});
        QObject::connect(&link, &CScannerLink::pageAcquired, &app, [&](const QImage &) { ++linkOnlyPages; });
        int done = 0;
        QObject::connect(&link, &CScannerLink::batchFinished, &app, [&] {
            if (++done < loads)
                link.acquire();
            else
                app.quit();
        });
        clock.restart();
        if (link.acquire())
            app.exec();
        linkOnlyMs = clock.elapsed();
    }

    QMainWindow frame;
    auto *mdi = new QMdiArea(&frame);
    mdi->setViewMode(QMdiArea::TabbedView);
    frame.setCentralWidget(mdi);
    frame.resize(1000, 700);
    CommandTable commands;
    TextToolSettings textTool;
    int jpegQuality = 80;
    ViewerCommands::Services vs;
    vs.frame = &frame;
    vs.mdiArea = mdi;
    vs.commands = &commands;
    vs.showPane = [](int, const QString &) {};
    vs.showMessage = [](const QString &) {};
    vs.action = [](int) { return nullptr; };
    vs.refresh = [] {};
    vs.canPrint = [] { return true; };
    vs.handOver = [](const QString &, const QString &, qint64) { return true; };
    vs.textTool = &textTool;
    vs.jpegQuality = &jpegQuality;
    auto *viewer = new ViewerCommands(vs, &frame);
    viewer->registerCommands();
    Profile profile(QDir(out.path()).filePath(QStringLiteral("bench.ini")));
    profile.writeScanner({QStringLiteral("test:0"), QStringLiteral("Color"), dpi});
    ScannerCommands::Services ss;
    ss.frame = &frame;
    ss.commands = &commands;
    ss.viewer = viewer;
    ss.profile = &profile;
    auto *scanner = new ScannerCommands(SaneCalls::load(), ss, &frame);
    scanner->registerCommands();
    scanner->inform = [](const QString &message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
    frame.show();

    qint64 longestStall = 0;
    int stallsOver50 = 0;
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 stall = sinceTick.restart();
        longestStall = qMax(longestStall, stall);
        stallsOver50 += stall > 50;
    });
    int loadsDone = 0;
    QObject::connect(scanner, &ScannerCommands::acquisitionDone, &app, [&] {
        if (++loadsDone < loads)
            QTimer::singleShot(0, &app, [&] { commands.invoke(ScannerCommands::Acquire); });
        else
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    QTimer::singleShot(0, &app, [&] {
        clock.restart();
        sinceTick.start();
        tick.start();
        if (!commands.invoke(ScannerCommands::Acquire) || !scanner->link()->isAvailable()) {
            std::fprintf(stderr, "the scanner could not be started\n");
            app.exit(1);
        }
    });
    if (app.exec() != 0)
        return 1;
    const qint64 linkMs = clock.elapsed();
    const int linkPages = mdi->subWindowList().size();
    const double linkRate = linkPages * 60000.0 / qMax<qint64>(1, linkMs);
    const double scanimageRate = scanimagePages * 60000.0 / qMax<qint64>(1, scanimageMs);
    std::printf("pages: %d (marqelo, opened as documents), %d (scanimage) at %d dpi colour\n", linkPages,
                scanimagePages, dpi);
    std::printf("marqelo: %lld ms, %.1f pages/min\nscanimage --batch: %lld ms, %.1f pages/min\nratio: %.2f\n",
                static_cast<long long>(linkMs), linkRate, static_cast<long long>(scanimageMs), scanimageRate,
                linkRate / scanimageRate);
    std::printf("link alone (pages into pictures, none opened): %d pages, %lld ms, %.1f pages/min, ratio %.2f\n",
                linkOnlyPages, static_cast<long long>(linkOnlyMs), linkOnlyPages * 60000.0 / qMax<qint64>(1, linkOnlyMs),
                (linkOnlyPages * 60000.0 / qMax<qint64>(1, linkOnlyMs)) / scanimageRate);
    std::printf("longest interface-thread stall: %lld ms (%d stalls over 50 ms); idle event loop alone: %lld ms\n",
                static_cast<long long>(longestStall), stallsOver50, static_cast<long long>(idleStall));
    return 0;
}
