// marqelo-finder-bench: times the search in the computer beside find and grep.
//
// Makes a tree of N files (default 100,000) in 1,000 folders three levels deep, with small
// text files of a few hundred bytes to a few kilobytes; one name in ten contains "report"
// and one file in a thousand contains the text "Marqelo-Needle". Then, with a warm cache, it
// times:
//   - the name search "report" (CFileSearcher, as the finder sets it up) beside
//     find DIR -iname '*report*';
//   - the contained-text search beside grep -rl -i;
// taking the best of several runs of each, checks that both sides found the same files, and
// prints the times and the ratios (ours / theirs). find and grep run with LC_ALL=C, their
// fastest setting.
//
//   marqelo-finder-bench [--files N] [--runs R] [--dir FOLDER] [--keep]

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

// Best time in milliseconds of runs calls; *count gets the last call's result.
double best(int runs, const std::function<int()> &call, int *count)
{
    double fastest = std::numeric_limits<double>::max();
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        *count = call();
        fastest = std::min(fastest, timer.nsecsElapsed() / 1e6);
    }
    return fastest;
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

void compare(const QString &what, double ours, int ourCount, const QString &tool, double theirs, int theirCount)
{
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
    parser.addOptions({filesOption, runsOption, dirOption, keepOption});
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

    int ours = 0;
    int theirs = 0;
    const FileSearchCriteria byName = finderCriteria(root, QStringLiteral("report"));
    double t1 = best(runs, [&] { return runEngine(byName, false); }, &ours);
    double t2 = best(runs, [&] { return runTool(QStringLiteral("find"), {root, QStringLiteral("-iname"), QStringLiteral("*report*")}); }, &theirs);
    compare(QStringLiteral("name search"), t1, ours, QStringLiteral("find -iname"), t2, theirs);
    t1 = best(runs, [&] { return runEngine(byName, true); }, &ours);
    compare(QStringLiteral("name search with sizes and times"), t1, ours, QStringLiteral("find -iname"), t2, theirs);
    const FileSearchCriteria everything = finderCriteria(root, QString());
    t1 = best(runs, [&] { return runEngine(everything, false); }, &ours);
    t2 = best(runs, [&] { return runTool(QStringLiteral("find"), {root, QStringLiteral("-type"), QStringLiteral("f")}); }, &theirs);
    compare(QStringLiteral("every file"), t1, ours, QStringLiteral("find -type f"), t2, theirs);

    FileSearchCriteria byText = finderCriteria(root, QString());
    byText.flags |= FileSearchCriteria::ContainedText;
    byText.text = Needle.toLower();
    t1 = best(runs, [&] { return runEngine(byText, false); }, &ours);
    t2 = best(runs, [&] { return runTool(QStringLiteral("grep"), {QStringLiteral("-rl"), QStringLiteral("-i"), Needle.toLower(), root}); }, &theirs);
    compare(QStringLiteral("contained text"), t1, ours, QStringLiteral("grep -rl -i"), t2, theirs);
    return 0;
}
