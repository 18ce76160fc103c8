// marqelo-ocr-bench: how well and how fast the archive reads scanned Arabic letters, beside
// the tesseract command line on the same pages in the same run.
//
// The pages are the generated corpus of marqelo-ocr-corpus (OcrCorpus: office letters in a
// Naskh, a Kufi-like sans and DejaVu Sans, 300 and 200 dpi, clean, blurred, noisy, turned and
// photographed); its reference texts are what was set. For every reading it prints:
// - the character error rate (edit distance over the reference's length, spaces squeezed,
//   direction marks left out), over all pages, on the clean 300-dpi pages, and the turned
//   pages beside their unturned twins;
// - the words of three letters or more that a search of the stored text would miss, exactly
//   as typed and with the flexible Arabic search (ArabicFolding on both sides);
// - the reference numbers and dates written in Arabic-Indic digits that the search finds by
//   their Latin digits;
// and a table by font, resolution and variant for the library's chosen reading beside the
// command line's best model. Then, with --throughput, pages per minute of the library
// (its pre-processing on, one worker per process slot) beside the command line with one
// process per slot, each reading a list file with its model loaded once; with --stop, how
// long a stop takes on a 79-Mpixel noisy picture; with --memory, the peak memory of a
// reading of that picture.
//
//   marqelo-ocr-bench [--corpus DIR] [--letters N] [--jobs N] [--cli MODELS] [--configs LIST]
//                     [--only TEXT] [--show N] [--throughput [--rounds N]] [--stop] [--memory] [--dump DIR]
//
// A corpus made with marqelo-ocr-corpus --held-out is set in fonts the readings were not
// tuned on: read it after a change that helped on the default fonts, to see that it helps
// there too.
// --corpus reads pages made before (marqelo-ocr-corpus DIR); without it the corpus is made in
// a temporary folder (4 letters, 120 pages; the fonts: see marqelo-ocr-corpus). --cli names
// the command line's models, comma-separated (default Arabic,ara,Arabic+eng,ara+eng).
// --configs names library readings separated by ";", each the chosen settings changed by
// words: -orientation -denoise -background -deskew +upscale -threshold -junk -twins +invert,
// grain=N (noise level from which pages are denoised),
// ink=N noisyink=N (thresholds), lang=L, budget=N, or plain (every step off)
// (default: "chosen" and each step off in turn). --only keeps the pages whose file name holds
// TEXT. --jobs: pages read at once (default: the cores, at most 12).
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

#include "ArabicFolding.h"
#include "OcrCorpus.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrText.h"

