// Scanning speed and responsiveness: a 20-page feeder batch at 300 dpi in colour from SANE's
// simulated scanner, every page opened as an image document, beside scanimage --batch with
// the same device options; and the longest time the interface thread went without running its
// event loop meanwhile. The simulated feeder holds ten sheets, so both sides take two feeder
// loads of ten. A batch lasts a tenth of a second, so one batch is mostly noise: the two sides
// run in turn for several rounds and the medians are compared.
//
//   marqelo-scanner-bench [--loads N] [--rounds N]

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

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The probe of the interface thread: a timer this often, the stall being the longest gap
// between two of its ticks. A zero timer would keep one of the two cores busy and slow the
// scan it measures.
constexpr int ProbeInterval = 5;
constexpr int Dpi = 300;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double pagesPerMinute(int pages, qint64 ms)
{
    return pages * 60000.0 / double(qMax<qint64>(1, ms));
}

// scanimage --batch, the feeder loaded `loads` times; pages per minute, 0 on failure.
double scanimageRate(int loads)
{
    QTemporaryDir out;
    QElapsedTimer clock;
    clock.start();
    for (int load = 0; load < loads; ++load) {
        QProcess scanimage;
        scanimage.setWorkingDirectory(out.path());
        scanimage.start(QStringLiteral("scanimage"),
                        {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--source"),
                         QStringLiteral("Automatic Document Feeder"), QStringLiteral("--mode"), QStringLiteral("Color"),
                         QStringLiteral("--resolution"), QString::number(Dpi),
                         QStringLiteral("--batch=l") + QString::number(load) + QStringLiteral("-p%02d.pnm"), QStringLiteral("--format=pnm")});
        if (!scanimage.waitForFinished(600000) || scanimage.exitCode() != 0) {
            std::fprintf(stderr, "scanimage failed: %s\n", scanimage.readAllStandardError().constData());
            return 0;
        }
    }
    const qint64 ms = clock.elapsed();
    return pagesPerMinute(int(QDir(out.path()).entryList({QStringLiteral("*.pnm")}, QDir::Files).size()), ms);
}

// The link alone: pages read into pictures on the worker thread, none opened.
double linkRate(QApplication &app, int loads)
{
    CScannerLink link(SaneCalls::load());
    link.start();
    link.setChoice({QStringLiteral("test:0"), QStringLiteral("Color"), Dpi});
    int pages = 0;
    QObject::connect(&link, &CScannerLink::pageAcquired, &app, [&](const QImage &) { ++pages; });
    int done = 0;
    QObject::connect(&link, &CScannerLink::batchFinished, &app, [&] {
        if (++done < loads)
            link.acquire();
        else
            app.quit();
    });
    QElapsedTimer clock;
    clock.start();
    if (link.acquire())
        app.exec();
    return pagesPerMinute(pages, clock.elapsed());
}

// The frame's image viewer and scanner commands, as the program wires them.
struct Frame
{
    QMainWindow window;
    QMdiArea *mdi = nullptr;
    CommandTable commands;
    TextToolSettings textTool;
    int jpegQuality = 80;
    ScannerCommands *scanner = nullptr;

    explicit Frame(Profile &profile)
    {
        mdi = new QMdiArea(&window);
        mdi->setViewMode(QMdiArea::TabbedView);
        window.setCentralWidget(mdi);
        window.resize(1000, 700);
        ViewerCommands::Services vs;
        vs.frame = &window;
        vs.mdiArea = mdi;
        vs.commands = &commands;
        vs.showPane = [](int, const QString &) {};
        vs.showMessage = [](const QString &) {};
        vs.action = [](int) { return nullptr; };
        // As the frame does: every command's state is evaluated again.
        vs.refresh = [this] {
            for (const int id : commands.ids())
                commands.isEnabled(id);
        };
        vs.canPrint = [] { return true; };
        vs.handOver = [](const QString &, const QString &, qint64) { return QString(); };
        vs.textTool = &textTool;
        vs.jpegQuality = &jpegQuality;
        auto *viewer = new ViewerCommands(vs, &window);
        viewer->registerCommands();
        profile.writeScanner({QStringLiteral("test:0"), QStringLiteral("Color"), Dpi});
        ScannerCommands::Services ss;
        ss.frame = &window;
        ss.commands = &commands;
        ss.viewer = viewer;
        ss.profile = &profile;
        ss.refresh = vs.refresh;
        scanner = new ScannerCommands(SaneCalls::load(), ss, &window);
        scanner->registerCommands();
        scanner->inform = [](const QString &message) { std::fprintf(stderr, "%s\n", qPrintable(message)); };
        window.show();
    }
};

