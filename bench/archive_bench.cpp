// marqelo-archive-bench: how long archiving takes beside a plain `cp -r` of the same files.
//
// Builds a temporary installation (databases, data files, COM/movrel from beside this
// program, a paths file naming the databases), then archives two cards: one with 200 attachments of 1 MB, one with a folder of
// 2,000 small files. For each it times ArchiveFiles (until the rows are written) and the
// copy program started by MovrelLauncher (until it has finished), and `cp -r` of the same
// sources in the same run, alone and followed by `diff -r` of the copy against its sources
// (a plain copy checked afterwards, which is what movrel does). Each case runs several times after one warm-up run, alternating
// which of the two copies goes first; the medians are printed.
//
// Usage: marqelo-archive-bench [--runs N] [--dir FOLDER] [--keep] [--more] [--only CASES] (FOLDER: where
// the sandbox goes; --more adds 500 files of 100 KB and 20 files of 20 MB; CASES, comma-separated
// among 1m, folder, 100k and 20m, runs only those, and lays out only their files, which keeps
// the sandbox small on a disk that has little room)

#include "ArchiveFiles.h"
#include "DataFiles.h"
#include "Database.h"
#include "MovrelLauncher.h"
#include "PathsRecord.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

struct Timing
{
    double rowsMs = 0;
    double finishedMs = 0;
    double cpMs = 0;
    double cpDiffMs = 0;     // cp -r and then diff -r
    double cpSyncDiffMs = 0; // cp -r, sync (the copies on the disk, as movrel's are), diff -r
};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

class Bench final
{
public:
    explicit Bench(const QString &root) : m_root(root) {}