namespace {

QTextStream out(stdout);

QString squeeze(QString text)
{
    for (const char16_t mark : {u'\u200e', u'\u200f', u'\u061c', u'\u200b'})
        text.remove(QChar(mark));
    text.replace(OcrText::pageMark, QLatin1Char(' '));
    return text.simplified();
}

int distance(const QString &a, const QString &b)
{
    std::vector<int> previous(size_t(b.size()) + 1), current(size_t(b.size()) + 1);
    for (size_t j = 0; j <= size_t(b.size()); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        const QChar ca = a.at(i - 1);
        for (qsizetype j = 1; j <= b.size(); ++j)
            current[size_t(j)] = std::min({previous[size_t(j)] + 1, current[size_t(j - 1)] + 1,
                                           previous[size_t(j - 1)] + (ca == b.at(j - 1) ? 0 : 1)});
        std::swap(previous, current);
    }
    return previous[size_t(b.size())];
}

// Words of three letters or more, as a user would type them into the search.
QStringList searchWords(const QString &text)
{
    QStringList words;
    QString current;
    const auto flush = [&] {
        int letters = 0;
        for (const QChar c : std::as_const(current))
            letters += c.isLetter() ? 1 : 0;
        if (letters >= 3 && !words.contains(current))
            words.append(current);
        current.clear();
    };
    for (const QChar c : text) {
        if (c.isLetter() || c.isMark())
            current += c;
        else
            flush();
    }
    flush();
    return words;
}

struct Score
{
    qint64 errors = 0, length = 0;
    int words = 0, missedExact = 0, missedFolded = 0;
    int numbers = 0, numbersFound = 0;
    int pages = 0, pagesAllNumbers = 0;
    double rate() const { return length ? 100.0 * double(errors) / double(length) : 0; }
    void add(const Score &o)
    {
        errors += o.errors;
        length += o.length;
        words += o.words;
        missedExact += o.missedExact;
        missedFolded += o.missedFolded;
        numbers += o.numbers;
        numbersFound += o.numbersFound;
        pages += o.pages;
        pagesAllNumbers += o.pagesAllNumbers;
    }
};

Score score(const OcrCorpus::Page &page, const QString &read)
{
    Score s;
    const QString reference = squeeze(page.lines.join(QLatin1Char(' ')));
    const QString text = squeeze(read);
    s.errors = distance(text, reference);
    s.length = reference.size();
    const QString caseless = text.toCaseFolded();
    const QString folded = ArabicFolding::fold(text);
    for (const QString &word : searchWords(reference)) {
        ++s.words;
        s.missedExact += caseless.contains(word.toCaseFolded()) ? 0 : 1;
        s.missedFolded += folded.contains(ArabicFolding::fold(word)) ? 0 : 1;
    }
    s.pages = 1;
    bool all = true;
    for (const QString &number : page.numbers) {
        ++s.numbers;
        const bool found = folded.contains(ArabicFolding::fold(number));
        s.numbersFound += found ? 1 : 0;
        all = all && found;
    }
    s.pagesAllNumbers = all ? 1 : 0;
    return s;
}

// Runs job(slot, i) for i in 0..count-1 on `lanes` threads.
template<typename Job>
void runParallel(int count, int lanes, Job job)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int w = 0; w < lanes; ++w)
        threads.emplace_back([&, w] {
            for (int i = next++; i < count; i = next++)
                job(w, i);
        });
    for (auto &thread : threads)
        thread.join();
}

struct Reading
{
    QString name;
    QStringList texts; // per page
    double seconds = 0;
};

Reading readWithCli(const QString &model, const QList<OcrCorpus::Page> &pages, const QDir &dir, int jobs)
{
    Reading reading{QStringLiteral("tesseract -l ") + model, QStringList(pages.size()), 0};
    QElapsedTimer timer;
    timer.start();
    runParallel(int(pages.size()), jobs, [&](int, int i) {
        QProcess process;
        process.start(QStringLiteral("tesseract"), {dir.filePath(pages[i].file), QStringLiteral("-"), QStringLiteral("-l"), model});
        process.waitForFinished(-1);
        reading.texts[i] = QString::fromUtf8(process.readAllStandardOutput());
    });
    reading.seconds = double(timer.elapsed()) / 1000;
    return reading;
}

