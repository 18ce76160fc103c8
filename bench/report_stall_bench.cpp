// Responsiveness of the report window: loads a report of 1,000 picture items (A4-sized
// scans) and reports the longest time the interface thread went without running its event
// loop while the rows and thumbnails arrived, beside the total loading time.
//
//   marqelo-report-stall-bench [--items N]

#include "CDFSet.h"
#include "CFReport.h"
#include "Database.h"
#include "LoginUser.h"
#include "ReportLoader.h"
#include "ReportRequest.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

// Builds a temporary archive in which each row has its own copy of one scan, then opens a report
// over those rows and runs the event loop until the loader signals the end of its pass. A
// repeating timer on the interface thread measures the gaps between its own ticks, and the longest
// gap is the stall printed beside the total time. Setup errors return 1 before any window exists.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    int items = 1000;
    const QStringList args = app.arguments();
    // Stopping one short of the end keeps args[i + 1] valid, so a trailing --items without a
    // number leaves the default. Text that is not a number converts to 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--items"))
            items = qMax(1, args[i + 1].toInt());

    QTemporaryDir root;
    const QString appDir = root.path();
    const QString dataDir = root.filePath(QStringLiteral("DataBase"));
    const QString serverDir = root.filePath(QStringLiteral("FileServer"));
    QDir().mkpath(dataDir);
    QDir().mkpath(serverDir + QStringLiteral("/Ser1"));
    QDir().mkpath(appDir + QStringLiteral("/COM/ICONS"));
    QString error;
    if (!Database::create(dataDir, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    // One scanned-looking page, written once and copied under every stored name.
    QImage page(1240, 1754, QImage::Format_RGB32); // A4 at 150 dpi
    page.fill(Qt::white);
    {
        // The painter must be gone before the page is saved, hence the enclosing block.
        QPainter p(&page);
        for (int y = 100; y < 1650; y += 40)
            p.fillRect(120, y, 1000 - (y % 300), 14, QColor(40, 40, 40));
    }
    const QString sample = root.filePath(QStringLiteral("sample.jpg"));
    page.save(sample, "JPEG", 85);

    CDFSet rows(dataDir);
    if (!rows.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1"))) {
        std::fprintf(stderr, "%s\n", qPrintable(rows.lastError()));
        return 1;
    }
    for (int i = 1; i <= items; ++i) {
        const QString name = QStringLiteral("scan%1.jpg").arg(i);
        // The stored name repeats n1, n2 and s5 of the row written below, in the folder named by
        // s7: item 1 becomes Ser1/1&1&scan1.jpg.
        QFile::copy(sample, QStringLiteral("%1/Ser1/%2&1&%3").arg(serverDir).arg(i).arg(name));
        rows.addNew();
        rows.m_n1 = i;
        rows.m_n2 = 1;
        rows.m_n3 = 2;
        rows.m_n5 = 19;
        rows.m_s1 = QStringLiteral("@1@");
        rows.m_s5 = name;
        rows.m_s7 = QStringLiteral("Ser1");
        rows.m_s8 = QStringLiteral("JPG");
        if (!rows.update()) {
            std::fprintf(stderr, "%s\n", qPrintable(rows.lastError()));
            return 1;
        }
    }
    rows.close();

    LoginUser user;
    user.classList = QStringLiteral("@1@");
    ReportRequest request;
    request.query = QStringLiteral("SELECT * FROM FILESERVER WHERE n1 > 0 ORDER BY n1, n2, sn");
    request.title = QStringLiteral("bench");
    request.mode = 2;
    CFReport report(appDir, dataDir, serverDir, user, request);
    report.resize(900, 700);
    report.show();

    QElapsedTimer total, sinceTick;
    qint64 longestStall = 0;
    QTimer tick;
    // A zero interval fires on every pass of the event loop, so a long gap means something held
    // the thread.
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        // restart() returns the time since the last tick and begins the next gap in one step.
        longestStall = qMax(longestStall, sinceTick.restart());
    });
    bool stopped = false;
    QObject::connect(report.loader(), &ReportLoader::passFinished, &app, [&](bool wasStopped, const QString &err) {
        stopped = wasStopped;
        if (!err.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(err));
        // Let the queued rows reach the grid before stopping the clock.
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    total.start();
    // Started before report.start(), so work done inside that call counts towards the first gap,
    // which ends only once exec() delivers a tick.
    sinceTick.start();
    tick.start();
    report.start();
    app.exec();
    std::printf("items: %d%s\nloading time: %lld ms\nlongest interface-thread stall: %lld ms\n", items,
                stopped ? " (stopped)" : "", static_cast<long long>(total.elapsed()),
                static_cast<long long>(longestStall));
    return 0;
}
