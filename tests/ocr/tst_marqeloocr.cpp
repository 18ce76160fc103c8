#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "Database.h"
#include "InstallLayout.h"
#include "OcrPage.h"
#include "OcrQueue.h"
#include "PathsRecord.h"

// The program that reads the archive's pictures without windows: killed in the middle of the
// queue, its next start reads the rest, and no picture is left unread.
class TestMarqeloOcr : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    QString m_dataDir;
    QString m_serverDir;

    QString program() const { return qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-ocr"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_dataDir = m_home.filePath(QStringLiteral("DataBase"));
        m_serverDir = m_home.filePath(QStringLiteral("FileServer"));
        QVERIFY(QDir().mkpath(m_dataDir));
        QVERIFY(QDir().mkpath(m_serverDir + QStringLiteral("/Ser1")));
        QVERIFY(QDir().mkpath(InstallLayout::comDir(m_home.path())));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, m_dataDir);
        paths.setField(PathsRecord::ServerDir, m_serverDir);
        QVERIFY(paths.write(InstallLayout::pathsFile(m_home.path())));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));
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

        QProcess second;
        second.start(program(), {QStringLiteral("--home"), m_home.path()});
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