struct Acquisition
{
    double rate = 0;      // pages per minute, every page open as a document
    int pages = 0;
    qint64 longestStall = 0;
};

Acquisition acquire(QApplication &app, Frame &frame, int loads)
{
    Acquisition result;
    const int before = int(frame.mdi->subWindowList().size());
    QElapsedTimer sinceTick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(ProbeInterval);
    QObject::connect(&tick, &QTimer::timeout, [&] { result.longestStall = qMax(result.longestStall, sinceTick.restart()); });
    int loadsDone = 0;
    const QMetaObject::Connection done = QObject::connect(frame.scanner, &ScannerCommands::acquisitionDone, &app, [&] {
        if (++loadsDone < loads)
            QTimer::singleShot(0, &app, [&] { frame.commands.invoke(ScannerCommands::Acquire); });
        else
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    QElapsedTimer clock;
    QTimer::singleShot(0, &app, [&] {
        clock.start();
        sinceTick.start();
        tick.start();
        if (!frame.commands.invoke(ScannerCommands::Acquire) || !frame.scanner->link()->isAvailable()) {
            std::fprintf(stderr, "the scanner could not be started\n");
            app.exit(1);
        }
    });
    const int status = app.exec();
    const qint64 ms = clock.elapsed();
    QObject::disconnect(done);
    if (status != 0)
        return {};
    result.pages = int(frame.mdi->subWindowList().size()) - before;
    result.rate = pagesPerMinute(result.pages, ms);
    return result;
}

} // namespace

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
    int rounds = 7;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--loads"))
            loads = qMax(1, args[i + 1].toInt());
        else if (args[i] == QStringLiteral("--rounds"))
            rounds = qMax(1, args[i + 1].toInt());
    }

    // The same probe on an idle event loop for a second: what the machine alone costs.
    qint64 idleStall = 0;
    {
        QElapsedTimer since;
        QTimer idleTick;
        idleTick.setTimerType(Qt::PreciseTimer);
        idleTick.setInterval(ProbeInterval);
        QObject::connect(&idleTick, &QTimer::timeout, [&] { idleStall = qMax(idleStall, since.restart()); });
        since.start();
        idleTick.start();
        QTimer::singleShot(1000, &app, &QCoreApplication::quit);
        app.exec();
    }

    QTemporaryDir home;
    const QString profilePath = QDir(home.path()).filePath(QStringLiteral("bench.ini"));
    Profile profile(profilePath);

    std::vector<double> scanimageRates, linkRates, marqeloRates, ratios;
    qint64 longestStall = 0;
    int pages = 0;
    for (int round = 0; round < rounds; ++round) {
        // Each round runs scanimage first, so both sides find the device and the disk cache alike.
        const double reference = scanimageRate(loads);
        if (reference <= 0)
            return 1;
        Acquisition run;
        {
            // One SANE session at a time: the link alone below starts its own.
            Frame frame(profile);
            run = acquire(app, frame, loads);
        }
        if (run.pages == 0)
            return 1;
        linkRates.push_back(linkRate(app, loads));
        scanimageRates.push_back(reference);
        marqeloRates.push_back(run.rate);
        ratios.push_back(run.rate / reference);
        longestStall = qMax(longestStall, run.longestStall);
        pages = run.pages;
        std::printf("round %d: marqelo %.0f pages/min, scanimage %.0f, ratio %.2f, link alone %.0f, longest stall %lld ms\n",
                    round + 1, run.rate, reference, run.rate / reference, linkRates.back(),
                    static_cast<long long>(run.longestStall));
    }
    std::printf("pages per batch: %d at %d dpi colour, %d rounds\n", pages, Dpi, rounds);
    std::printf("median pages/min: marqelo (opened as documents) %.0f, scanimage --batch %.0f, link alone %.0f\n",
                median(marqeloRates), median(scanimageRates), median(linkRates));
    std::printf("median ratio marqelo / scanimage: %.2f (min %.2f, max %.2f)\n", median(ratios),
                *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()));
    std::printf("longest interface-thread stall over all rounds: %lld ms (probe every %d ms); idle event loop alone: %lld ms\n",
                static_cast<long long>(longestStall), ProbeInterval, static_cast<long long>(idleStall));
    return 0;
}
