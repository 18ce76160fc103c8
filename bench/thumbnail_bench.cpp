// Thumbnail benchmark: how many 150 x 135 report thumbnails per second the thumbnail maker
// produces on a report of scanned pages and photos, beside Qt's image reader alone, libvips'
// own vipsthumbnail program on the same files, and the bare reading of the files' bytes.
//
//   marqelo-thumbnail-bench [--corpus DIR] [--files N] [--threads T]
//
// The corpus (N files, 500 by default) is generated on the first run and kept in DIR (by
// default marqelo-thumbnail-corpus in the temporary folder): A4 pages at 300 dpi (2480 x 3508)
// as grey and colour JPEG, grey PNG, bilevel CCITT G4 TIFF, JPEG-in-TIFF and LZW TIFF, and
// 4000 x 3000 photo-like JPEGs. A few distinct pictures of each kind are drawn and copied to
// make up the count. The TIFF variants are written with the vips command-line tool.

#include "ThumbnailMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <sys/resource.h>

#include <atomic>
#include <cstdio>
#include <functional>

namespace {

constexpr QSize A4(2480, 3508);
constexpr QSize Photo(4000, 3000);
constexpr int VariantsPerKind = 8;

// A small deterministic generator, so that every run draws the same corpus.
struct Noise
{
    quint32 state;
    int next(int span) // 0 .. span-1
    {
        state = state * 1664525u + 1013904223u;
        return int((state >> 16) % quint32(span));
    }
};

// A scanned page: paper with a little noise, lines of dark "words", and for colour pages a
// cream paper tint and a blue stamp.
QImage drawPage(int seed, bool colour)
{
    QImage page(A4, colour ? QImage::Format_RGB888 : QImage::Format_Grayscale8);
    Noise noise{quint32(seed * 7919 + 17)};
    // Word boxes per text line, drawn as runs along each scanline of the line.
    const int margin = 200;
    const int lineHeight = 60;
    QList<QList<QPair<int, int>>> lines;
    for (int top = margin; top + lineHeight < A4.height() - margin; top += lineHeight) {
        QList<QPair<int, int>> words;
        for (int x = margin + noise.next(80); x < A4.width() - margin - 40;) {
            const int width = 40 + noise.next(220);
            words.append({x, qMin(x + width, A4.width() - margin)});
            x += width + 25 + noise.next(20);
        }
        lines.append(words);
    }
    const QPoint stamp(1700 + noise.next(300), 2600 + noise.next(400));
    for (int y = 0; y < A4.height(); ++y) {
        uchar *row = page.scanLine(y);
        const int line = (y - margin) / lineHeight;
        const bool inText = y >= margin && line < lines.size() && (y - margin) % lineHeight < 32;
        for (int x = 0; x < A4.width(); ++x) {
            int value = 238 + noise.next(12);
            if (inText) {
                for (const auto &[from, to] : lines.at(line)) {
                    if (x >= from && x < to) {
                        value = 25 + noise.next(40);
                        break;
                    }
                }
            }
            if (!colour) {
                row[x] = uchar(value);
                continue;
            }
            int r = value, g = value, b = value - 18;
            const int dx = x - stamp.x(), dy = y - stamp.y();
            if (dx * dx + dy * dy < 250 * 250 && dx * dx + dy * dy > 220 * 220) {
                r = 40; g = 60; b = 200;
            }
            row[3 * x] = uchar(qBound(0, r, 255));
            row[3 * x + 1] = uchar(qBound(0, g, 255));
            row[3 * x + 2] = uchar(qBound(0, b, 255));
        }
    }
    return page;
}

// A photo-like picture: smooth gradients, a few bright shapes, sensor noise.
QImage drawPhoto(int seed)
{
    QImage photo(Photo, QImage::Format_RGB888);
    Noise noise{quint32(seed * 104729 + 3)};
    const int cx = 1000 + noise.next(2000), cy = 800 + noise.next(1400);
    for (int y = 0; y < Photo.height(); ++y) {
        uchar *row = photo.scanLine(y);
        for (int x = 0; x < Photo.width(); ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool sun = dx * dx + dy * dy < 400 * 400;
            const int n = noise.next(16) - 8;
            row[3 * x] = uchar(qBound(0, (sun ? 250 : 60 + x * 120 / Photo.width()) + n, 255));
            row[3 * x + 1] = uchar(qBound(0, (sun ? 220 : 90 + y * 100 / Photo.height()) + n, 255));
            row[3 * x + 2] = uchar(qBound(0, (sun ? 120 : 180 - y * 120 / Photo.height()) + n, 255));
        }
    }
    return photo;
}

bool runVips(const QStringList &arguments)
{
    QProcess vips;
    vips.start(QStringLiteral("vips"), arguments);
    return vips.waitForFinished(-1) && vips.exitStatus() == QProcess::NormalExit && vips.exitCode() == 0;
}

// The distinct pictures of one kind; returns their paths (empty on failure).
using KindWriter = std::function<bool(int variant, const QString &path)>;

struct Kind
{
    const char *name;
    const char *suffix;
    int share; // of every 50 files
    KindWriter write;
};

QStringList makeCorpus(const QString &folder, int fileCount)
{
    QDir dir(folder);
    const QString complete = dir.filePath(QStringLiteral("complete-%1").arg(fileCount));
    const auto listed = [&dir, fileCount] {
        QStringList paths;
        const QStringList names = dir.entryList({QStringLiteral("item-*")}, QDir::Files, QDir::Name);
        for (const QString &name : names.first(qMin(qsizetype(fileCount), names.size())))
            paths.append(dir.filePath(name));
        return paths;
    };
    if (QFile::exists(complete))
        return listed();
    if (!dir.mkpath(QStringLiteral(".")))
        return {};

    const QString scratch = dir.filePath(QStringLiteral("scratch.png"));
    const auto greyPng = [&scratch](int variant) { return drawPage(variant, false).save(scratch); };
    const QList<Kind> kinds{
        {"grey JPEG scan", "jpg", 10, [](int v, const QString &p) { return drawPage(v, false).save(p, "JPEG", 80); }},
        {"colour JPEG scan", "jpg", 10, [](int v, const QString &p) { return drawPage(100 + v, true).save(p, "JPEG", 80); }},
        {"grey PNG scan", "png", 6, [](int v, const QString &p) { return drawPage(200 + v, false).save(p, "PNG"); }},
        {"bilevel G4 TIFF scan", "tif", 6, [&](int v, const QString &p) {
             return greyPng(300 + v) && runVips({QStringLiteral("tiffsave"), scratch, p, QStringLiteral("--compression"),
                                                 QStringLiteral("ccittfax4"), QStringLiteral("--bitdepth"), QStringLiteral("1")});
         }},
        {"JPEG-in-TIFF scan", "tif", 4, [&](int v, const QString &p) {
             return greyPng(400 + v) && runVips({QStringLiteral("tiffsave"), scratch, p, QStringLiteral("--compression"),
                                                 QStringLiteral("jpeg"), QStringLiteral("--Q"), QStringLiteral("80")});
         }},
        {"LZW TIFF scan", "tif", 4, [&](int v, const QString &p) {
             return greyPng(500 + v) && runVips({QStringLiteral("tiffsave"), scratch, p, QStringLiteral("--compression"),
                                                 QStringLiteral("lzw")});
         }},
        {"4000x3000 photo JPEG", "jpg", 10, [](int v, const QString &p) { return drawPhoto(600 + v).save(p, "JPEG", 85); }},
    };

    // Distinct pictures first, then the numbered files of the report, the kinds interleaved.
    QList<QStringList> originals;
    for (const Kind &kind : kinds) {
        QStringList paths;
        for (int v = 0; v < VariantsPerKind; ++v) {
            const QString path = dir.filePath(QStringLiteral("original-%1-%2.%3")
                                                  .arg(QString::fromLatin1(kind.name).replace(QLatin1Char(' '), QLatin1Char('_')))
                                                  .arg(v)
                                                  .arg(QLatin1String(kind.suffix)));
            std::fprintf(stderr, "drawing %s\n", qPrintable(QDir::toNativeSeparators(path)));
            if (!QFile::exists(path) && !kind.write(v, path)) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(path));
                return {};
            }
            paths.append(path);
        }
        originals.append(paths);
    }
    QFile::remove(scratch);
    QList<int> pattern; // 50 entries: kind index by share
    for (int k = 0; k < kinds.size(); ++k)
        for (int i = 0; i < kinds.at(k).share; ++i)
            pattern.append(k);
    for (int i = 0; i < fileCount; ++i) {
        const int k = pattern.at(i % pattern.size());
        const QString source = originals.at(k).at((i / int(pattern.size())) % VariantsPerKind);
        const QString target = dir.filePath(QStringLiteral("item-%1.%2").arg(i, 4, 10, QLatin1Char('0')).arg(QLatin1String(kinds.at(k).suffix)));
        QFile::remove(target);
        if (!QFile::copy(source, target))
            return {};
    }
    QFile marker(complete);
    if (!marker.open(QIODevice::WriteOnly))
        return {};
    return listed();
}

