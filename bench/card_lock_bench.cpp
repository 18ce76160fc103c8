// marqelo-card-lock-bench: how evenly the card-counter lock serves workstations adding cards
// at the same time.
//
// Builds a temporary installation, then starts N processes of this program (the
// workstations), which all begin at one signal and each add K cards back to back as the card
// dialog adds them: CardActions with the dialog's wait for the lock (CardLockWaiter, on a
// QApplication without a screen) and the stored card read again under the lock, as the dialog
// shows it. Every Add reports how long it waited for the lock; every workstation how long its
// K cards took. Printed: per workstation its total time, its longest wait and its median
// wait; then the longest wait of all, the median, the spread of the totals (slowest / fastest)
// and the cards per second. The card numbers are checked: N x K cards, none twice.
//
// Usage: marqelo-card-lock-bench [--workstations N[,N...]] [--cards K] [--think MS] [--readers R] [--dir FOLDER]
//                                [--engines sqlite,postgresql]
//   --workstations: one round per count given (for example 1,4,8).
//   --engines: the rounds run on SQLite files and/or on a PostgreSQL cluster this program
//   starts in a temporary folder (Debian's postgresql package, flushing as a production
//   server does; MARQELO_BENCH_SERVER_NO_FSYNC=1 runs it without, to see what the flushes cost);
//   a table of cards per second per engine and count closes the run.
//   --think: a pause after each Add (a clerk between two cards); 0 adds back to back.
//   --readers: processes reading every text row of the archive over and over meanwhile (colleagues
//   searching), whose reads meet the cards' commits; the stores tried again are counted.

#include "CardActions.h"
#include "CardCounterLock.h"
#include "CardLockWaiter.h"
#include "CardStore.h"
#include "DataFiles.h"
#include "Database.h"
#include "InstallLayout.h"
#include "ServerCluster.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

struct Install
{
    QString root;
    QString appDir() const { return root; }
    QString dataDir() const { return root + QStringLiteral("/DataBase"); }
    QString serverDir() const { return root + QStringLiteral("/FileServer"); }
};

