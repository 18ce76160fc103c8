#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "Database.h"
#include "InstallLayout.h"
#include "OcrPage.h"
#include "OcrQueue.h"
#include "PathsRecord.h"

#include <csignal>

// The program that reads the archive's pictures without windows: killed in the middle of the
// queue, its next start reads the rest, and no picture is left unread; stopped, it gives
// back the picture it was reading.
class TestMarqeloOcr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_dataDir;
    QString m_serverDir;

    QString program() const { return qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-ocr"); }

    // An installation in home with its paths file, an empty archive and a file-server volume.
    static void install(const QString &home, QString *dataDir, QString *serverDir)
    {
        *dataDir = home + QStringLiteral("/DataBase");
        *serverDir = home + QStringLiteral("/FileServer");
        QVERIFY(QDir().mkpath(*dataDir));
        QVERIFY(QDir().mkpath(*serverDir + QStringLiteral("/Ser1")));
        QVERIFY(QDir().mkpath(InstallLayout::comDir(home)));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, *dataDir);
        paths.setField(PathsRecord::ServerDir, *serverDir);
        QVERIFY(paths.write(InstallLayout::pathsFile(home)));
        QString error;
        QVERIFY2(Database::create(*dataDir, &error), qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        install(m_home.path(), &m_dataDir, &m_serverDir);
    }

    void killedMidQueueLosesNothing()
    {
        constexpr int pages = 4;
        QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch);
        for (int item = 1; item <= pages; ++item) {
            const QString name = QStringLiteral("page%1.png").arg(item);
            QVERIFY(OcrPage::render(OcrPage::lines(item), item % 2 == 0)
                        .save(QStringLiteral("%1/Ser1/9&%2&%3").arg(m_serverDir).arg(item).arg(name)));
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (9, ?, 2, ?, 'Ser1')"));
            query.addBindValue(item);
            query.addBindValue(name);
            QVERIFY(query.exec());
        }

        // Killed without warning once the first picture is stored, while it reads the second.
        QProcess first;
        first.start(program(), {QStringLiteral("--home"), m_home.path()});
        QVERIFY(first.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAllStandardOutput()).contains("1 من 4"), 120000);
        first.kill();
        QVERIFY(first.waitForFinished());

        OcrQueue queue(db, m_serverDir);
        QVERIFY(queue.counts().done < pages);

        // Two workers finish the queue together, whatever the number of cores here.
        QProcess second;
        second.start(program(), {QStringLiteral("--home"), m_home.path(), QStringLiteral("--workers"), QStringLiteral("2")});
        QVERIFY(second.waitForFinished(300000));
        QCOMPARE(second.exitCode(), 0);
        // It counts what was left when it started, and ends with all of it read.
        const QString last = QString::fromUtf8(second.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last();
        QVERIFY2(QRegularExpression(QStringLiteral("^قراءة الصور: (\\d+) من \\1$")).match(last).hasMatch(), qPrintable(last));
        QCOMPARE(queue.counts().done, pages);
        for (int item = 1; item <= pages; ++item) {
            QCOMPARE(queue.entry(9, item)->state, OcrQueue::Done);
            QVERIFY(queue.entry(9, item)->text.contains(QStringLiteral("5531")));
        }
    }

    // Ctrl+C or a stop from the system in the middle of a long picture: the program ends
    // normally and gives the picture back, so another workstation reads it at once instead
    // of waiting for the claim's lease.
    void stoppedMidPictureGivesItBack_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("Ctrl+C") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void stoppedMidPictureGivesItBack()
    {
        QFETCH(int, signal);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir, serverDir;
        install(home.path(), &dataDir, &serverDir);
        QVERIFY(OcrPage::tall(4).save(serverDir + QStringLiteral("/Ser1/9&1&tall.png")));
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (9, 1, 2, 'tall.png', 'Ser1')")));

        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home.path()});
        QVERIFY(process.waitForStarted());
        const QString worker = QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(process.processId());
        const auto claimedBy = [&] {
            QSqlQuery query(db);
            return query.exec(QStringLiteral("SELECT claimed_by FROM OCRTEXT WHERE n1 = 9 AND n2 = 1")) && query.next()
                       ? query.value(0).toString()
                       : QStringLiteral("(no row)");
        };
        QTRY_COMPARE_WITH_TIMEOUT(claimedBy(), worker, 60000);
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QCOMPARE(claimedBy(), QString());
        OcrQueue queue(db, serverDir, QStringLiteral("other-host:400"));
        QCOMPARE(queue.entry(9, 1)->state, OcrQueue::Pending);
        QVERIFY(queue.claim().has_value());
    }

    void refusesAFolderWithoutPaths()
    {
        QTemporaryDir empty;
        QProcess process;
        process.start(program(), {QStringLiteral("--home"), empty.path()});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 1);
    }
};

QTEST_MAIN(TestMarqeloOcr)
#include "tst_marqeloocr.moc"