// The chosen settings changed by the words of spec ("chosen -deskew lang=ara").
OcrSettings settingsFrom(const QString &spec)
{
    OcrSettings settings;
    for (const QString &word : spec.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (word == QLatin1String("-orientation"))
            settings.orientation = false;
        else if (word == QLatin1String("-denoise"))
            settings.denoise = false;
        else if (word == QLatin1String("-background"))
            settings.normaliseBackground = false;
        else if (word == QLatin1String("-deskew"))
            settings.deskew = false;
        else if (word == QLatin1String("+upscale"))
            settings.lowResolution = 200;
        else if (word == QLatin1String("-threshold"))
            settings.inkThreshold = 0;
        else if (word == QLatin1String("-twins"))
            settings.easternDigitTwins = false;
        else if (word == QLatin1String("+invert"))
            settings.invertedRetry = true;
        else if (word.startsWith(QLatin1String("grain=")))
            settings.grainLevel = word.mid(6).toDouble();
        else if (word == QLatin1String("-junk"))
            settings.dropLatinJunk = false;
        else if (word == QLatin1String("plain")) {
            settings.orientation = settings.denoise = settings.normaliseBackground = settings.deskew = false;
            settings.lowResolution = settings.inkThreshold = 0;
            settings.dropLatinJunk = false;
        } else if (word.startsWith(QLatin1String("ink=")))
            settings.inkThreshold = word.mid(4).toInt();
        else if (word.startsWith(QLatin1String("noisyink=")))
            settings.noisyInkThreshold = word.mid(9).toInt();
        else if (word.startsWith(QLatin1String("lang=")))
            settings.languages = word.mid(5);
        else if (word.startsWith(QLatin1String("budget=")))
            settings.pixelBudget = word.mid(7).toLongLong();
        else if (word != QLatin1String("chosen"))
            out << "unknown setting " << word << "\n";
    }
    return settings;
}

Reading readWithLibrary(const QString &spec, const QList<OcrCorpus::Page> &pages, const QDir &dir, int jobs)
{
    Reading reading{QStringLiteral("library: ") + spec, QStringList(pages.size()), 0};
    std::vector<std::unique_ptr<OcrEngine>> engines;
    for (int w = 0; w < jobs; ++w)
        engines.push_back(std::make_unique<OcrEngine>(settingsFrom(spec)));
    if (!engines.front()->ready()) {
        out << spec << ": " << engines.front()->initError() << "\n";
        return reading;
    }
    QElapsedTimer timer;
    timer.start();
    runParallel(int(pages.size()), jobs, [&](int w, int i) {
        const OcrResult result = engines[size_t(w)]->read(dir.filePath(pages[i].file));
        reading.texts[i] = result.readable ? result.text : QString();

    });
    reading.seconds = double(timer.elapsed()) / 1000;
    return reading;
}

struct Summary
{
    Score all, clean300;
    double skewDelta = 0; // mean over turned pages of (CER turned - CER twin), points
    double worstSkewDelta = 0;
    QMap<QString, Score> cells; // "font dpi variant"
};

Summary summarise(const Reading &reading, const QList<OcrCorpus::Page> &pages)
{
    Summary summary;
    QHash<QString, double> rateOf;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const Score s = score(pages[i], reading.texts[i]);
        summary.all.add(s);
        if (pages[i].variant == OcrCorpus::Variant::Clean && pages[i].dpi == 300)
            summary.clean300.add(s);
        summary.cells[QStringLiteral("%1 %2 %3").arg(pages[i].font).arg(pages[i].dpi).arg(OcrCorpus::variantName(pages[i].variant))]
            .add(s);
        rateOf.insert(pages[i].file, s.rate());
    }
    int turned = 0;
    for (const OcrCorpus::Page &page : pages) {
        if (page.variant != OcrCorpus::Variant::Skewed || !rateOf.contains(page.twin))
            continue;
        const double delta = rateOf.value(page.file) - rateOf.value(page.twin);
        summary.skewDelta += delta;
        summary.worstSkewDelta = std::max(summary.worstSkewDelta, delta);
        ++turned;
    }
    if (turned)
        summary.skewDelta /= turned;
    return summary;
}

