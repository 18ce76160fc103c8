// The image basket window on a large basket: 5,000 index records of A4-sized scans.
//  1. Time from opening the window to the newest page shown with its 12 thumbnails, beside the
//     time the report window takes to show the same 12 pictures; then both windows opened
//     again (five times, the median), their thumbnails kept (in a cache folder of the run's
//     own) from the first time.
//  2. The longest time the interface thread went without running its event loop while a
//     capture program appends 100 records (and their pictures) within one second.
//  3. The same longest time for a text basket whose 300 text files are gone, from opening the
//     window through its next 11 live-update ticks (the view tries such texts again).
//
//   marqelo-basket-bench [--records N]

#include "BasketIndexRecord.h"
#include "CDFSet.h"
#include "CFReport.h"
#include "CFV.h"
#include "CGridCtrl.h"
#include "Database.h"
#include "LoginUser.h"
#include "ReportLoader.h"
#include "ReportRequest.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr int PageRows = 12;

bool linkOrCopy(const QString &from, const QString &to)
{
    // Hard links keep a basket of thousands of scans small on disk; the pictures are the same
    // bytes either way.
    return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
           || QFile::copy(from, to);
}

// A4 at 150 dpi with a few dark lines, saved as a scanner would.
QString writeScan(const QString &path, int variant)
{
    QImage page(1240, 1754, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    for (int y = 100 + variant; y < 1650; y += 40)
        p.fillRect(120, y, 1000 - (y % 300), 14, QColor(40, 40, 40));
    p.end();
    page.save(path, "JPEG", 85);
    return path;
}

void appendRecord(QFile &index, int sequence, const QString &name)
{
    BasketIndexRecord record;
    record.sequence = sequence;
    record.fileName = name;
    index.write(record.encode());
}

// Runs the event loop until done() holds; returns the elapsed milliseconds.
template <class Done>
qint64 runUntil(QElapsedTimer &clock, Done done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    QCoreApplication::processEvents(); // the last rows painted
    return clock.elapsed();
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setLayoutDirection(Qt::RightToLeft);
    int records = 5000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i)
        if (args[i] == QStringLiteral("--records"))
            records = qMax(PageRows, args[i + 1].toInt());

    QTemporaryDir root;
    // A cache of its own, empty at the start: the first opening decodes every picture.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(root.filePath(QStringLiteral("cache"))));
    const QString basketDir = root.filePath(QStringLiteral("basket"));
    QDir().mkpath(basketDir);
    QStringList samples;
    for (int i = 0; i < PageRows; ++i)
        samples.append(writeScan(root.filePath(QStringLiteral("sample%1.jpg").arg(i)), i));
    {
        QFile index(basketDir + QStringLiteral("/scan.idx"));
        index.open(QIODevice::WriteOnly);
        for (int i = 0; i < records; ++i) {
            const QString name = QStringLiteral("scan%1.jpg").arg(i);
            // Only the newest page is decoded; the older records share one picture.
            const QString sample = i >= records - PageRows ? samples.at(i - (records - PageRows)) : samples.at(0);
            linkOrCopy(sample, basketDir + u'/' + name);
            appendRecord(index, i, name);
        }
    }

    // The imaging libraries start on their first picture: that start is left out of both windows'
    // times, which compare the decoding and showing of a page.
    ThumbnailMaker::make(samples.at(0));

    LoginUser user;
    user.classList = QStringLiteral("@1@");
    CFVDoc doc;
    doc.m_nBasketKind = CFVDoc::ImageBasket;
    doc.m_strBasketFolder = basketDir;
    doc.m_strBasketIndex = QStringLiteral("scan.idx");
    doc.m_strBasketTitle = QStringLiteral("bench");

    // 1a. The basket window; 1c. opened again, its thumbnails kept from the first opening.
    const auto openBasket = [&] {
        QElapsedTimer clock;
        clock.start();
        CFV basket(root.path(), root.path(), user, doc);
        basket.resize(900, 700);
        basket.show();
        // Before the start: kept thumbnails are ready within a fraction of a millisecond.
        int thumbnails = 0;
        QObject::connect(basket.thumbnailer(), &BasketThumbnailer::ready, &basket,
                         [&](const BasketThumbnail &) { ++thumbnails; });
        basket.start();
        runUntil(clock, [&] { return thumbnails >= PageRows; });
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        if (basket.imageGrid()->rowCount() != PageRows)
            std::fprintf(stderr, "basket shows %d rows\n", basket.imageGrid()->rowCount());
        return ms;
    };
    const double basketMs = openBasket();
    const qint64 keptBytes = ThumbnailStore::shared().bytesHeld();

    // 1b. The report window with the same 12 pictures; 1d. opened again.
    const QString dataDir = root.filePath(QStringLiteral("DataBase"));
    const QString serverDir = root.filePath(QStringLiteral("FileServer"));
    {
        QDir().mkpath(dataDir);
        QDir().mkpath(serverDir + QStringLiteral("/Ser1"));
        QDir().mkpath(root.filePath(QStringLiteral("COM/ICONS")));
        QString error;
        if (!Database::create(dataDir, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        CDFSet rows(dataDir);
        rows.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1"));
        for (int i = 1; i <= PageRows; ++i) {
            const QString name = QStringLiteral("scan%1.jpg").arg(i);
            // Copies, as the archive stores them: other files than the basket's.
            QFile::copy(samples.at(i - 1), QStringLiteral("%1/Ser1/%2&1&%3").arg(serverDir).arg(i).arg(name));
            rows.addNew();
            rows.m_n1 = i;
            rows.m_n2 = 1;
            rows.m_n3 = 2;
            rows.m_n5 = 19;
            rows.m_s1 = QStringLiteral("@1@");
            rows.m_s5 = name;
            rows.m_s7 = QStringLiteral("Ser1");
            rows.m_s8 = QStringLiteral("JPG");
            rows.update();
        }
        rows.close();
    }
    const auto openReport = [&] {
        ReportRequest request;
        request.query = QStringLiteral("SELECT * FROM FILESERVER WHERE n1 > 0 ORDER BY n1, n2, sn");
        request.title = QStringLiteral("bench");
        request.mode = 2;
        QElapsedTimer clock;
        clock.start();
        CFReport report(root.path(), dataDir, serverDir, user, request);
        report.resize(900, 700);
        report.show();
        bool finished = false;
        QObject::connect(report.loader(), &ReportLoader::passFinished, &app, [&] { finished = true; });
        report.start();
        runUntil(clock, [&] { return finished; });
        return double(clock.nsecsElapsed()) / 1e6;
    };
    const double reportMs = openReport();
    // Opened again five times each: the median, the machine being shared.
    const auto median = [](auto open) {
        QList<double> times;
        for (int i = 0; i < 5; ++i)
            times.append(open());
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    };
    const double basketAgainMs = median(openBasket);
    const double reportAgainMs = median(openReport);

    // 2. A capture program appends 100 records in one second while the window follows.
    qint64 longestStall = 0;
    int shownAtEnd = 0;
    {
        CFV basket(root.path(), root.path(), user, doc);
        basket.resize(900, 700);
        basket.show();
        basket.start();
        QElapsedTimer settle;
        settle.start();
        runUntil(settle, [&] { return basket.thumbnailer()->pending() == 0; });

        std::atomic_bool done{false};
        std::unique_ptr<QThread> capture(QThread::create([&] {
            QFile index(basketDir + QStringLiteral("/scan.idx"));
            for (int i = 0; i < 100; ++i) {
                const int sequence = records + i;
                const QString name = QStringLiteral("scan%1.jpg").arg(sequence);
                linkOrCopy(samples.at(i % PageRows), basketDir + u'/' + name);
                index.open(QIODevice::Append);
                appendRecord(index, sequence, name);
                index.close();
                QThread::msleep(10);
            }
            done = true;
        }));
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] { longestStall = qMax(longestStall, sinceTick.restart()); });
        sinceTick.start();
        tick.start();
        capture->start();
        QElapsedTimer clock;
        clock.start();
        // Until the last record is on show with its thumbnail.
        runUntil(clock, [&] {
            return done && basket.pager().seenCount() == records + 100 && basket.thumbnailer()->pending() == 0;
        });
        tick.stop();
        capture->wait();
        shownAtEnd = basket.imageGrid()->cellText(0, CFV::SequenceColumn).toInt();
    }

    // 3. A text basket of 300 records whose files are gone. The ticks come every 50 ms instead
    //    of every second, so that 11 of them pass quickly; what each costs stays the same.
    constexpr int GoneTexts = 300;
    constexpr int Ticks = 11;
    constexpr int TickMs = 50;
    qint64 textOpenMs = 0;
    qint64 textLongestStall = 0;
    {
        const QString textDir = root.filePath(QStringLiteral("texts"));
        QDir().mkpath(textDir);
        QFile index(textDir + QStringLiteral("/texts.idx"));
        index.open(QIODevice::WriteOnly);
        for (int i = 0; i < GoneTexts; ++i)
            appendRecord(index, i, QStringLiteral("fax%1.txt").arg(i));
        index.close();
        CFVDoc textDoc;
        textDoc.m_nBasketKind = CFVDoc::TextBasket;
        textDoc.m_strBasketFolder = textDir;
        textDoc.m_strBasketIndex = QStringLiteral("texts.idx");
        textDoc.m_strBasketTitle = QStringLiteral("bench");
        CFV basket(root.path(), root.path(), user, textDoc);
        basket.resize(900, 700);
        basket.show();
        QCoreApplication::processEvents();
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [&] { textLongestStall = qMax(textLongestStall, sinceTick.restart()); });
        QElapsedTimer clock;
        clock.start();
        basket.start();
        textOpenMs = clock.elapsed();
        textLongestStall = textOpenMs;
        basket.liveUpdateTimer()->setInterval(TickMs);
        int ticks = 0;
        QObject::connect(basket.liveUpdateTimer(), &QTimer::timeout, &basket, [&] { ++ticks; });
        sinceTick.start();
        tick.start();
        runUntil(clock, [&] { return ticks >= Ticks; });
        tick.stop();
        if (basket.textGrid()->rowCount() != GoneTexts)
            std::fprintf(stderr, "text basket shows %d rows\n", basket.textGrid()->rowCount());
    }

    std::printf("records: %d\n"
                "basket window, newest page with %d thumbnails: %.1f ms; opened again (median of 5): %.1f ms (%.1f x faster)\n"
                "report window, the same %d pictures: %.1f ms; opened again (median of 5): %.1f ms (%.1f x faster)\n"
                "thumbnails kept of the basket page: %lld bytes\n"
                "longest interface-thread stall while 100 records arrive in one second: %lld ms (top row %d)\n"
                "text basket of %d gone texts: opening %lld ms, longest interface-thread stall through %d ticks: %lld ms\n",
                records, PageRows, basketMs, basketAgainMs, basketMs / qMax(basketAgainMs, 0.001), PageRows, reportMs,
                reportAgainMs, reportMs / qMax(reportAgainMs, 0.001), static_cast<long long>(keptBytes),
                static_cast<long long>(longestStall), shownAtEnd, GoneTexts, static_cast<long long>(textOpenMs), Ticks,
                static_cast<long long>(textLongestStall));
    return 0;
}