// Processor seconds used so far by this process (all threads) or by its waited-for children.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
         + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A wall-clock rate and the processor time per file. The machine may be shared: the processor
// time per file is the steadier figure, and cores / that time is what idle cores would give.
struct Rate
{
    double perSecond = 0;
    double cpuMsPerFile = 0;
    int failures = 0;
};

// Runs work(path) for every file on `threads` threads.
Rate measure(const QStringList &files, int threads, const std::function<bool(const QString &)> &work)
{
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer clock;
    clock.start();
    for (int t = 0; t < threads; ++t) {
        pool.start([&] {
            for (int i = next++; i < files.size(); i = next++)
                if (!work(files.at(i)))
                    ++failed;
        });
    }
    pool.waitForDone();
    Rate rate;
    rate.perSecond = double(files.size()) / (double(clock.nsecsElapsed()) / 1e9);
    rate.cpuMsPerFile = (cpuSeconds(RUSAGE_SELF) - cpuBefore) * 1000 / double(files.size());
    rate.failures = failed;
    return rate;
}

// vipsthumbnail over the files, split among `processes` processes started together. A zero
// rate when the program is missing or fails.
Rate measureVipsthumbnail(const QStringList &files, int processes, const QString &outDir)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (program.isEmpty())
        return {};
    QList<QProcess *> running;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    for (int p = 0; p < processes; ++p) {
        QStringList arguments{QStringLiteral("-s"), QStringLiteral("150x135"), QStringLiteral("-o"),
                              QDir(outDir).filePath(QStringLiteral("%s.jpg"))};
        for (int i = p; i < files.size(); i += processes)
            arguments.append(files.at(i));
        auto *process = new QProcess;
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, arguments);
        running.append(process);
    }
    bool ok = true;
    for (QProcess *process : running) {
        ok = process->waitForFinished(-1) && process->exitStatus() == QProcess::NormalExit
            && process->exitCode() == 0 && ok;
        delete process;
    }
    if (!ok)
        return {};
    Rate rate;
    rate.perSecond = double(files.size()) / (double(clock.nsecsElapsed()) / 1e9);
    rate.cpuMsPerFile = (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1000 / double(files.size());
    return rate;
}

