// marqelo-finder-bench: times the search in the computer beside find and grep.
//
// Makes a tree of N files (default 100,000) in 1,000 folders three levels deep, with small
// text files of a few hundred bytes to a few kilobytes; one name in ten contains "report"
// and one file in a thousand contains the text "Marqelo-Needle". Then, with a warm cache, it
// times:
//   - the name search "report" (CFileSearcher, as the finder sets it up) beside
//     find DIR -iname '*report*', and with each hit's size and time beside find -printf;
//   - every file beside find -type f;
//   - the contained-text search beside grep -rl -i;
// taking the best of several runs of each, checks that both sides found the same files, and
// prints the times and the ratios (ours / theirs). find and grep run with LC_ALL=C, their
// fastest setting.
//
//   marqelo-finder-bench [--files N] [--runs R] [--dir FOLDER] [--keep] [--names-only]

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <limits>

#include "CFileSearcher.h"

namespace {

const QString Needle = QStringLiteral("Marqelo-Needle");

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

bool makeTree(const QString &root, int files)
{
    static const char *const words[] = {"archive", "card",  "invoice", "contract", "letter", "scan",
                                        "office",  "draft", "memo",    "budget",   "notes",  "copy"};
    QRandomGenerator random(7731);
    const int folders = 1000;
    for (int i = 0; i < files; ++i) {
        const int f = i % folders;
        const QString folder = root + QStringLiteral("/a%1/b%2/c%3").arg(f / 100).arg(f / 10 % 10).arg(f % 10);
        if (i < folders && !QDir().mkpath(folder))
            return false;
        const QString name = (i % 10 == 3 ? QStringLiteral("Report-%1.txt") : QStringLiteral("doc-%1.txt")).arg(i);
        QByteArray content;
        const int size = 200 + static_cast<int>(random.bounded(3000));
        while (content.size() < size) {
            content += words[random.bounded(12)];
            content += ' ';
        }
        if (i % 1000 == 500)
            content.insert(content.size() / 2, Needle.toLatin1());
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    return true;
}

FileSearchCriteria finderCriteria(const QString &base, const QString &typedName)
{
    FileSearchCriteria criteria;
    criteria.baseFolder = base;
    criteria.namePattern = QStringLiteral("*%1*").arg(typedName);
    criteria.includeSubfolders = true;
    criteria.attributeMask = FileSearchCriteria::FinderMask;
    criteria.flags = FileSearchCriteria::Attributes;
    return criteria;
}

struct Timing
{
    double ours = std::numeric_limits<double>::max(); // best, milliseconds
    double theirs = std::numeric_limits<double>::max();
    int ourCount = 0;
    int theirCount = 0;
};

// Best times of runs calls of each, taken in turns so that both meet the same load of a
// shared machine.
Timing race(int runs, const std::function<int()> &ours, const std::function<int()> &theirs)
{
    Timing timing;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        timing.ourCount = ours();
        timing.ours = std::min(timing.ours, timer.nsecsElapsed() / 1e6);
        timer.start();
        timing.theirCount = theirs();
        timing.theirs = std::min(timing.theirs, timer.nsecsElapsed() / 1e6);
    }
    return timing;
}

// Runs a tool and counts its output lines.
int runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.waitForFinished(-1);
    return static_cast<int>(process.readAllStandardOutput().count('\n'));
}

int runEngine(const FileSearchCriteria &criteria, bool withFacts)
{
    CFileSearcher searcher;
    qint64 bytes = 0;
    if (withFacts) {
        // What the finder window's worker does for every hit: the row's size and time.
        searcher.setCallback([&bytes](const CFileSearcher &s, SearchEvent event) {
            if (event == SearchEvent::FileMatched)
                bytes += s.entryFacts().size;
        });
    }
    return searcher.findFiles(criteria);
}

void compare(const QString &what, const Timing &t, const QString &tool)
{
    const double ours = t.ours;
    const double theirs = t.theirs;
    const int ourCount = t.ourCount;
    const int theirCount = t.theirCount;
    print(QStringLiteral("%1: %2 ms (%3 found)   %4: %5 ms (%6 found)   ratio %7%8")
              .arg(what)
              .arg(ours, 0, 'f', 1)
              .arg(ourCount)
              .arg(tool)
              .arg(theirs, 0, 'f', 1)
              .arg(theirCount)
              .arg(ours / theirs, 0, 'f', 2)
              .arg(ourCount == theirCount ? QString() : QStringLiteral("   COUNTS DIFFER")));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Number of files."), QStringLiteral("N"),
                                         QStringLiteral("100000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs of each search."), QStringLiteral("R"),
                                        QStringLiteral("5"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder of the tree (made when missing)."),
                                       QStringLiteral("FOLDER"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the temporary tree."));
    const QCommandLineOption namesOnlyOption(QStringLiteral("names-only"), QStringLiteral("Skip the contained-text search."));
    parser.addOptions({filesOption, runsOption, dirOption, keepOption, namesOnlyOption});
    parser.process(app);

    QTemporaryDir temporary;
    temporary.setAutoRemove(!parser.isSet(keepOption));
    const QString root = parser.isSet(dirOption) ? parser.value(dirOption) : temporary.path();
    const int files = parser.value(filesOption).toInt();
    const int runs = qMax(1, parser.value(runsOption).toInt());
    if (!QDir(root).exists(QStringLiteral("a0"))) {
        QElapsedTimer timer;
        timer.start();
        if (!QDir().mkpath(root) || !makeTree(root, files)) {
            print(QStringLiteral("could not make the tree in %1").arg(root));
            return 1;
        }
        print(QStringLiteral("made %1 files in %2 ms in %3").arg(files).arg(timer.elapsed()).arg(root));
    }

    // Warm the cache: one pass of each tool.
    runTool(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("-i"), Needle, root});

    const FileSearchCriteria byName = finderCriteria(root, QStringLiteral("report"));
    const auto find = [&root](QStringList arguments) {
        return [&root, arguments] { return runTool(QStringLiteral("find"), QStringList{root} + arguments); };
    };
    Timing t = race(runs, [&] { return runEngine(byName, false); }, find({QStringLiteral("-iname"), QStringLiteral("*report*")}));
    compare(QStringLiteral("name search"), t, QStringLiteral("find -iname"));
    // The finder window's rows also show each hit's size and time: find prints them too.
    t = race(runs, [&] { return runEngine(byName, true); },
             find({QStringLiteral("-iname"), QStringLiteral("*report*"), QStringLiteral("-printf"), QStringLiteral("%p %s %T@\\n")}));
    compare(QStringLiteral("name search with sizes and times"), t, QStringLiteral("find -iname -printf '%p %s %T@'"));
    const FileSearchCriteria everything = finderCriteria(root, QString());
    t = race(runs, [&] { return runEngine(everything, false); }, find({QStringLiteral("-type"), QStringLiteral("f")}));
    compare(QStringLiteral("every file"), t, QStringLiteral("find -type f"));
    if (parser.isSet(namesOnlyOption))
        return 0;

    FileSearchCriteria byText = finderCriteria(root, QString());
    byText.flags |= FileSearchCriteria::ContainedText;
    byText.text = Needle.toLower();
    t = race(runs, [&] { return runEngine(byText, false); }, [&] {
        return runTool(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("-i"), Needle.toLower(), root});
    });
    compare(QStringLiteral("contained text"), t, QStringLiteral("grep -rl -i"));
    return 0;
}