bool prepare(const Install &install, bool onServer, QString *error)
{
    const QDir root(install.root);
    if (!root.mkpath(QStringLiteral("COM")) || !root.mkpath(QStringLiteral("DataBase"))
        || !root.mkpath(QStringLiteral("FileServer/Ser1"))) {
        *error = QStringLiteral("cannot make the installation folders");
        return false;
    }
    if (onServer) {
        // A new database of the benchmark's cluster, named by the installation's engine.ini.
        ServerCluster::Cluster &cluster = ServerCluster::cluster();
        cluster.setDurable(!qEnvironmentVariableIsSet("MARQELO_BENCH_SERVER_NO_FSYNC"));
        const QString database = ServerCluster::newDatabaseName();
        if (!cluster.start(error) || !cluster.admin({QStringLiteral("CREATE DATABASE \"%1\"").arg(database)}, error)
            || !cluster.choiceFor(database).write(install.dataDir(), error))
            return false;
    }
    return Database::create(install.dataDir(), error)
        && DataFiles::writeNumber(InstallLayout::join(install.dataDir(), QString::fromLatin1(DataFiles::CurrentVolumeFile)), 1, error)
        && DataFiles::writeNumber(InstallLayout::join(install.dataDir(), QString::fromLatin1(DataFiles::VolumeSizeFile)),
                                  100'000'000, error)
        && DataFiles::writeLockByte(CardCounterLock::lockFilePath(install.dataDir()), 'A', error);
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

// One workstation: waits for "go" on standard input, adds `cards` cards, prints "W <ms>" per
// Add (its wait for the lock) and "T <ms>" at the end.
int runWorkstation(const Install &install, int id, int cards, int thinkMs)
{
    QTextStream out(stdout);
    out << "ready\n";
    out.flush();
    QTextStream in(stdin);
    if (in.readLine() != QLatin1String("go"))
        return 2;
    ArchiveContext ctx{install.appDir(), install.dataDir(), install.serverDir()};
    const CardActions actions(ctx, nullptr);
    const QString userClasses = QStringLiteral("@7@");
    QElapsedTimer total;
    total.start();
    int busyWaits = 0; // stores given up under the lock for a busy database
    for (int i = 0; i < cards; ++i) {
        CardDraft card;
        card.fields.date = QDate(2024, 5, 17);
        card.fields.name = QStringLiteral("بطاقة %1-%2").arg(id).arg(i);
        card.fields.classCodes = {QStringLiteral("7")};
        card.classNames = {QStringLiteral("عقود")};
        card.texts = {TextRow{1, QStringLiteral("نص"), QStringLiteral("نص البطاقة %1-%2").arg(id).arg(i)}};
        double waitedMs = 0;
        CardActions::Hooks hooks;
        hooks.takeLock = [&waitedMs](CardCounterLock &lock, QString *error) {
            QElapsedTimer waited;
            waited.start();
            const bool taken = CardLockWaiter::acquire(lock, nullptr, error);
            waitedMs = waited.nsecsElapsed() / 1e6;
            return taken;
        };
        hooks.waitForDatabase = [&install, &busyWaits](int attempt, QString *error) {
            ++busyWaits;
            return CardLockWaiter::waitForDatabase(install.dataDir(), attempt, nullptr, error);
        };
        hooks.showStored = [&install, &userClasses](int number, QStringList *) {
            CardStore(install.dataDir(), install.serverDir()).load(number, userClasses);
        };
        const CardActionResult result = actions.add(card, userClasses, hooks);
        if (result.outcome != CardActionResult::Outcome::Stored) {
            fprintf(stderr, "workstation %d, card %d: %s\n", id, i, qPrintable(result.messages.join(u' ')));
            return 1;
        }
        out << "W " << waitedMs << '\n';
        if (thinkMs > 0)
            QThread::msleep(thinkMs);
    }
    out << "T " << total.nsecsElapsed() / 1e6 << '\n';
    out << "B " << busyWaits << '\n';
    out.flush();
    return 0;
}

// A colleague searching the archive: reads every text row, again and again, until killed.
int runReader(const Install &install)
{
    QTextStream out(stdout);
    out << "ready\n";
    out.flush();
    for (;;) {
        QSqlQuery query(Database::connection(install.dataDir(), DbFile::Arch));
        query.setForwardOnly(true);
        if (query.exec(QStringLiteral("SELECT n1, s2, m1 FROM FILESERVER WHERE n3 = 55"))) {
            while (query.next()) {
            }
        }
        query.finish();
        QThread::msleep(2);
    }
}

struct Report
{
    QList<double> waits;
    double totalMs = 0;
    int busyWaits = 0;
};

// One round: an installation on the engine, `workstations` processes adding `cards` cards each.
bool runRound(bool onServer, int workstations, int cards, int thinkMs, int readers, const QString &dir,
              double *cardsPerSecond, double *longestWaitMs)
{
    std::unique_ptr<QTemporaryDir> sandbox = !dir.isEmpty()
        ? std::make_unique<QTemporaryDir>(dir + QStringLiteral("/card-lock-XXXXXX"))
        : std::make_unique<QTemporaryDir>();
    const Install install{sandbox->path()};
    QString error;
    if (!sandbox->isValid() || !prepare(install, onServer, &error)) {
        fprintf(stderr, "cannot prepare the installation: %s\n", qPrintable(error));
        return false;
    }

    std::vector<std::unique_ptr<QProcess>> readerProcesses;
    for (int r = 0; r < readers; ++r) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--reader"), install.root});
        if (!process->waitForReadyRead(30000)) {
            fprintf(stderr, "reader %d did not start\n", r);
            return false;
        }
        readerProcesses.push_back(std::move(process));
    }
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int id = 0; id < workstations; ++id) {
        auto process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::SeparateChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--worker"), install.root + QLatin1Char(':') + QString::number(id),
                        QStringLiteral("--cards"), QString::number(cards), QStringLiteral("--think"),
                        QString::number(thinkMs)});
        if (!process->waitForReadyRead(30000) || process->readLine().trimmed() != "ready") {
            fprintf(stderr, "workstation %d did not start\n", id);
            return false;
        }
        processes.push_back(std::move(process));
    }
    QElapsedTimer wall;
    wall.start();
    for (auto &process : processes) {
        process->write("go\n");
        process->waitForBytesWritten(-1);
    }
    std::vector<Report> reports(processes.size());
    for (size_t id = 0; id < processes.size(); ++id) {
        QProcess &process = *processes[id];
        if (!process.waitForFinished(-1) || process.exitCode() != 0) {
            fprintf(stderr, "workstation %zu failed: %s\n", id, process.readAllStandardError().constData());
            return false;
        }
        for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
            if (line.startsWith("W "))
                reports[id].waits.append(line.mid(2).toDouble());
            else if (line.startsWith("T "))
                reports[id].totalMs = line.mid(2).toDouble();
            else if (line.startsWith("B "))
                reports[id].busyWaits = line.mid(2).toInt();
        }
    }
    const double wallMs = wall.nsecsElapsed() / 1e6;
    for (auto &process : readerProcesses) {
        process->kill();
        process->waitForFinished();
    }

    // Every card once: N x K numbers, none twice.
    {
        QSqlQuery query(Database::connection(install.dataDir(), DbFile::Arch));
        query.exec(QStringLiteral("SELECT COUNT(DISTINCT n1), COUNT(*) FROM FILESERVER WHERE n1 > 0 AND n3 = 55"));
        query.next();
        const int distinct = query.value(0).toInt();
        const int rows = query.value(1).toInt();
        if (distinct != workstations * cards || rows != distinct) {
            fprintf(stderr, "expected %d cards, found %d numbers in %d rows\n", workstations * cards, distinct, rows);
            return false;
        }
    }

    QList<double> allWaits;
    double fastest = 1e300;
    double slowest = 0;
    printf("\n%s: %d workstations x %d cards, think %d ms, %d readers\n", onServer ? "PostgreSQL" : "SQLite", workstations,
           cards, thinkMs, readers);
    printf("workstation  total ms  longest wait ms  median wait ms  busy retries\n");
    int retries = 0;
    for (size_t id = 0; id < reports.size(); ++id) {
        const Report &r = reports[id];
        allWaits += r.waits;
        fastest = std::min(fastest, r.totalMs);
        slowest = std::max(slowest, r.totalMs);
        retries += r.busyWaits;
        printf("%11zu  %8.0f  %15.1f  %14.1f  %12d\n", id, r.totalMs,
               r.waits.isEmpty() ? 0.0 : *std::max_element(r.waits.cbegin(), r.waits.cend()), median(r.waits),
               r.busyWaits);
    }
    std::sort(allWaits.begin(), allWaits.end());
    const auto percentile = [&allWaits](double p) {
        return allWaits.isEmpty() ? 0.0 : allWaits.at(std::min<qsizetype>(allWaits.size() - 1, qsizetype(p * allWaits.size())));
    };
    printf("longest wait %.1f ms, median %.1f ms, 95th percentile %.1f ms\n", allWaits.isEmpty() ? 0.0 : allWaits.last(),
           percentile(0.5), percentile(0.95));
    printf("totals: fastest %.0f ms, slowest %.0f ms, spread %.2f\n", fastest, slowest, slowest / fastest);
    printf("%.1f cards per second (%.0f ms for all), %d stores tried again for a busy database\n",
           workstations * cards / (wallMs / 1000), wallMs, retries);
    *cardsPerSecond = workstations * cards / (wallMs / 1000);
    *longestWaitMs = allWaits.isEmpty() ? 0.0 : allWaits.last();
    Database::closeThreadConnections();
    return true;
}


} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("workstations"), QStringLiteral("processes adding cards, one round per count"),
                      QStringLiteral("N[,N...]"), QStringLiteral("8")});
    parser.addOption({QStringLiteral("engines"), QStringLiteral("sqlite, postgresql or both"), QStringLiteral("LIST"),
                      QStringLiteral("sqlite")});
    parser.addOption({QStringLiteral("cards"), QStringLiteral("cards each adds"), QStringLiteral("K"),
                      QStringLiteral("200")});
    parser.addOption({QStringLiteral("think"), QStringLiteral("pause after each Add"), QStringLiteral("MS"),
                      QStringLiteral("0")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("where the installation goes"), QStringLiteral("FOLDER")});
    parser.addOption({QStringLiteral("readers"), QStringLiteral("processes reading the archive meanwhile"),
                      QStringLiteral("R"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("worker"), QStringLiteral("(internal) run one workstation"), QStringLiteral("ROOT:ID")});
    parser.addOption({QStringLiteral("reader"), QStringLiteral("(internal) run one reader"), QStringLiteral("ROOT")});
    parser.process(app);
    const int cards = parser.value(QStringLiteral("cards")).toInt();
    const int thinkMs = parser.value(QStringLiteral("think")).toInt();

    if (parser.isSet(QStringLiteral("worker"))) {
        const QString worker = parser.value(QStringLiteral("worker"));
        const qsizetype colon = worker.lastIndexOf(QLatin1Char(':'));
        return runWorkstation({worker.left(colon)}, worker.mid(colon + 1).toInt(), cards, thinkMs);
    }

    if (parser.isSet(QStringLiteral("reader")))
        return runReader({parser.value(QStringLiteral("reader"))});

    const QStringList counts = parser.value(QStringLiteral("workstations")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList engines = parser.value(QStringLiteral("engines")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    const int readers = parser.value(QStringLiteral("readers")).toInt();
    struct Row
    {
        QString engine;
        int workstations;
        double cardsPerSecond;
        double longestWaitMs;
    };
    QList<Row> rows;
    for (const QString &engine : engines) {
        const bool onServer = engine == QLatin1String("postgresql");
        if (!onServer && engine != QLatin1String("sqlite")) {
            fprintf(stderr, "unknown engine %s (sqlite, postgresql)\n", qPrintable(engine));
            return 2;
        }
        for (const QString &count : counts) {
            Row row{onServer ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"), count.toInt(), 0, 0};
            if (!runRound(onServer, row.workstations, cards, thinkMs, readers, parser.value(QStringLiteral("dir")),
                          &row.cardsPerSecond, &row.longestWaitMs))
                return 1;
            rows.append(row);
        }
    }
    printf("\nengine      writers  cards/s  longest lock wait ms\n");
    for (const Row &row : rows)
        printf("%-10s  %7d  %7.1f  %20.1f\n", qPrintable(row.engine), row.workstations, row.cardsPerSecond, row.longestWaitMs);
    return 0;
}
