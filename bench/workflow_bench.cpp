// marqelo-workflow-bench: times the print-job workflow window over a large register.
//
// Fills a new database folder with a FLOW table of 100,000 jobs (titles, 500 customers,
// delivery dates over six years, stages entered at random, notes), then times, each several
// times, with the median printed:
//   - the window's query run plainly (every key in order), the figure the window is held to,
//   - opening the window: until its grid has painted the first page of jobs, and until every
//     job is a row of the grid,
//   - a search by a one-month delivery-date range, and by a customer (text contained in s2),
//     both through the window's Search button,
//   - saving a new job (New, type a title, Save).
//
// --engines sqlite,postgresql gives every figure on both engines in one run (the server a
// cluster started in a temporary folder for it).
//
//   QT_QPA_PLATFORM=offscreen marqelo-workflow-bench [--engines LIST] [--jobs N] [--runs N] [--dir FOLDER]

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <functional>

#include "CWorkflowDlg.h"
#include "Database.h"
#include "JobColumns.h"
#include "SqlDialect.h"
#include "ServerCluster.h"

namespace {

void print(const QString &text)
{
    // Encoded as UTF-8 because the register's texts are Arabic. The flush makes each figure appear
    // as soon as it is measured, even when the output goes to a pipe or a log.
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// Fills the register inside one transaction, reusing one prepared insert for every job. Returns
// false at the first statement that fails.
bool fill(const QString &dataDir, int jobs)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    // Without an explicit transaction each insert would be committed on its own, which would
    // dominate the filling time.
    if (!query.exec(QStringLiteral("BEGIN")))
        return false;
    // The 22 placeholders are bound by position, so the addBindValue calls below must keep exactly
    // this column order. Adding a column means adding its placeholder and its bind call at the
    // same place.
    query.prepare(QStringLiteral("INSERT INTO FLOW (n2, s12, s9, s1, s2, n3, s8, d6, s3, s10, s4, d7, b1, n4, s5, "
                                 "d8, b2, n5, s6, d9, b3, s7) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                 "?, ?, ?, ?, ?, ?, ?)"));
    // The fixed seed gives the same register on each run with the same job count, so timings and
    // row counts can be compared. An added, removed or reordered draw changes the values that
    // follow it.
    QRandomGenerator random(20261215);
    const QStringList titles = QStringLiteral("كتاب دفتر مجلة نشرة ملصق تقويم دليل استمارة بطاقة كراسة").split(QLatin1Char(' '));
    const QString empty = QStringLiteral("");
    const QDate first(2020, 1, 1);
    const SqlDialect &dialect = SqlDialect::current();
    for (int n = 1; n <= jobs; ++n) {
        // The offset runs from 0 to 2189 days, so due dates fall between 2020-01-01 and
        // 2025-12-29. The month searched later, March 2024, therefore holds about 31/2190 of the
        // jobs, some 1,400 of 100,000.
        const QDate due = first.addDays(random.bounded(6 * 365));
        const int stage = random.bounded(4); // stages entered so far
        // Entered stages are dated 10, 7 and 4 days before delivery; the others get 1999-01-01.
        // With stage = 2, stages 0 and 1 get due - 10 and due - 7, stage 2 gets the 1999 date, and
        // the flags b1, b2, b3 bound below become 1, 1, 0.
        const auto stageDate = [&](int s) {
            return dialect.dateValue((s < stage ? due.addDays(-10 + 3 * s) : QDate(1999, 1, 1)).startOfDay());
        };
        query.addBindValue(n);
        query.addBindValue(QStringLiteral("و/%1").arg(n));
        query.addBindValue(n % 3 ? empty : QStringLiteral("تجاري %1").arg(n % 97));
        query.addBindValue(titles.at(n % titles.size()) + QLatin1Char(' ') + QString::number(random.bounded(1000)));
        // Numbers run from 0 to 499, so customer 123 owns about one job in 500. No number has four
        // digits, so a search for text containing "123" after the prefix cannot match another
        // customer.
        query.addBindValue(QStringLiteral("جهة رقم %1").arg(random.bounded(500)));
        query.addBindValue(100 * (1 + random.bounded(50)));
        query.addBindValue(QStringLiteral("نسخة"));
        query.addBindValue(dialect.dateValue(due.startOfDay()));
        query.addBindValue(QStringLiteral("مونتاج"));
        query.addBindValue(QStringLiteral("GTO/1"));
        query.addBindValue(n % 5 ? empty : QStringLiteral("ملاحظة الجهة"));
        query.addBindValue(stageDate(0));
        query.addBindValue(stage > 0 ? 1 : 0);
        query.addBindValue(n);
        query.addBindValue(empty);
        query.addBindValue(stageDate(1));
        query.addBindValue(stage > 1 ? 1 : 0);
        query.addBindValue(n);
        query.addBindValue(empty);
        query.addBindValue(stageDate(2));
        query.addBindValue(stage > 2 ? 1 : 0);
        query.addBindValue(empty);
        // After exec the next addBindValue starts again at the first placeholder, which lets the
        // loop reuse the statement.
        if (!query.exec()) {
            print(query.lastError().text());
            return false;
        }
    }
    QSqlQuery settings(db);
    // Row sn = 1 receives the job count in n9, which equals the highest n2 inserted above.
    settings.prepare(QStringLiteral("UPDATE FLOW SET n9 = ?, s1 = 'نسخة' WHERE sn = 1"));
    settings.addBindValue(jobs);
    // The COMMIT runs only if the update succeeded, so the jobs and this setting are stored
    // together.
    return settings.exec() && query.exec(QStringLiteral("COMMIT"));
}

// Median of runs timings of fn, in milliseconds.
double median(int runs, const std::function<void()> &before, const std::function<void()> &fn)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        // Preparation runs before the timer starts, so its cost stays out of the figure.
        before();
        QElapsedTimer timer;
        timer.start();
        fn();
        times.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 7 runs this is index 3, the fourth smallest. An even count takes the upper of the two
    // middle values: 6 runs also give index 3.
    return times.at(times.size() / 2);
}

// Finds a dialog button by object name: id 1065 looks for "button1065".
QToolButton *button(QWidget *dialog, int id)
{
    return dialog->findChild<QToolButton *>(QStringLiteral("button%1").arg(id));
}

// Counts the paints of a widget and notes when the first one began, on the clock given.
class PaintWatch final : public QObject
{
public:
    int paints = 0;
    const QElapsedTimer *clock = nullptr;
    double firstMs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paints++ == 0 && clock)
            firstMs = clock->nsecsElapsed() / 1e6;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until done() holds.
void runUntil(const std::function<bool()> &done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

// Every figure on one engine: SQLite files in a folder, or a database of a PostgreSQL cluster.
static int benchmark(const QCommandLineParser &parser, bool onServer, int jobs, int runs)
{
    QTemporaryDir temporary;
    const QString dataDir = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : temporary.path();
    QString error;
    print(QStringLiteral("\n%1").arg(onServer ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite")));
    if (onServer) {
        // A new database of a cluster started for the run, flushing as a production server does.
        ServerCluster::Cluster &cluster = ServerCluster::cluster();
        cluster.setDurable(true);
        const QString database = ServerCluster::newDatabaseName();
        if (!cluster.start(&error) || !cluster.admin({QStringLiteral("CREATE DATABASE \"%1\"").arg(database)}, &error)
            || !cluster.choiceFor(database).write(dataDir, &error)) {
            print(error);
            return 1;
        }
    }
    if (!Database::create(dataDir, &error)) {
        print(error);
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!fill(dataDir, jobs))
        return 1;
    print(QStringLiteral("register of %1 jobs written in %2 ms").arg(jobs).arg(timer.elapsed()));
    if (onServer) { // the planner's figures for the new rows, as autovacuum would gather them
        QSqlQuery analyze(Database::connection(dataDir, DbFile::Arch));
        analyze.exec(QStringLiteral("ANALYZE"));
    }

    // The query the window opens with, run plainly: every key in order, nothing kept.
    const double plain = median(runs, [] {}, [&] {
        QSqlQuery select(Database::connection(dataDir, DbFile::Arch));
        select.setForwardOnly(true);
        select.exec(QStringLiteral("SELECT sn FROM FLOW WHERE sn > 1 ORDER BY n2, sn"));
        qint64 sum = 0;
        while (select.next())
            sum += select.value(0).toLongLong();
        if (sum == 0)
            print(QStringLiteral("no jobs read"));
    });
    print(QStringLiteral("plain SQL of the window's query (every key, in order): %1 ms").arg(plain, 0, 'f', 1));

    const double read = median(runs, [] {}, [&] {
        JobRegister reg(dataDir, QStringLiteral("MASTER"));
        reg.open();
    });
    print(QStringLiteral("read the register (no window): %1 ms").arg(read, 0, 'f', 1));
    {
        // What the register holds once open with its first page read: heap bytes in use, the
        // large blocks the allocator maps on their own included.
        const auto inUse = [] {
            const struct mallinfo2 info = mallinfo2();
            return info.uordblks + info.hblkhd;
        };
        const size_t before = inUse();
        JobRegister reg(dataDir, QStringLiteral("MASTER"));
        reg.open();
        reg.sheet().text(0, JobColumns::Title); // the first page, as the grid shows it
        const size_t after = inUse();
        print(QStringLiteral("the open register holds %1 MB").arg(double(after - before) / 1e6, 0, 'f', 1));
    }

    {
        JobRegister reg(dataDir, QStringLiteral("MASTER"));
        reg.open();
        JobCriteria byDate;
        byDate.useDates = true;
        byDate.fromDate = QDate(2024, 3, 1);
        byDate.toDate = QDate(2024, 3, 31);
        JobCriteria byOwner;
        byOwner.owner = QStringLiteral("جهة رقم 123");
        for (const JobCriteria &criteria : {byDate, byOwner}) {
            const double ms = median(runs, [] {}, [&] {
                reg.search(criteria);
                reg.sheet().text(0, JobColumns::Title); // the first page, as the grid shows it
            });
            print(QStringLiteral("search by %1 (no window): %2 ms (%3 rows)")
                      .arg(criteria.useDates ? QStringLiteral("date") : QStringLiteral("customer"))
                      .arg(ms, 0, 'f', 1)
                      .arg(reg.sheet().rowCount()));
        }
    }

    std::unique_ptr<CWorkflowDlg> dialog;
    PaintWatch watch;
    QList<double> shownTimes;
    QList<double> wholeTimes;
    for (int i = 0; i < runs; ++i) {
        dialog.reset();
        watch.paints = 0;
        QElapsedTimer timer;
        timer.start();
        watch.clock = &timer;
        dialog = std::make_unique<CWorkflowDlg>(dataDir, QStringLiteral("MASTER"));
        dialog->grid()->viewport()->installEventFilter(&watch);
        dialog->show();
        runUntil([&] { return watch.paints > 0; });
        // Taken when the paint began: what the rows cost to show, without the painting itself.
        shownTimes.append(watch.firstMs);
        runUntil([&] { return dialog->grid()->model()->rowCount() == jobs; });
        wholeTimes.append(timer.nsecsElapsed() / 1e6);
    }
    std::sort(shownTimes.begin(), shownTimes.end());
    std::sort(wholeTimes.begin(), wholeTimes.end());
    watch.clock = nullptr;
    const double shown = shownTimes.at(runs / 2);
    print(QStringLiteral("open the window: first page painted in %1 ms, %2 x the plain SQL")
              .arg(shown, 0, 'f', 1)
              .arg(shown / plain, 0, 'f', 2));
    print(QStringLiteral("open the window: all %1 rows in the grid after %2 ms")
              .arg(dialog->grid()->model()->rowCount())
              .arg(wholeTimes.at(runs / 2), 0, 'f', 1));
    QTest::qWaitForWindowExposed(dialog.get());

    auto *useDates = dialog->findChild<QCheckBox *>(QStringLiteral("check1008"));
    auto *fromDate = dialog->findChild<QDateEdit *>(QStringLiteral("date1058"));
    auto *toDate = dialog->findChild<QDateEdit *>(QStringLiteral("date1059"));
    auto *owner = dialog->findChild<QLineEdit *>(QStringLiteral("edit1003"));
    // Until the grid has painted the search's first page and holds every row it found.
    const auto searchNow = [&] {
        watch.paints = 0;
        button(dialog.get(), 1065)->click();
        runUntil([&] { return watch.paints > 0 && !dialog->jobRegister().hasRestToRead(); });
    };

    useDates->setChecked(true);
    fromDate->setDate(QDate(2024, 3, 1));
    toDate->setDate(QDate(2024, 3, 31));
    const double byDate = median(runs, [] {}, searchNow);
    print(QStringLiteral("search by delivery date (March 2024): %1 ms (%2 rows)")
              .arg(byDate, 0, 'f', 1)
              .arg(dialog->grid()->model()->rowCount()));

    useDates->setChecked(false);
    owner->setText(QStringLiteral("جهة رقم 123"));
    const double byCustomer = median(runs, [] {}, searchNow);
    print(QStringLiteral("search by customer: %1 ms (%2 rows)").arg(byCustomer, 0, 'f', 1).arg(dialog->grid()->model()->rowCount()));

    const double save = median(runs, [&] { button(dialog.get(), 1055)->click(); }, [&] {
        const int row = dialog->grid()->model()->rowCount() - 1;
        dialog->grid()->model()->setData(dialog->grid()->model()->index(row, JobColumns::Title), QStringLiteral("عمل جديد"));
        button(dialog.get(), 1057)->click();
    });
    print(QStringLiteral("save a new job: %1 ms").arg(save, 0, 'f', 1));
    dialog.reset();
    Database::closeThreadConnections();
    return 0;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("jobs"), QStringLiteral("jobs in the register"), QStringLiteral("N"), QStringLiteral("100000")});
    parser.addOption({QStringLiteral("runs"), QStringLiteral("runs per figure"), QStringLiteral("N"), QStringLiteral("7")});
    parser.addOption({QStringLiteral("dir"), QStringLiteral("database folder to use"), QStringLiteral("FOLDER")});
    parser.addOption({QStringLiteral("engines"), QStringLiteral("sqlite, postgresql or both"), QStringLiteral("LIST"),
                      QStringLiteral("sqlite")});
    parser.process(app);
    const int jobs = parser.value(QStringLiteral("jobs")).toInt();
    const int runs = parser.value(QStringLiteral("runs")).toInt();

    for (const QString &engine : parser.value(QStringLiteral("engines")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (engine != QLatin1String("sqlite") && engine != QLatin1String("postgresql")) {
            print(QStringLiteral("unknown engine %1 (sqlite, postgresql)").arg(engine));
            return 2;
        }
        if (const int code = benchmark(parser, engine == QLatin1String("postgresql"), jobs, runs); code != 0)
            return code;
    }
    return 0;
}
