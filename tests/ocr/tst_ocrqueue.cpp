#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "Database.h"
#include "OcrBackground.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrQueue.h"
#include "OcrText.h"
#include "OcrWorker.h"

// The queue of pictures to read in Arch.db, and the worker that reads them.
class TestOcrQueue : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_dataDir;
    QString m_serverDir;

    QSqlDatabase db() { return Database::connection(m_dataDir, DbFile::Arch); }

    // The background reader's engine, made in this process.
    static std::unique_ptr<OcrReader> makeEngine(QString *) { return std::make_unique<OcrEngine>(); }

    // An archived item of kind n3 with its stored copy (none when content is null).
    void addItem(int card, int item, int kind, const QString &name, const QByteArray &content = {})
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (?, ?, ?, ?, 'Ser1')"));
        query.addBindValue(card);
        query.addBindValue(item);
        query.addBindValue(kind);
        query.addBindValue(name);
        QVERIFY(query.exec());
        if (content.isNull())
            return;
        QFile file(storedPath(card, item, name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QString storedPath(int card, int item, const QString &name) const
    {
        return QStringLiteral("%1/Ser1/%2&%3&%4").arg(m_serverDir).arg(card).arg(item).arg(name);
    }

    void setClaim(int card, int item, const QString &by, qint64 at)
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = ?, claimed_at = ? WHERE n1 = ? AND n2 = ?"));
        query.addBindValue(by);
        query.addBindValue(at);
        query.addBindValue(card);
        query.addBindValue(item);
        QVERIFY(query.exec());
    }

    // claimed_by and tries of a row.
    std::pair<QString, int> claimOf(int card, int item)
    {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("SELECT claimed_by, tries FROM OCRTEXT WHERE n1 = ? AND n2 = ?"));
        query.addBindValue(card);
        query.addBindValue(item);
        if (!query.exec() || !query.next())
            return {QStringLiteral("(no row)"), -1};
        return {query.value(0).toString(), query.value(1).toInt()};
    }