void printSummary(const Reading &reading, const Summary &s, int pageCount)
{
    const auto percent = [](int part, int whole) { return whole ? 100.0 * part / whole : 0.0; };
    out << QStringLiteral("%1\n  CER %2 % (clean 300 dpi %3 %), turned pages %4 points beside their twins (worst %5); "
                          "words missed: exact %6 %, flexible %7 %; Arabic-Indic numbers found by Latin digits: %8 % "
                          "(pages with all of them %9 %); %10 pages/min\n")
               .arg(reading.name)
               .arg(s.all.rate(), 0, 'f', 2)
               .arg(s.clean300.rate(), 0, 'f', 2)
               .arg(s.skewDelta, 0, 'f', 2)
               .arg(s.worstSkewDelta, 0, 'f', 2)
               .arg(percent(s.all.missedExact, s.all.words), 0, 'f', 2)
               .arg(percent(s.all.missedFolded, s.all.words), 0, 'f', 2)
               .arg(percent(s.all.numbersFound, s.all.numbers), 0, 'f', 1)
               .arg(percent(s.all.pagesAllNumbers, s.all.pages), 0, 'f', 1)
               .arg(reading.seconds > 0 ? pageCount * 60.0 / reading.seconds : 0, 0, 'f', 1);
    out.flush();
}

void printTable(const Summary &ours, const Summary &theirs, const QString &theirName, const QList<OcrCorpus::Page> &pages)
{
    QStringList fonts;
    QList<int> dpis;
    for (const OcrCorpus::Page &page : pages) {
        if (!fonts.contains(page.font))
            fonts.append(page.font);
        if (!dpis.contains(page.dpi))
            dpis.append(page.dpi);
    }
    out << "\nCER % by font, resolution and variant: library (chosen) / " << theirName << "\n";
    out << QStringLiteral("%1").arg(QStringLiteral("font dpi"), -16);
    for (const OcrCorpus::Variant v : OcrCorpus::allVariants())
        out << QStringLiteral("%1").arg(OcrCorpus::variantName(v), 15);
    out << QStringLiteral("%1").arg(QStringLiteral("all"), 15) << "\n";
    for (const QString &font : fonts) {
        for (const int dpi : dpis) {
            out << QStringLiteral("%1").arg(QStringLiteral("%1 %2").arg(font).arg(dpi), -16);
            Score rowOurs, rowTheirs;
            for (const OcrCorpus::Variant v : OcrCorpus::allVariants()) {
                const QString key = QStringLiteral("%1 %2 %3").arg(font).arg(dpi).arg(OcrCorpus::variantName(v));
                const Score a = ours.cells.value(key), b = theirs.cells.value(key);
                rowOurs.add(a);
                rowTheirs.add(b);
                out << QStringLiteral("%1").arg(QStringLiteral("%1 / %2").arg(a.rate(), 0, 'f', 1).arg(b.rate(), 0, 'f', 1), 15);
            }
            out << QStringLiteral("%1").arg(QStringLiteral("%1 / %2").arg(rowOurs.rate(), 0, 'f', 1).arg(rowTheirs.rate(), 0, 'f', 1), 15)
                << "\n";
        }
    }
    out << QStringLiteral("%1").arg(QStringLiteral("all"), -16);
    for (const OcrCorpus::Variant v : OcrCorpus::allVariants()) {
        Score a, b;
        for (auto it = ours.cells.cbegin(); it != ours.cells.cend(); ++it)
            if (it.key().endsWith(QLatin1Char(' ') + OcrCorpus::variantName(v)))
                a.add(it.value());
        for (auto it = theirs.cells.cbegin(); it != theirs.cells.cend(); ++it)
            if (it.key().endsWith(QLatin1Char(' ') + OcrCorpus::variantName(v)))
                b.add(it.value());
        out << QStringLiteral("%1").arg(QStringLiteral("%1 / %2").arg(a.rate(), 0, 'f', 1).arg(b.rate(), 0, 'f', 1), 15);
    }
    out << QStringLiteral("%1").arg(QStringLiteral("%1 / %2").arg(ours.all.rate(), 0, 'f', 1).arg(theirs.all.rate(), 0, 'f', 1), 15)
        << "\n\n";
    out.flush();
}