// Qt's reader alone: scaled decoding where the format offers it (JPEG), a whole decode
// otherwise, then the same framing.
bool qtReaderThumbnail(const QString &path)
{
    QImageReader reader(path);
    const QRect drawn = ThumbnailMaker::drawnRect(reader.size(), ThumbnailMaker::ThumbnailSize);
    if (reader.supportsOption(QImageIOHandler::ScaledSize) && !drawn.isEmpty())
        reader.setScaledSize(drawn.size());
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    const QImage scaled = image.size() == drawn.size()
                              ? image
                              : image.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return !ThumbnailMaker::compose(scaled, ThumbnailMaker::ThumbnailSize).isNull();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString corpus = QDir(QDir::tempPath()).filePath(QStringLiteral("marqelo-thumbnail-corpus"));
    int fileCount = 500;
    int threads = 2;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--corpus") && i + 1 < args.size())
            corpus = args.at(++i);
        else if (arg == QLatin1String("--files") && i + 1 < args.size())
            fileCount = qMax(1, args.at(++i).toInt());
        else if (arg == QLatin1String("--threads") && i + 1 < args.size())
            threads = qMax(1, args.at(++i).toInt());
        else {
            std::fprintf(stderr, "usage: marqelo-thumbnail-bench [--corpus DIR] [--files N] [--threads T]\n");
            return arg == QLatin1String("--help") ? 0 : 2;
        }
    }

    const QStringList files = makeCorpus(corpus, fileCount);
    if (files.size() != fileCount) {
        std::fprintf(stderr, "could not make the corpus in %s\n", qPrintable(corpus));
        return 1;
    }
    qint64 bytes = 0;
    for (const QString &file : files)
        bytes += QFileInfo(file).size();
    std::printf("corpus: %d files, %.0f MB, in %s\n", int(files.size()), bytes / 1e6, qPrintable(corpus));

    const auto readBytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) && !file.readAll().isEmpty();
    };
    const auto maker = [](const QString &path) {
        return ThumbnailMaker::make(path).size() == ThumbnailMaker::ThumbnailSize;
    };
    // Warm the page cache and the libraries once, so that no row pays for the first touch.
    measure(files, threads, readBytes);
    maker(files.constFirst());

    const int cores = QThread::idealThreadCount();
    std::printf("%-48s %10s %14s %18s\n", "", "files/s", "cpu ms/file", QStringLiteral("%1 idle cores/s").arg(cores).toLatin1().constData());
    const auto row = [cores](const QString &what, const Rate &rate) {
        const double idle = rate.cpuMsPerFile > 0 ? cores * 1000.0 / rate.cpuMsPerFile : 0;
        std::printf("%-48s %10.1f %14.1f %18.1f", qPrintable(what), rate.perSecond, rate.cpuMsPerFile, idle);
        if (rate.failures)
            std::printf("   (%d failed)", rate.failures);
        std::printf("\n");
        std::fflush(stdout);
    };
    row(QStringLiteral("bytes only (QFile::readAll), %1 threads").arg(threads), measure(files, threads, readBytes));
    row(QStringLiteral("ThumbnailMaker::make, %1 threads").arg(threads), measure(files, threads, maker));
    row(QStringLiteral("QImageReader (scaled JPEG) + framing, %1 threads").arg(threads),
        measure(files, threads, qtReaderThumbnail));
    QTemporaryDir out;
    row(QStringLiteral("vipsthumbnail -s 150x135, %1 processes").arg(threads),
        measureVipsthumbnail(files, threads, out.path()));
    row(QStringLiteral("ThumbnailMaker::make, 1 thread"), measure(files, 1, maker));
    row(QStringLiteral("vipsthumbnail -s 150x135, 1 process"), measureVipsthumbnail(files, 1, out.path()));
    return 0;
}