    bool setUp(QString *error)
    {
        const QDir root(m_root);
        if (!root.mkpath(QStringLiteral("COM")) || !root.mkpath(QStringLiteral("DataBase"))
            || !root.mkpath(QStringLiteral("FileServer/Ser1"))
            || !root.mkpath(QStringLiteral("src/tree/Folder")) || !root.mkpath(QStringLiteral("cp"))) {
            *error = QStringLiteral("cannot lay out the sandbox in %1").arg(m_root);
            return false;
        }
        const QString movrel = QCoreApplication::applicationDirPath() + QStringLiteral("/movrel");
        if (!QFile::copy(movrel, path(QStringLiteral("COM/movrel")))) {
            *error = QStringLiteral("cannot copy %1 (build the movrel target)").arg(movrel);
            return false;
        }
        if (!Database::create(dataDir(), error)
            || !DataFiles::writeNumber(dataDir() + QStringLiteral("/CDSer.da"), 1, error)
            || !DataFiles::writeNumber(dataDir() + QStringLiteral("/CDSize.da~"), 0xFFFFFFFFu, error))
            return false;
        // The paths file names the database, so that movrel records the digests of what it
        // stores (and seals the volume each run leaves behind) as in an installation.
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, dataDir());
        paths.setField(PathsRecord::ServerDir, path(QStringLiteral("FileServer")));
        if (!paths.write(path(QStringLiteral("COM/pathes.txt")), error))
            return false;
        for (const FileSet &set : m_sets) {
            if (!QDir(m_root).mkpath(QStringLiteral("src/") + set.folder))
                return false;
            for (int i = 0; i < set.count; ++i) {
                if (!writeFile(path(QStringLiteral("src/%1/doc%2.bin").arg(set.folder).arg(i)), randomBytes(set.size)))
                    return false;
            }
        }
        for (int i = 0; i < 2000; ++i) {
            if (!writeFile(path(QStringLiteral("src/tree/Folder/page%1.txt").arg(i)), randomBytes(2048)))
                return false;
        }
        return true;
    }

    // Archives the given rows as a new card and copies the same sources with cp -r; cpFirst
    // swaps the order, so that neither side always meets the caches the other one left.
    // diffSource is the folder that holds exactly the cp sources, diffTarget the name of
    // its copy inside cp's target folder (empty: the target folder itself).
    std::optional<Timing> run(const QList<AttachmentRow> &rows, const QStringList &cpSources, const QString &diffSource,
                              const QString &diffTarget, bool cpFirst, QString *error)
    {
        Timing timing;
        if (cpFirst && !copyWithCp(cpSources, diffSource, diffTarget, &timing, error))
            return std::nullopt;
        if (!archive(rows, &timing, error))
            return std::nullopt;
        if (!cpFirst && !copyWithCp(cpSources, diffSource, diffTarget, &timing, error))
            return std::nullopt;
        return timing;
    }

    bool archive(QList<AttachmentRow> rows, Timing *timing, QString *error)
    {
        // A new, empty volume per run, so that the volume's size, which ArchiveFiles measures
        // first, does not grow with the number of runs.
        const QString volumeFile = dataDir() + QStringLiteral("/CDSer.da");
        const quint32 volume = DataFiles::readNumber(volumeFile).value_or(1) + 1;
        if (!DataFiles::writeNumber(volumeFile, volume, error)
            || !QDir().mkpath(path(QStringLiteral("FileServer/Ser%1").arg(volume))))
            return false;
        ::sync(); // earlier writes are not charged to this run
        CardFields card;
        card.number = ++m_card;
        card.name = QStringLiteral("bench");
        card.classCodes = {QStringLiteral("1")};
        QElapsedTimer clock;
        clock.start();
        const ArchiveResult result = ArchiveFiles({m_root, dataDir(), path(QStringLiteral("FileServer"))}, card, 1, rows);
        timing->rowsMs = clock.nsecsElapsed() / 1e6;
        if (!result.ok) {
            *error = result.error;
            return false;
        }
        MovrelLauncher launcher(m_root);
        QEventLoop loop;
        QStringList failed;
        QObject::connect(&launcher, &MovrelLauncher::finished, &loop, [&](const QStringList &items) {
            failed = items;
            loop.quit();
        });
        if (!launcher.start(MovrelLauncher::List::Archive, error))
            return false;
        loop.exec();
        timing->finishedMs = clock.nsecsElapsed() / 1e6;
        if (!failed.isEmpty()) {
            *error = QStringLiteral("not stored: ") + failed.join(QLatin1String(", "));
            return false;
        }
        return true;
    }

    bool copyWithCp(const QStringList &cpSources, const QString &diffSource, const QString &diffTarget,
                    Timing *timing, QString *error)
    {
        ::sync();
        const QString target = path(QStringLiteral("cp/%1").arg(m_cpRuns));
        QDir().mkpath(target);
        QElapsedTimer clock;
        clock.start();
        QProcess cp;
        cp.setProcessChannelMode(QProcess::ForwardedChannels);
        cp.start(QStringLiteral("cp"), QStringList{QStringLiteral("-r")} + cpSources + QStringList{target});
        if (!cp.waitForFinished(-1) || cp.exitCode() != 0) {
            *error = QStringLiteral("cp -r failed");
            return false;
        }
        timing->cpMs = clock.nsecsElapsed() / 1e6;
        QElapsedTimer syncClock;
        syncClock.start();
        QProcess::execute(QStringLiteral("sync"), {});
        const double syncMs = syncClock.nsecsElapsed() / 1e6;
        // diff reads what cp left in the page cache: a check of memory, not of the disk.
        QProcess diff;
        diff.setProcessChannelMode(QProcess::ForwardedChannels);
        diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), diffSource,
                                            diffTarget.isEmpty() ? target : target + QLatin1Char('/') + diffTarget});
        if (!diff.waitForFinished(-1) || diff.exitStatus() != QProcess::NormalExit || diff.exitCode() != 0) {
            *error = QStringLiteral("diff -r failed or found a difference");
            return false;
        }
        timing->cpSyncDiffMs = clock.nsecsElapsed() / 1e6;
        timing->cpDiffMs = timing->cpSyncDiffMs - syncMs;
        ++m_cpRuns;
        return true;
    }

    // A case of separate files: count files of size bytes each, in src/<folder>.
    struct FileSet
    {
        int count;
        qsizetype size;
        QString folder;
    };
    void addFiles(const FileSet &set) { m_sets.append(set); }

    QList<AttachmentRow> fileRows(const FileSet &set) const
    {
        QList<AttachmentRow> rows;
        for (int i = 0; i < set.count; ++i) {
            AttachmentRow row;
            row.name = QStringLiteral("doc%1.bin").arg(i);
            row.sourceFolder = path(QStringLiteral("src/%1/").arg(set.folder));
            row.size = set.size;
            rows.append(row);
        }
        return rows;
    }

    QStringList fileSources(const FileSet &set) const
    {
        QStringList sources;
        for (int i = 0; i < set.count; ++i)
            sources.append(path(QStringLiteral("src/%1/doc%2.bin").arg(set.folder).arg(i)));
        return sources;
    }

    QList<AttachmentRow> folderRows() const
    {
        AttachmentRow row;
        row.name = QStringLiteral("Folder");
        row.sourceFolder = path(QStringLiteral("src/tree/"));
        row.size = 2000 * 2048;
        row.withIcon = true;
        return {row};
    }

    QString path(const QString &name) const { return m_root + QLatin1Char('/') + name; }