// Pages per minute: the library with one engine per slot beside the command line with one
// process per slot, each process reading a list file of its share of the pages with its
// model loaded once. The two take turns, rounds times, and the medians are compared: the
// machine's other work comes and goes and would favour whichever ran alone.
void throughput(const QList<OcrCorpus::Page> &pages, const QDir &dir, int jobs, const QString &cliModel, int rounds)
{
    QTemporaryDir lists;
    QStringList listFiles;
    for (int w = 0; w < jobs; ++w) {
        QFile list(lists.filePath(QStringLiteral("list%1.txt").arg(w)));
        if (!list.open(QIODevice::WriteOnly))
            return;
        for (qsizetype i = w; i < pages.size(); i += jobs)
            list.write(QFile::encodeName(dir.filePath(pages[i].file)) + '\n');
        listFiles.append(list.fileName());
    }
    QList<double> ours, theirs;
    for (int round = 0; round < rounds; ++round) {
        const Reading library = readWithLibrary(QStringLiteral("chosen"), pages, dir, jobs);
        ours.append(pages.size() * 60.0 / library.seconds);
        QElapsedTimer timer;
        timer.start();
        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < jobs; ++w) {
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral("tesseract"), {listFiles.at(w), lists.filePath(QStringLiteral("out%1").arg(w)),
                                                         QStringLiteral("-l"), cliModel});
            processes.push_back(std::move(process));
        }
        for (auto &process : processes)
            process->waitForFinished(-1);
        theirs.append(pages.size() * 60.0 / (double(timer.elapsed()) / 1000));
        out << QStringLiteral("  round %1: library %2 pages/min, command line %3 pages/min\n")
                   .arg(round + 1)
                   .arg(ours.last(), 0, 'f', 1)
                   .arg(theirs.last(), 0, 'f', 1);
        out.flush();
    }
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    const double a = ours.at(ours.size() / 2), b = theirs.at(theirs.size() / 2);
    out << QStringLiteral("Throughput, %1 pages, %2 at a time, median of %3 rounds: library (pre-processing on) %4 pages/min, "
                          "tesseract -l %5 with list files %6 pages/min: %7x\n")
               .arg(pages.size())
               .arg(jobs)
               .arg(rounds)
               .arg(a, 0, 'f', 1)
               .arg(cliModel)
               .arg(b, 0, 'f', 1)
               .arg(a / b, 0, 'f', 2);
    out.flush();
}

// The large noisy picture of the stop and memory measurements: 79 million pixels, pages of
// letters side by side, with grain.
QString bigPicture(const QDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("big-79mp.png"));
    if (QFileInfo::exists(path))
        return path;
    const QImage tall = OcrPage::tall(3);
    QImage big(3 * tall.width() - 200, tall.height() + 388, QImage::Format_Grayscale8); // 7240 x 10912
    big.fill(255);
    for (int i = 0; i < 3; ++i)
        for (int y = 0; y < tall.height(); ++y)
            std::memcpy(big.scanLine(y) + i * (tall.width() - 100), tall.constScanLine(y), size_t(tall.width() - 100));
    QRandomGenerator random(79);
    for (int y = 0; y < big.height(); ++y) {
        uchar *row = big.scanLine(y);
        for (int x = 0; x < big.width(); ++x) {
            const quint32 r = random.bounded(1000u);
            if (r < 5)
                row[x] = 0;
            else if (r < 80)
                row[x] = uchar(qBound(0, int(row[x]) + int(random.bounded(81u)) - 40, 255));
        }
    }
    big.save(path);
    return path;
}

void stopLatency(const QDir &dir)
{
    const QString path = bigPicture(dir);
    const QSize size = QImageReader(path).size();
    out << QStringLiteral("Stop on a %1 x %2 noisy picture (%3 Mpixel):\n")
               .arg(size.width())
               .arg(size.height())
               .arg(double(size.width()) * size.height() / 1e6, 0, 'f', 1);
    OcrEngine engine;
    for (const int after : {200, 1000, 3000, 6000, 12000}) {
        std::atomic<bool> stop{false};
        QElapsedTimer sinceStop;
        std::thread stopper([&] {
            QThread::msleep(ulong(after));
            sinceStop.start();
            stop.store(true);
        });
        QElapsedTimer total;
        total.start();
        const OcrResult result = engine.read(path, &stop);
        stopper.join();
        out << QStringLiteral("  stop after %1 ms: %2 after the stop (%3)\n")
                   .arg(after)
                   .arg(result.stopped ? QStringLiteral("%1 ms").arg(sinceStop.elapsed()) : QStringLiteral("-"))
                   .arg(result.stopped ? QStringLiteral("stopped") : QStringLiteral("ended first, %1 ms").arg(total.elapsed()));
        out.flush();
    }
}

