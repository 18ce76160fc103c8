#include "FileSearchRun.h"

#include <QtTest>

// The search on its worker thread: the owner's thread receives the same hits, in the same
// order, as the search reported them, in batches, then the end; a stop ends it early and keeps
// the hits.
namespace {

void makeTree(const QString &root, int folders, int filesPerFolder)
{
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/d%1/e%2").arg(f % 7).arg(f);
        QDir().mkpath(folder);
        for (int i = 0; i < filesPerFolder; ++i) {
            QFile file(folder + QStringLiteral("/f%1.txt").arg(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(i * 100, 'a'));
        }
    }
}

FileSearchCriteria everything(const QString &base)
{
    FileSearchCriteria criteria;
    criteria.baseFolder = base;
    criteria.namePattern = QStringLiteral("**");
    criteria.includeSubfolders = true;
    criteria.attributeMask = FileSearchCriteria::FinderMask;
    criteria.flags = FileSearchCriteria::Attributes;
    return criteria;
}

} // namespace

class tst_FileSearchRun : public QObject
{
    Q_OBJECT

private slots:
    void deliversTheSearchOrderThenTheEnd()
    {
        QTemporaryDir dir;
        makeTree(dir.path(), 30, 20);
        CFileSearcher direct;
        QCOMPARE(direct.findFiles(everything(dir.path())), 600);

        FileSearchRun run;
        QStringList delivered;
        QList<qint64> sizes;
        int batches = 0;
        connect(&run, &FileSearchRun::filesMatched, this, [&](const QList<FoundFile> &files, int found, const QString &folder) {
            QCOMPARE(QThread::currentThread(), thread());
            ++batches;
            for (const FoundFile &file : files) {
                delivered << file.path;
                sizes << file.size;
            }
            QCOMPARE(found, delivered.size());
            QVERIFY(folder.startsWith(dir.path()));
        });
        QSignalSpy finished(&run, &FileSearchRun::finished);
        QVERIFY(run.start(everything(dir.path())));
        QVERIFY(run.isRunning());
        QVERIFY(!run.start(everything(dir.path()))); // one search at a time
        QVERIFY(finished.wait(30000));
        QVERIFY(!run.isRunning());
        QCOMPARE(finished.first().at(0).toInt(), 600);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QCOMPARE(delivered, direct.paths());
        for (int i = 0; i < delivered.size(); ++i)
            QCOMPARE(sizes.at(i), QFileInfo(delivered.at(i)).size());
        // In batches, not one event per hit.
        QVERIFY2(batches >= 600 / FileSearchRun::BatchSize && batches < 60, qPrintable(QString::number(batches)));

        // A second search on the same run starts from empty results.
        delivered.clear();
        QVERIFY(run.start(everything(dir.path())));
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.last().at(0).toInt(), 600);
    }

    void stopKeepsWhatWasDelivered()
    {
        QTemporaryDir dir;
        makeTree(dir.path(), 200, 50);
        FileSearchRun run;
        int delivered = 0;
        connect(&run, &FileSearchRun::filesMatched, this, [&](const QList<FoundFile> &files, int, const QString &) {
            if (delivered == 0)
                run.stop();
            delivered += files.size();
        });
        QSignalSpy finished(&run, &FileSearchRun::finished);
        QVERIFY(run.start(everything(dir.path())));
        QVERIFY(finished.wait(30000));
        // Every hit the search counted reached the owner before the end did.
        QCOMPARE(finished.first().at(0).toInt(), delivered);
        QVERIFY(delivered >= 1);
        if (finished.first().at(1).toBool())
            QVERIFY(delivered < 10000);
    }

    void destroyingARunningSearchWaitsForIt()
    {
        QTemporaryDir dir;
        makeTree(dir.path(), 100, 50);
        auto run = std::make_unique<FileSearchRun>();
        QVERIFY(run->start(everything(dir.path())));
        run.reset(); // stops and joins; nothing is delivered to a destroyed object
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(tst_FileSearchRun)
#include "tst_FileSearchRun.moc"