private slots:
    void init()
    {
        Database::closeThreadConnections();
        QVERIFY(m_dir.isValid());
        const QString root = m_dir.filePath(QString::number(QDateTime::currentMSecsSinceEpoch()));
        m_dataDir = root + QStringLiteral("/DataBase");
        m_serverDir = root + QStringLiteral("/FileServer");
        QVERIFY(QDir().mkpath(m_dataDir));
        QVERIFY(QDir().mkpath(m_serverDir + QStringLiteral("/Ser1")));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));
    }

    // Only pictures are queued, once each; the counter row never.
    void queuesPicturesOnce()
    {
        addItem(1, 1, 2, QStringLiteral("a.png"));
        addItem(1, 2, 1, QStringLiteral("b.pdf"));
        addItem(1, 3, 55, QStringLiteral(""));
        addItem(2, 1, 2, QStringLiteral("c.jpg"));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(1), 1);
        QCOMPARE(queue.enqueueCard(1), 0);
        QCOMPARE(queue.enqueueMissing(), 1);
        QCOMPARE(queue.enqueueMissing(), 0);
        QCOMPARE(queue.counts().total, 2);
        QCOMPARE(queue.counts().done, 0);
    }

    // The text read off a picture stays with that picture. A card gives a removed item's
    // number to the next item added: the new picture is read, never credited with the old
    // one's text, even when a worker was still reading the old one. A read picture whose
    // stored copy was rewritten is read again; one that did not change is left alone.
    void pageTextStaysWithItsPicture_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("removed, number given again") << QStringLiteral("replace");
        QTest::newRow("given again while being read") << QStringLiteral("replace while reading");
        QTest::newRow("stored copy rewritten") << QStringLiteral("rewrite");
        QTest::newRow("nothing changed") << QString();
    }
    void pageTextStaysWithItsPicture()
    {
        QFETCH(QString, change);
        addItem(9, 1, 2, QStringLiteral("a.png"), QByteArray("first page"));
        addItem(9, 2, 2, QStringLiteral("b.png"), QByteArray("old letter"));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(9), 2);
        const auto read = [&](const OcrQueue::Job &job) {
            OcrResult result;
            result.readable = true;
            result.text = QStringLiteral("نص الصفحة %1").arg(job.item);
            return queue.finish(job, result);
        };
        const std::optional<OcrQueue::Job> first = queue.claim();
        QVERIFY(first && read(*first));
        const std::optional<OcrQueue::Job> second = queue.claim();
        QVERIFY(second);
        QCOMPARE(second->item, 2);
        if (change != QLatin1String("replace while reading"))
            QVERIFY(read(*second));

        if (change.startsWith(QLatin1String("replace"))) {
            // As the card's Save removes an item: its row goes, its stored copy with it.
            QVERIFY(QSqlQuery(db()).exec(QStringLiteral("DELETE FROM FILESERVER WHERE n1 = 9 AND n2 = 2")));
            QVERIFY(QFile::remove(storedPath(9, 2, QStringLiteral("b.png"))));
            QVERIFY(!queue.entry(9, 2));
            addItem(9, 2, 2, QStringLiteral("c.png"), QByteArray("a new scan"));
        } else if (change == QLatin1String("rewrite")) {
            QFile copy(storedPath(9, 2, QStringLiteral("b.png")));
            QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(copy.write("another letter under the same name") > 0);
        }
        QCOMPARE(queue.enqueueCard(9), change.isEmpty() ? 0 : 1);
        if (change == QLatin1String("replace while reading"))
            QVERIFY(read(*second)); // the old picture's text arrives late, and goes nowhere

        QCOMPARE(queue.entry(9, 1)->state, OcrQueue::Done);
        QCOMPARE(queue.entry(9, 1)->text, QStringLiteral("نص الصفحة 1"));
        const std::optional<OcrQueue::Entry> entry = queue.entry(9, 2);
        QVERIFY(entry);
        if (change.isEmpty()) {
            QCOMPARE(entry->state, OcrQueue::Done);
            QCOMPARE(entry->text, QStringLiteral("نص الصفحة 2"));
            QVERIFY(!queue.claim());
            return;
        }
        QCOMPARE(entry->state, OcrQueue::Pending);
        QVERIFY(entry->text.isEmpty());
        const std::optional<OcrQueue::Job> again = queue.claim();
        QVERIFY(again);
        QCOMPARE(again->item, 2);
        QCOMPARE(again->path, storedPath(9, 2, change == QLatin1String("rewrite") ? QStringLiteral("b.png")
                                                                              : QStringLiteral("c.png")));
        QCOMPARE(claimOf(9, 2).second, 0);
    }

    // A row claimed by a worker is not handed out again while the claim holds; a claim of a
    // process of this computer that ended, or one older than the lease, is taken over.
    void claimsAreExclusiveUntilTheirOwnerIsGone()
    {
        for (int item = 1; item <= 4; ++item)
            addItem(7, item, 2, QStringLiteral("p%1.png").arg(item));
        OcrQueue first(db(), m_serverDir, QStringLiteral("other-host:100"));
        QCOMPARE(first.enqueueMissing(), 4);
        QCOMPARE(first.claim()->item, 1);

        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        const qint64 endedPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        const QString host = OcrQueue::workerName().section(QLatin1Char(':'), 0, 0);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        setClaim(7, 2, host + QLatin1Char(':') + QString::number(endedPid), now);
        setClaim(7, 3, QStringLiteral("other-host:200"), now - OcrQueue::leaseSeconds - 5);
        setClaim(7, 4, host + QLatin1Char(':') + QString::number(QCoreApplication::applicationPid()), now);

        OcrQueue second(db(), m_serverDir);
        QCOMPARE(second.claim()->item, 2); // its process ended
        QCOMPARE(second.claim()->item, 3); // its lease ran out
        QVERIFY(!second.claim());          // 1: held by the other host; 4: by a running process
    }

    // A worker gives back a row whose reading it stopped only while the claim is still its
    // own: once another workstation took it over after the lease, the claim stays with that one.
    void releaseClearsOnlyItsOwnClaim_data()
    {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("claimedAfter");
        QTest::newRow("still this worker's") << QStringLiteral("host-a:1") << QString();
        QTest::newRow("taken over by another worker")
            << QStringLiteral("host-b:2") << QStringLiteral("host-b:2");
    }

    void releaseClearsOnlyItsOwnClaim()
    {
        QFETCH(QString, holder);
        QFETCH(QString, claimedAfter);
        addItem(6, 1, 2, QStringLiteral("p.png"));
        OcrQueue mine(db(), m_serverDir, QStringLiteral("host-a:1"));
        QCOMPARE(mine.enqueueCard(6), 1);
        const std::optional<OcrQueue::Job> job = mine.claim();
        QVERIFY(job);
        setClaim(6, 1, holder, QDateTime::currentSecsSinceEpoch());

        QVERIFY(mine.release(*job));
        QCOMPARE(claimOf(6, 1), std::make_pair(claimedAfter, 0));
        QCOMPARE(mine.entry(6, 1)->state, OcrQueue::Pending);
        // A third workstation gets the row at once only when it was given back.
        QCOMPARE(OcrQueue(db(), m_serverDir, QStringLiteral("host-c:3")).claim().has_value(), claimedAfter.isEmpty());
    }

    // Stopping the background reader in the middle of a long picture gives the picture back
    // unread: pending, no text, free for another workstation at once, its tries as they were.
    void stopMidPictureGivesItBack()
    {
        addItem(8, 1, 2, QStringLiteral("tall.png"));
        QVERIFY(OcrPage::tall(4).save(storedPath(8, 1, QStringLiteral("tall.png"))));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(8), 1);
        QVERIFY(QSqlQuery(db()).exec(QStringLiteral("UPDATE OCRTEXT SET tries = 2 WHERE n1 = 8")));

        OcrBackground background(m_dataDir, m_serverDir, makeEngine);
        background.start();
        QTRY_COMPARE_WITH_TIMEOUT(claimOf(8, 1).first, OcrQueue::workerName(), 60000);
        background.stop();

        QCOMPARE(claimOf(8, 1), std::make_pair(QString(), 2));
        QCOMPARE(queue.entry(8, 1)->state, OcrQueue::Pending);
        QVERIFY(queue.entry(8, 1)->text.isEmpty());
        QVERIFY(queue.entry(8, 1)->reason.isEmpty());
        const std::optional<OcrQueue::Job> next = OcrQueue(db(), m_serverDir, QStringLiteral("other-host:300")).claim();
        QVERIFY(next);
        QCOMPARE(next->item, 1);
    }

    // Generated pages are read and stored; pictures that cannot be read are stored as
    // unreadable with the reason, and the queue goes on past them.
    void workerReadsAndGoesOnPastBadPictures()
    {
        const QString page = m_dir.filePath(QStringLiteral("page.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(3, 1, 2, QStringLiteral("empty.png"), QByteArray(""));
        addItem(3, 2, 2, QStringLiteral("words.jpg"), QByteArray("no picture here"));
        addItem(3, 3, 2, QStringLiteral("page.png"), pageFile.readAll());
        addItem(3, 4, 2, QStringLiteral("not-copied-yet.png"));

        OcrEngine engine;
        OcrWorker worker(m_dataDir, m_serverDir);
        std::atomic<bool> stop{false};
        QList<OcrWorker::Progress> seen;
        QString error;
        QVERIFY2(worker.run(engine, stop, [&](const OcrWorker::Progress &p) { seen.append(p); }, true, &error),
                 qPrintable(error));

        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.entry(3, 1)->state, OcrQueue::Unreadable);
        QCOMPARE(queue.entry(3, 1)->reason, QStringLiteral("الملف فارغ"));
        QCOMPARE(queue.entry(3, 2)->state, OcrQueue::Unreadable);
        QCOMPARE(queue.entry(3, 2)->reason, QStringLiteral("صيغة الصورة غير مقروءة"));
        QCOMPARE(queue.entry(3, 3)->state, OcrQueue::Done);
        QVERIFY2(queue.entry(3, 3)->text.contains(QStringLiteral("المدرسة")), qPrintable(queue.entry(3, 3)->text));
        // The copy program has not put it there yet: it waits, still pending.
        QCOMPARE(queue.entry(3, 4)->state, OcrQueue::Pending);
        QVERIFY(!seen.isEmpty());
        QCOMPARE(seen.last().total, 4);
        QCOMPARE(seen.last().done, 3);
    }

    // The application's background reader reads what is queued and says how far it got on
    // the status bar, which is empty again when nothing waits.
    void backgroundReaderReportsProgress()
    {
        const QString page = m_dir.filePath(QStringLiteral("bg.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(5, 1, 2, QStringLiteral("bg.png"), pageFile.readAll());

        OcrBackground background(m_dataDir, m_serverDir, makeEngine);
        QStringList texts;
        connect(&background, &OcrBackground::progressChanged, &background, [&](const QString &t) { texts.append(t); });
        background.start();
        OcrQueue queue(db(), m_serverDir);
        QTRY_COMPARE_WITH_TIMEOUT(queue.entry(5, 1) ? int(queue.entry(5, 1)->state) : -1, int(OcrQueue::Done), 120000);
        QTRY_VERIFY(!texts.isEmpty() && texts.last().isEmpty());
        QVERIFY2(texts.contains(QStringLiteral("قراءة الصور: 0 من 1")), qPrintable(texts.join(QLatin1Char('|'))));
        background.stop();
    }

    // The model is loaded only when a picture waits: a start with nothing queued makes no
    // engine; a picture queued later is read by the one engine made for it.
    void backgroundReaderMakesItsEngineForTheFirstPicture()
    {
        int made = 0;
        OcrBackground background(m_dataDir, m_serverDir, [&made](QString *error) {
            ++made;
            return makeEngine(error);
        });
        QSignalSpy progress(&background, &OcrBackground::progressChanged);
        background.start();
        // The first look at the queue has ended once the progress text was cleared.
        QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty() && progress.last().constFirst().toString().isEmpty(), 30000);
        QCOMPARE(made, 0);

        const QString page = m_dir.filePath(QStringLiteral("later.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(6, 1, 2, QStringLiteral("later.png"), pageFile.readAll());
        addItem(6, 2, 2, QStringLiteral("later2.png"), QByteArray(""));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(6), 2);
        background.wake();
        QTRY_COMPARE_WITH_TIMEOUT(queue.entry(6, 1) ? int(queue.entry(6, 1)->state) : -1, int(OcrQueue::Done), 120000);
        QTRY_COMPARE(queue.entry(6, 2) ? int(queue.entry(6, 2)->state) : -1, int(OcrQueue::Unreadable));
        background.stop();
        QCOMPARE(made, 1);
    }

    // A stored copy that never appears is given up after the tries, with the reason.
    void missingCopyIsUnreadableAfterTheTries()
    {
        addItem(4, 1, 2, QStringLiteral("never.png"));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueMissing(), 1);
        const std::optional<OcrQueue::Job> job = queue.claim();
        QVERIFY(job);
        for (int i = 0; i < OcrQueue::maxTries; ++i)
            QVERIFY(queue.putBack(*job, QStringLiteral("الملف غير موجود")));
        QCOMPARE(queue.entry(4, 1)->state, OcrQueue::Unreadable);
        QCOMPARE(queue.entry(4, 1)->reason, QStringLiteral("الملف غير موجود"));
    }

    // A volume folder that is not there (a removable volume disk taken out, the share not
    // mounted) puts the picture back without counting a try, however often it happens, and
    // the worker says why; once the folder is back the picture is read.
    void missingVolumeCountsNoTry()
    {
        const QString page = m_dir.filePath(QStringLiteral("volume.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(11, 1, 2, QStringLiteral("v.png"), pageFile.readAll());
        QVERIFY(QDir().mkpath(m_serverDir + QStringLiteral("/Ser2"))); // the server itself is there
        const QString away = m_serverDir + QStringLiteral("/Ser1.away");
        QVERIFY(QDir().rename(m_serverDir + QStringLiteral("/Ser1"), away));

        OcrEngine engine;
        OcrWorker worker(m_dataDir, m_serverDir);
        std::atomic<bool> stop{false};
        QString error;
        for (int i = 0; i <= OcrQueue::maxTries; ++i) {
            QVERIFY2(worker.run(engine, stop, {}, true, &error), qPrintable(error));
            // As if the retry interval had passed.
            QVERIFY(QSqlQuery(db()).exec(QStringLiteral("UPDATE OCRTEXT SET claimed_at = claimed_at - %1 WHERE n1 = 11")
                                             .arg(OcrQueue::retrySeconds + 1)));
        }
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.entry(11, 1)->state, OcrQueue::Pending);
        QCOMPARE(queue.entry(11, 1)->fault, OcrQueue::Unreachable);
        QCOMPARE(claimOf(11, 1).second, 0);
        QVERIFY2(worker.notice().contains(QStringLiteral("Ser1")), qPrintable(worker.notice()));
        QVERIFY2(OcrQueue::pageTextNote(m_dataDir, 11, 1).contains(QStringLiteral("Ser1")),
                 qPrintable(OcrQueue::pageTextNote(m_dataDir, 11, 1)));

        QVERIFY(QDir().rename(away, m_serverDir + QStringLiteral("/Ser1")));
        QVERIFY2(worker.run(engine, stop, {}, false, &error), qPrintable(error));
        QCOMPARE(queue.entry(11, 1)->state, OcrQueue::Done);
        QCOMPARE(queue.entry(11, 1)->fault, OcrQueue::NoFault);
        QVERIFY(worker.notice().isEmpty());
    }

    // Pictures given up because their copy was missing are queued again once the copy is
    // there; those still missing, and those unreadable for another reason, stay as they are.
    void requeuesFoundCopies()
    {
        addItem(12, 1, 2, QStringLiteral("found.png"));
        addItem(12, 2, 2, QStringLiteral("still-missing.png"));
        addItem(12, 3, 2, QStringLiteral("broken.png"), QByteArray("no picture"));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(12), 3);
        for (int item = 1; item <= 2; ++item) {
            const std::optional<OcrQueue::Job> job = queue.claim();
            QVERIFY(job);
            for (int i = 0; i < OcrQueue::maxTries; ++i)
                QVERIFY(queue.putBack(*job, QStringLiteral("الملف غير موجود")));
        }
        const std::optional<OcrQueue::Job> broken = queue.claim();
        QVERIFY(broken);
        OcrResult refused;
        refused.reason = QStringLiteral("صيغة الصورة غير مقروءة");
        QVERIFY(queue.finish(*broken, refused));
        QCOMPARE(queue.entry(12, 1)->fault, OcrQueue::CopyMissing);

        QFile copy(storedPath(12, 1, QStringLiteral("found.png")));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("now it is there");
        copy.close();
        QCOMPARE(queue.requeueFound(), 1);
        QCOMPARE(queue.entry(12, 1)->state, OcrQueue::Pending);
        QCOMPARE(claimOf(12, 1).second, 0);
        QCOMPARE(queue.entry(12, 2)->state, OcrQueue::Unreadable);
        QCOMPARE(queue.entry(12, 3)->state, OcrQueue::Unreadable);
        QCOMPARE(queue.requeueFound(), 0);
    }

    // A card stored in this process wakes the background reader: its pictures are read at
    // once, long before the reader's next look.
    void storedCardWakesTheBackgroundReader()
    {
        OcrBackground background(m_dataDir, m_serverDir, makeEngine);
        QStringList texts;
        connect(&background, &OcrBackground::progressChanged, &background, [&](const QString &t) { texts.append(t); });
        background.start();
        // The first look finds nothing and the reader goes idle.
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty(), 30000);

        const QString page = m_dir.filePath(QStringLiteral("wake.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(13, 1, 2, QStringLiteral("wake.png"), pageFile.readAll());
        QCOMPARE(OcrQueue(db(), m_serverDir).enqueueCard(13), 1);
        OcrQueue queue(db(), m_serverDir);
        QTRY_COMPARE_WITH_TIMEOUT(queue.entry(13, 1) ? int(queue.entry(13, 1)->state) : -1, int(OcrQueue::Done),
                                  OcrBackground::idleSeconds * 1000 / 2);
        background.stop();
    }

    // Without a model nothing can be read at all: once a picture waits (the model is loaded
    // for the first one), the status text says so and stays, and the picture waits on.
    void backgroundReaderSaysWhenItCannotRead()
    {
        QTemporaryDir noModels;
        QVERIFY(noModels.isValid());
        const QString page = m_dir.filePath(QStringLiteral("nomodel.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        QFile pageFile(page);
        QVERIFY(pageFile.open(QIODevice::ReadOnly));
        addItem(15, 1, 2, QStringLiteral("nomodel.png"), pageFile.readAll());
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(15), 1);

        OcrBackground background(m_dataDir, m_serverDir, [models = noModels.path()](QString *) {
            return std::make_unique<OcrEngine>(OcrSettings{}, models);
        });
        QStringList texts;
        connect(&background, &OcrBackground::progressChanged, &background, [&](const QString &t) { texts.append(t); });
        background.start();
        QTRY_VERIFY_WITH_TIMEOUT(!texts.isEmpty() && texts.last().startsWith(OcrBackground::stoppedText(QString())), 30000);
        QVERIFY2(texts.last().contains(QStringLiteral("Arabic")), qPrintable(texts.last()));
        background.stop();
        QCOMPARE(queue.entry(15, 1)->state, OcrQueue::Pending);
    }

    // The file-information window shows a fax page by page.
    void pageTextNoteShowsEveryPage()
    {
        addItem(14, 1, 2, QStringLiteral("fax.tif"));
        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(14), 1);
        const std::optional<OcrQueue::Job> job = queue.claim();
        QVERIFY(job);
        OcrResult read;
        read.readable = true;
        read.text = QStringLiteral("الصفحة الأولى") + OcrText::pageMark + OcrText::pageMark + QStringLiteral("كلمة الثالثة");
        QVERIFY(queue.finish(*job, read));
        const QString note = OcrQueue::pageTextNote(m_dataDir, 14, 1);
        QVERIFY2(note.contains(QStringLiteral("الصفحة 1:\nالصفحة الأولى")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("الصفحة 2:\nلا يوجد نص مقروء")), qPrintable(note));
        QVERIFY2(note.contains(QStringLiteral("الصفحة 3:\nكلمة الثالثة")), qPrintable(note));
        QVERIFY(!note.contains(OcrText::pageMark));
    }

    // One reader per core, but no more than half the memory holds.
    void defaultWorkersFitTheMemory_data()
    {
        QTest::addColumn<int>("cores");
        QTest::addColumn<qint64>("memoryMiB");
        QTest::addColumn<int>("workers");
        QTest::newRow("2 cores, 8 GB") << 2 << qint64(8192) << 2;
        QTest::newRow("16 cores, 8 GB") << 16 << qint64(8192) << 5;
        QTest::newRow("4 cores, 1 GB") << 4 << qint64(1024) << 1;
        QTest::newRow("memory unknown") << 3 << qint64(0) << 3;
    }

    void defaultWorkersFitTheMemory()
    {
        QFETCH(int, cores);
        QFETCH(qint64, memoryMiB);
        QFETCH(int, workers);
        QCOMPARE(OcrWorker::defaultWorkers(cores, memoryMiB * 1024 * 1024), workers);
    }
};

QTEST_MAIN(TestOcrQueue)
#include "tst_ocrqueue.moc"