// The reading of the big picture in a child process of its own, whose peak memory is its
// maximum resident set.
void memory(const QDir &dir, const QString &self)
{
    const QString path = bigPicture(dir);
    for (const QString &spec : {QStringLiteral("chosen"), QStringLiteral("chosen budget=100000000")}) {
        const pid_t child = fork();
        if (child == 0) {
            execl(QFile::encodeName(self).constData(), "marqelo-ocr-bench", "--read-one", QFile::encodeName(path).constData(),
                  "--configs", spec.toUtf8().constData(), nullptr);
            _exit(127);
        }
        int status = 0;
        struct rusage usage {};
        wait4(child, &status, 0, &usage);
        out << QStringLiteral("Peak memory of one reading of the 79-Mpixel picture (%1): %2 MB\n")
                   .arg(spec)
                   .arg(usage.ru_maxrss / 1024);
        out.flush();
    }
}

} // namespace

int main(int argc, char **argv)
{
    // One core per process of the command line; the library's readings keep to their own
    // thread by themselves (OcrEngine), the variable being read before main() runs.
    qputenv("OMP_THREAD_LIMIT", "1");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption corpusOption(QStringLiteral("corpus"), QStringLiteral("pages made by marqelo-ocr-corpus"), QStringLiteral("DIR"));
    const QCommandLineOption lettersOption(QStringLiteral("letters"), QStringLiteral("letters when made here"), QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QStringLiteral("pages at once"), QStringLiteral("N"),
                                        QString::number(std::min(12, QThread::idealThreadCount())));
    const QCommandLineOption cliOption(QStringLiteral("cli"), QStringLiteral("command line models"), QStringLiteral("MODELS"),
                                       QStringLiteral("Arabic,ara,Arabic+eng,ara+eng"));
    const QCommandLineOption configsOption(QStringLiteral("configs"), QStringLiteral("library readings"), QStringLiteral("LIST"),
                                           QStringLiteral("chosen;chosen -orientation;chosen -denoise;chosen -background;"
                                                          "chosen -deskew;chosen +upscale;chosen -threshold;"
                                                          "chosen -junk;chosen -twins;chosen +invert;chosen lang=ara;chosen lang=Arabic+eng;"
                                                          "chosen lang=ara+eng;plain"));
    const QCommandLineOption onlyOption(QStringLiteral("only"), QStringLiteral("pages whose name holds TEXT"), QStringLiteral("TEXT"));
    const QCommandLineOption showOption(QStringLiteral("show"), QStringLiteral("print the texts of N pages"), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption throughputOption(QStringLiteral("throughput"), QStringLiteral("pages per minute"));
    const QCommandLineOption roundsOption(QStringLiteral("rounds"), QStringLiteral("throughput rounds"), QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption stopOption(QStringLiteral("stop"), QStringLiteral("stop latency"));
    const QCommandLineOption memoryOption(QStringLiteral("memory"), QStringLiteral("peak memory of a reading"));
    const QCommandLineOption readOneOption(QStringLiteral("read-one"), QStringLiteral("(internal) read one picture"), QStringLiteral("FILE"));
    const QCommandLineOption qualityOption(QStringLiteral("no-quality"), QStringLiteral("skip the error rates"));
    const QCommandLineOption dumpOption(QStringLiteral("dump"), QStringLiteral("write the first reading's texts into DIR"), QStringLiteral("DIR"));
    for (const auto *option : {&corpusOption, &lettersOption, &jobsOption, &cliOption, &configsOption, &onlyOption, &showOption,
                               &throughputOption, &roundsOption, &stopOption, &memoryOption, &readOneOption, &qualityOption, &dumpOption})
        parser.addOption(*option);
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(readOneOption)) {
        OcrEngine engine(settingsFrom(parser.value(configsOption)));
        const OcrResult result = engine.read(parser.value(readOneOption));
        return result.readable ? 0 : 1;
    }

    QTemporaryDir temporary;
    QString folder = parser.value(corpusOption);
    QString error;
    if (folder.isEmpty()) {
        folder = temporary.path();
        out << "Making the corpus in " << folder << " ...\n";
        out.flush();
        if (!OcrCorpus::write(folder, OcrCorpus::defaultFonts(), parser.value(lettersOption).toInt(), &error)) {
            out << error << "\n";
            return 1;
        }
    }
    const QDir dir(folder);
    QList<OcrCorpus::Page> pages = OcrCorpus::read(folder, &error);
    if (pages.isEmpty()) {
        out << error << "\n";
        return 1;
    }
    if (parser.isSet(onlyOption))
        pages.removeIf([&](const OcrCorpus::Page &page) { return !page.file.contains(parser.value(onlyOption)); });
    const int jobs = std::max(1, parser.value(jobsOption).toInt());
    out << pages.size() << " pages, " << jobs << " at a time\n\n";

    QString bestCli = QStringLiteral("Arabic");
    if (!parser.isSet(qualityOption)) {
        std::vector<std::pair<Reading, Summary>> clis;
        for (const QString &model : parser.value(cliOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            Reading reading = readWithCli(model, pages, dir, jobs);
            Summary summary = summarise(reading, pages);
            printSummary(reading, summary, int(pages.size()));
            clis.emplace_back(std::move(reading), std::move(summary));
        }
        std::optional<std::pair<Reading, Summary>> chosen;
        for (const QString &spec : parser.value(configsOption).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            Reading reading = readWithLibrary(spec.trimmed(), pages, dir, jobs);
            Summary summary = summarise(reading, pages);
            printSummary(reading, summary, int(pages.size()));
            if (!chosen)
                chosen.emplace(reading, summary);
        }
        if (chosen && parser.isSet(dumpOption)) {
            const QDir dumps(parser.value(dumpOption));
            QDir().mkpath(dumps.path());
            for (qsizetype i = 0; i < pages.size(); ++i) {
                QFile dump(dumps.filePath(pages[i].file + QStringLiteral(".txt")));
                if (dump.open(QIODevice::WriteOnly))
                    dump.write(chosen->first.texts[i].toUtf8());
            }
        }
        const int show = parser.value(showOption).toInt();
        for (int i = 0; chosen && i < std::min<int>(show, int(pages.size())); ++i)
            out << "--- " << pages[i].file << "\n" << chosen->first.texts[i] << "\n--- reference\n"
                << pages[i].lines.join(QLatin1Char('\n')) << "\n";
        if (!clis.empty() && chosen) {
            const auto best = std::min_element(clis.begin(), clis.end(), [](const auto &a, const auto &b) {
                return a.second.all.rate() < b.second.all.rate();
            });
            bestCli = best->first.name.section(QLatin1Char(' '), -1);
            printTable(chosen->second, best->second, best->first.name, pages);
        }
    }
    if (parser.isSet(throughputOption))
        throughput(pages, dir, jobs, bestCli, std::max(1, parser.value(roundsOption).toInt()));
    if (parser.isSet(stopOption))
        stopLatency(dir);
    if (parser.isSet(memoryOption))
        memory(dir, QCoreApplication::applicationFilePath());
    return 0;
}
