/*
 * Runs the demo basket program as a separate process against a temporary installation and checks
 * what it leaves on disk. Each test sets up a home folder with a paths file and a sources file,
 * runs the program on it, then reads the sources file back; the first test also follows the
 * basket's index to its pages. The tests share only the helpers, since each has its own home.
 */
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "AgencyRecord.h"
#include "BasketIndexRecord.h"
#include "DataFiles.h"
#include "InstallLayout.h"
#include "PathsRecord.h"

// The demo's basket: pages a capture program could have dropped, with their index, registered
// as the first source of the workspace bar; a source the user set up is never replaced.
class TestDemoBasket : public QObject
{
    Q_OBJECT

    static QString program() { return qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-demo-basket"); }

    // An installation in home whose sources file holds rows as given.
    static QString install(const QString &home, const QList<AgencyRecord> &sources)
    {
        const QString dataDir = home + QStringLiteral("/DataBase");
        QDir().mkpath(dataDir);
        QDir().mkpath(InstallLayout::comDir(home));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, dataDir);
        paths.setField(PathsRecord::ServerDir, home + QStringLiteral("/FileServer"));
        paths.write(InstallLayout::pathsFile(home));
        AgencyRecord::writeAll(QDir(dataDir).filePath(QLatin1String(DataFiles::AgenciesFile)), sources);
        return QDir(dataDir).filePath(QLatin1String(DataFiles::AgenciesFile));
    }

    // Gives the program's exit code, or -1 when it could not be started or had not ended after 60
    // seconds, so a comparison with 0 fails in those cases too.
    static int run(const QString &home)
    {
        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home});
        return process.waitForFinished(60000) ? process.exitCode() : -1;
    }

private slots:
    void makesAndRegistersTheBasket()
    {
        QTemporaryDir home;
        // Both sources are of kind None, so the first is free to take and the second shows that
        // just one is used.
        const QString agencies = install(home.path(), {AgencyRecord{1, AgencyRecord::None, {}, {}},
                                                       AgencyRecord{2, AgencyRecord::None, {}, {}}});
        QCOMPARE(run(home.path()), 0);

        const QList<AgencyRecord> sources = AgencyRecord::readAll(agencies);
        QCOMPARE(sources.size(), 2);
        QCOMPARE(sources.first().kind, AgencyRecord::Images);
        const QString basket = sources.first().folder;
        QCOMPARE(basket, home.filePath(QStringLiteral("Demo basket")));
        QCOMPARE(sources.last().kind, AgencyRecord::None);

        const QList<BasketIndexRecord> records = BasketIndexRecord::readFrom(basket + QStringLiteral("/scan.idx"), 0);
        QCOMPARE(records.size(), 5);
        for (const BasketIndexRecord &record : records) {
            QString reason;
            const QString path = record.filePath(basket, &reason);
            // An image that cannot be loaded is null and has width 0, so this check also catches
            // missing or unreadable pages.
            QVERIFY2(QImage(path).width() > 1000, qPrintable(path + reason));
        }

        // A second run changes nothing.
        QCOMPARE(run(home.path()), 0);
        QCOMPARE(AgencyRecord::readAll(agencies), sources);
        // A run that appended to the index would give ten records here.
        QCOMPARE(BasketIndexRecord::readFrom(basket + QStringLiteral("/scan.idx"), 0).size(), 5);
    }

    void keepsASourceTheUserSetUp()
    {
        QTemporaryDir home;
        // The only source is already of kind Images, so the program finds none to take and must
        // still end with 0.
        const AgencyRecord mine{1, AgencyRecord::Images, QStringLiteral("الماسح"), QStringLiteral("/srv/scans")};
        const QString agencies = install(home.path(), {mine});
        QCOMPARE(run(home.path()), 0);
        QCOMPARE(AgencyRecord::readAll(agencies), QList<AgencyRecord>{mine});
    }
};

QTEST_MAIN(TestDemoBasket)
#include "tst_demobasket.moc"
