// Reading generated pages: character error rate of the text as Tesseract's line iterator gives
// it, turned with the bidirectional algorithm as if it were in page order, and as stored (the
// order check and the repairs), for each Arabic model; then
// pages per minute of the library with two workers beside the tesseract command line (two
// processes at a time) on the same pages.
//
// Usage: marqelo-ocr-bench [pages]   (default 6: half of them noisy and turned by 2 degrees)
//        OCR_WORKERS=N: N workers and N command lines at a time (default 2)
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent/QtConcurrent>

#include <atomic>
#include <thread>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrText.h"

namespace {

QString squeeze(QString text)
{
    text.remove(QChar(0x200E));
    text.remove(QChar(0x200F));
    return text.simplified();
}

int distance(const QString &a, const QString &b)
{
    QList<int> previous(b.size() + 1), current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1,
                                   previous[j - 1] + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

struct Rates
{
    qint64 errors[3] = {0, 0, 0}; // raw, reading order, repaired
    qint64 length = 0;
};

// Runs jobs(0..count-1) on `workers` threads.
template<typename Job>
void runParallel(int count, int workers, Job job)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&, w] {
            for (int i = next++; i < count; i = next++)
                job(w, i);
        });
    for (auto &thread : threads)
        thread.join();
}

} // namespace

int main(int argc, char **argv)
{
    // One core per process of the command line; the library's readings keep to their own
    // thread by themselves (OcrEngine), the variable being read before main() runs.
    qputenv("OMP_THREAD_LIMIT", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    const int pageCount = argc > 1 ? std::max(2, atoi(argv[1])) : 6;
    const int workers = qEnvironmentVariableIntValue("OCR_WORKERS") > 0 ? qEnvironmentVariableIntValue("OCR_WORKERS") : 2;

    QTemporaryDir temporary;
    // OCR_BENCH_DIR keeps the pages for a look.
    const QDir dir(qEnvironmentVariable("OCR_BENCH_DIR", temporary.path()));
    QStringList paths, references;
    for (int i = 0; i < pageCount; ++i) {
        const bool noisy = i % 2 == 1;
        const QStringList lines = OcrPage::lines(i / 2);
        const QString path = dir.filePath(QStringLiteral("page%1.png").arg(i));
        OcrPage::render(lines, noisy).save(path);
        paths.append(path);
        references.append(squeeze(lines.join(QLatin1Char(' '))));
    }
    out << pageCount << " pages (A4, 300 dpi; odd ones noisy and turned by 2 degrees), " << workers
        << " workers\n\n";

    for (const QString &languages : {QStringLiteral("Arabic+eng"), QStringLiteral("ara+eng")}) {
        Rates clean, noisy;
        std::vector<std::unique_ptr<OcrEngine>> engines;
        for (int w = 0; w < workers; ++w)
            engines.push_back(std::make_unique<OcrEngine>(languages));
        if (!engines.front()->ready()) {
            out << languages << ": " << engines.front()->initError() << "\n";
            continue;
        }
        QList<QStringList> raw(pageCount);
        QElapsedTimer timer;
        timer.start();
        runParallel(pageCount, workers, [&](int w, int i) { raw[i] = engines[w]->rawLines(paths[i]); });
        const double libraryMs = double(timer.elapsed());

        for (int i = 0; i < pageCount; ++i) {
            QStringList ordered, repaired;
            for (const QString &line : raw[i]) {
                ordered.append(OcrText::logicalOrder(line));
                repaired.append(OcrText::readingLine(line));
            }
            Rates &rates = i % 2 ? noisy : clean;
            const QString texts[3] = {squeeze(raw[i].join(QLatin1Char(' '))), squeeze(ordered.join(QLatin1Char(' '))),
                                      squeeze(repaired.join(QLatin1Char(' ')))};
            for (int k = 0; k < 3; ++k)
                rates.errors[k] += distance(texts[k], references[i]);
            rates.length += references[i].size();
            if (i < 2 && qEnvironmentVariableIsSet("OCR_BENCH_SHOW"))
                out << texts[2] << "\n";
        }

        timer.restart();
        runParallel(pageCount, workers, [&](int, int i) {
            QProcess process;
            process.start(QStringLiteral("tesseract"), {paths[i], QStringLiteral("-"), QStringLiteral("-l"), languages});
            process.waitForFinished(-1);
        });
        const double cliMs = double(timer.elapsed());

        const auto rate = [](const Rates &r, int k) { return 100.0 * double(r.errors[k]) / double(std::max<qint64>(1, r.length)); };
        out << languages << "\n";
        for (const auto &[name, r] : {std::pair{"clean", &clean}, std::pair{"noisy", &noisy}})
            out << QStringLiteral("  CER %1: as returned %2 %, turned as if in page order %3 %, stored (order check and repairs) %4 %\n")
                       .arg(QLatin1String(name))
                       .arg(rate(*r, 0), 0, 'f', 1)
                       .arg(rate(*r, 1), 0, 'f', 1)
                       .arg(rate(*r, 2), 0, 'f', 1);
        out << QStringLiteral("  pages per minute: library %1, tesseract command line %2\n\n")
                   .arg(pageCount * 60000.0 / libraryMs, 0, 'f', 1)
                   .arg(pageCount * 60000.0 / cliMs, 0, 'f', 1);
        out.flush();
    }
    return 0;
}
