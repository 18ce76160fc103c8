// marqelo-audit-bench: how fast the audit hashes the stored files beside sha256sum.
//
// Builds a temporary archive (databases, paths, one volume) of FILES stored files of SIZE MB,
// then times, in the same run and on the same files (read once before, so every run reads them
// from the page cache): `sha256sum` over all of them (one process, one core), the same split over
// every core (`xargs -P <cores> sha256sum`), and ArchiveAudit re-hashing them on every core. The
// medians of RUNS runs are printed with the audit's throughput as a share of each.
//
// Usage: marqelo-audit-bench [--files N] [--size MB] [--runs N] [--dir FOLDER]

#include "ArchiveAudit.h"
#include "DataFiles.h"
#include "Database.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double timed(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForFinished(-1);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption filesOption(QStringLiteral("files"), QStringLiteral("Stored files (default 400)."), QStringLiteral("N"), QStringLiteral("400"));
    const QCommandLineOption sizeOption(QStringLiteral("size"), QStringLiteral("MB per file (default 4)."), QStringLiteral("MB"), QStringLiteral("4"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("Runs (default 5)."), QStringLiteral("N"), QStringLiteral("5"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Folder for the sandbox."), QStringLiteral("FOLDER"), QDir::tempPath());
    parser.addOptions({filesOption, sizeOption, runsOption, dirOption});
    parser.process(app);
    const int files = std::max(1, parser.value(filesOption).toInt());
    const qint64 size = qint64(std::max(1, parser.value(sizeOption).toInt())) << 20;
    const int runs = std::max(1, parser.value(runsOption).toInt());

    QTemporaryDir sandbox(parser.value(dirOption) + QStringLiteral("/marqelo-audit-bench-XXXXXX"));
    const QString data = sandbox.filePath(QStringLiteral("DataBase"));
    const QString server = sandbox.filePath(QStringLiteral("FileServer"));
    const QString volume = server + QStringLiteral("/Ser1");
    QDir().mkpath(data);
    QDir().mkpath(volume);
    QString error;
    if (!Database::create(data, &error) || !DataFiles::writeNumber(data + QStringLiteral("/CDSer.da"), 1)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    {
        QSqlDatabase db = Database::connection(data, DbFile::Arch);
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (?, ?, 1, ?, 'Ser1')"));
        QByteArray bytes(int(size), Qt::Uninitialized);
        QStringList names;
        for (int i = 0; i < files; ++i) {
            QRandomGenerator(i).fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString name = QStringLiteral("f%1.bin").arg(i);
            QFile f(volume + QStringLiteral("/%1&1&").arg(i + 1) + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write the files\n");
                return 1;
            }
            insert.addBindValue(i + 1);
            insert.addBindValue(1);
            insert.addBindValue(name);
            insert.exec();
        }
        db.commit();
    }
    const ArchiveAudit audit(data, server);
    ArchiveAudit::Options options;
    options.seal = false;
    audit.run(options); // records the digests and reads every file once
    const QStringList all = QDir(volume).entryList({QStringLiteral("*&*")}, QDir::Files);
    const int cores = QThread::idealThreadCount();
    const QString list = sandbox.filePath(QStringLiteral("files.txt"));
    {
        QFile f(list);
        f.open(QIODevice::WriteOnly);
        f.write(all.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    QList<double> one, many, ours;
    for (int r = 0; r < runs; ++r) {
        one.append(timed(QStringLiteral("sha256sum"), all, volume));
        many.append(timed(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("tr '\\n' '\\0' < '%1' | xargs -0 -n %2 -P %3 sha256sum")
                                                     .arg(list).arg(std::max(1, files / cores)).arg(cores)},
                          volume));
        QElapsedTimer clock;
        clock.start();
        const ArchiveAudit::Report report = audit.run(options);
        ours.append(clock.nsecsElapsed() / 1e6);
        if (!report.sound() || report.findings.size() != 0) {
            std::fprintf(stderr, "unexpected findings\n");
            return 1;
        }
    }
    const double mb = double(files) * double(size) / 1e6;
    std::printf("%d files of %lld MB (%.0f MB), %d cores, median of %d runs\n", files, size >> 20, mb, cores, runs);
    std::printf("%-36s %10s %10s %12s\n", "", "ms", "MB/s", "audit share");
    std::printf("%-36s %10.0f %10.0f %11.0f%%\n", "sha256sum (one process)", median(one), mb / median(one) * 1000,
                median(one) / median(ours) * 100);
    std::printf("%-36s %10.0f %10.0f %11.0f%%\n", "xargs -P cores sha256sum", median(many), mb / median(many) * 1000,
                median(many) / median(ours) * 100);
    std::printf("%-36s %10.0f %10.0f\n", "marqelo audit (every core)", median(ours), mb / median(ours) * 1000);
    Database::closeThreadConnections();
    return 0;
}