private:
    QString dataDir() const { return path(QStringLiteral("DataBase")); }

    QString m_root;
    QList<FileSet> m_sets;
    int m_card = 0;
    int m_cpRuns = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times archiving beside cp -r of the same files."));
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs per case (default 5)."),
                                        QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the sandbox."),
                                       QStringLiteral("FOLDER"), QDir::tempPath());
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the sandbox afterwards."));
    const QCommandLineOption moreOption(QStringLiteral("more"),
                                        QStringLiteral("Also 500 files of 100 KB and 20 files of 20 MB."));
    const QCommandLineOption onlyOption(QStringLiteral("only"),
                                        QStringLiteral("Only these cases: 1m, folder, 100k, 20m (comma-separated)."),
                                        QStringLiteral("CASES"));
    parser.addOptions({runsOption, dirOption, keepOption, moreOption, onlyOption});
    parser.process(app);
    const QStringList only = parser.value(onlyOption).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const auto wanted = [&](const char *key, bool byDefault) {
        return only.isEmpty() ? byDefault : only.contains(QLatin1String(key));
    };
    const int runs = qMax(1, parser.value(runsOption).toInt());

    QTemporaryDir sandbox(parser.value(dirOption) + QStringLiteral("/marqelo-archive-bench-XXXXXX"));
    if (!sandbox.isValid()) {
        std::fprintf(stderr, "cannot make a sandbox in %s\n", qPrintable(parser.value(dirOption)));
        return 1;
    }
    sandbox.setAutoRemove(!parser.isSet(keepOption));
    Bench bench(sandbox.path());
    // Files of other sizes, so that the copy program is not tuned for one size only.
    const Bench::FileSet megabytes{200, 1 << 20, QStringLiteral("files")};
    const Bench::FileSet smaller{500, 100 << 10, QStringLiteral("files100k")};
    const Bench::FileSet larger{20, 20 << 20, QStringLiteral("files20m")};
    const bool more = parser.isSet(moreOption);
    if (wanted("1m", true))
        bench.addFiles(megabytes);
    if (wanted("100k", more))
        bench.addFiles(smaller);
    if (wanted("20m", more))
        bench.addFiles(larger);
    QString error;
    if (!bench.setUp(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    struct Case
    {
        const char *name;
        QList<AttachmentRow> rows;
        QStringList cpSources;
        QString diffSource;
        QString diffTarget;
    };
    QList<Case> cases;
    if (wanted("1m", true))
        cases.append({"200 files of 1 MB", bench.fileRows(megabytes), bench.fileSources(megabytes),
                      bench.path(QStringLiteral("src/files")), QString()});
    if (wanted("folder", true))
        cases.append({"1 folder of 2000 files of 2 KB", bench.folderRows(), {bench.path(QStringLiteral("src/tree/Folder"))},
                      bench.path(QStringLiteral("src/tree/Folder")), QStringLiteral("Folder")});
    if (wanted("100k", more))
        cases.append({"500 files of 100 KB", bench.fileRows(smaller), bench.fileSources(smaller),
                      bench.path(QStringLiteral("src/files100k")), QString()});
    if (wanted("20m", more))
        cases.append({"20 files of 20 MB", bench.fileRows(larger), bench.fileSources(larger),
                      bench.path(QStringLiteral("src/files20m")), QString()});
    std::printf("%-32s %9s %14s %10s %8s %14s %8s %18s %8s\n", "case (median of runs)", "rows ms", "copied ms", "cp -r ms",
                "ratio", "cp+diff ms", "ratio", "cp+sync+diff ms", "ratio");
    for (const auto &c : cases) {
        QList<double> rows, finished, cp, cpDiff, cpSyncDiff;
        // Run 0 warms up: the first writes into memory the system has not used yet are
        // slow in a virtual machine, whichever program makes them.
        for (int i = 0; i <= runs; ++i) {
            const std::optional<Timing> timing = bench.run(c.rows, c.cpSources, c.diffSource, c.diffTarget, i % 2 == 1,
                                                                &error);
            if (!timing) {
                std::fprintf(stderr, "%s: %s\n", c.name, qPrintable(error));
                return 1;
            }
            if (i == 0)
                continue;
            rows.append(timing->rowsMs);
            finished.append(timing->finishedMs);
            cp.append(timing->cpMs);
            cpDiff.append(timing->cpDiffMs);
            cpSyncDiff.append(timing->cpSyncDiffMs);
        }
        std::printf("%-32s %9.1f %14.1f %10.1f %8.2f %14.1f %8.2f %18.1f %8.2f\n", c.name, median(rows), median(finished),
                    median(cp), median(finished) / median(cp), median(cpDiff), median(finished) / median(cpDiff),
                    median(cpSyncDiff), median(finished) / median(cpSyncDiff));
    }
    std::printf("copied ms: from the start of ArchiveFiles until movrel has finished; ratio = copied / cp -r,\n"
                "then copied / (cp -r followed by diff -r of the copy against its sources),\n"
                "then copied / (cp -r, sync, diff -r): movrel's copies are flushed and read back from the disk\n"
                "each run archives into a new, empty volume\n");
    return 0;
}
