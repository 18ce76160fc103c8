/*
 * Runs the reading program as a child process against throwaway installations and judges it by its
 * exit code, its terminal output and the rows it leaves in the archive database. A typical test
 * calls install() for an empty home, saves rendered pages under Ser1, inserts FILESERVER rows
 * naming them, starts the program with --home and then looks at the queue through OcrQueue or
 * plain SQL. Test and child share only the disk and the database, so a picture's file name and its
 * row must agree. The first test uses the home made in initTestCase; the others build their own,
 * so leftovers of one queue cannot change another's counts.
 */
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveQuery.h"
#include "Database.h"
#include "OcrCorpus.h"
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
    // Home of killedMidQueueLosesNothing alone; the folder and all in it are removed when the test
    // object is destroyed.
    QTemporaryDir m_home;
    QString m_dataDir;
    QString m_serverDir;

    // MARQELO_BIN_DIR has to be set by whoever runs the tests. Unset, it reads as an empty string
    // and the path becomes /marqelo-ocr.
    QString program() const { return qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-ocr"); }

    // An installation in home with its paths file, an empty archive and a file-server volume.
    static void install(const QString &home, QString *dataDir, QString *serverDir)
    {
        *dataDir = home + QStringLiteral("/DataBase");
        *serverDir = home + QStringLiteral("/FileServer");
        // QVERIFY leaves a function with a bare return, so install() has to be void and hands its
        // two folders back through pointers. A failure here marks the test as failed but ends only
        // install(), not its caller.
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
    // Qt Test calls this once, before the first test function.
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
            // The file name carries the row's keys: item 2 is saved as Ser1/9&2&page2.png and its
            // row has n1 = 9, n2 = 2, s5 = page2.png, s7 = Ser1. Items 2 and 4 are noisy, 1 and 3
            // clean. lines() only changes the order of the lines, so each page holds the invoice
            // line with 5531 that is looked for at the end.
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
        // The output is collected across polls because each read empties the pipe and the progress
        // text may arrive in pieces. The 4 in the text is the value of pages, so the two change
        // together.
        QTRY_VERIFY_WITH_TIMEOUT((output += first.readAllStandardOutput()).contains("1 من 4"), 120000);
        // On Unix this is SIGKILL, which a process cannot catch, so the program gets no chance to
        // give back the picture it holds.
        first.kill();
        QVERIFY(first.waitForFinished());

        OcrQueue queue(db, m_serverDir);
        // Shows that the kill came before the end of the queue. With all four done, the second run
        // would have nothing to prove.
        QVERIFY(queue.counts().done < pages);

        // Two workers finish the queue together, whatever the number of cores here.
        QProcess second;
        second.start(program(), {QStringLiteral("--home"), m_home.path(), QStringLiteral("--workers"), QStringLiteral("2")});
        QVERIFY(second.waitForFinished(300000));
        QCOMPARE(second.exitCode(), 0);
        // It counts what was left when it started, and ends with all of it read.
        const QString last = QString::fromUtf8(second.readAllStandardOutput()).trimmed().split(QLatin1Char('\n')).last();
        // The total depends on how far the first run came, so the pattern asks only that both
        // numbers are the same: "3 من 3" passes, "2 من 3" does not. Trimming first matters, as a
        // final newline would make the last piece of the split empty.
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
        // Each row runs the test once, with a home of its own.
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
        // A single ordinary page could be finished before the signal arrives; the tall picture
        // keeps the program reading long enough to be interrupted.
        QVERIFY(OcrPage::tall(4).save(serverDir + QStringLiteral("/Ser1/9&1&tall.png")));
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (9, 1, 2, 'tall.png', 'Ser1')")));

        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home.path()});
        QVERIFY(process.waitForStarted());
        // The claim is expected to name its holder as host:pid. The process id is known only once
        // the process has started, hence the wait above.
        const QString worker = QSysInfo::machineHostName() + QLatin1Char(':') + QString::number(process.processId());
        // Tells two cases apart: a row whose claimed_by is NULL gives an empty string, while a
        // missing row or a failed query gives "(no row)". The poll below can therefore start
        // before the program has made the row, and the later comparison with an empty string
        // cannot pass on a lost row.
        const auto claimedBy = [&] {
            QSqlQuery query(db);
            return query.exec(QStringLiteral("SELECT claimed_by FROM OCRTEXT WHERE n1 = 9 AND n2 = 1")) && query.next()
                       ? query.value(0).toString()
                       : QStringLiteral("(no row)");
        };
        // The signal may go out only once this process holds the claim; sent earlier, it would
        // test a stop with no picture in hand.
        QTRY_COMPARE_WITH_TIMEOUT(claimedBy(), worker, 60000);
        // QProcess::terminate() sends only SIGTERM on Unix, so the POSIX call is used to cover
        // SIGINT as well. It returns 0 when the signal was sent.
        QCOMPARE(::kill(pid_t(process.processId()), signal), 0);
        QVERIFY(process.waitForFinished(120000));
        // A process that dies of the signal itself is reported as CrashExit, so this holds only if
        // the program handled the signal and ended by itself.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);

        QCOMPARE(claimedBy(), QString());
        // The queue is opened under another worker's name, so the claim below stands for a second
        // workstation taking the picture straight away.
        OcrQueue queue(db, serverDir, QStringLiteral("other-host:400"));
        QCOMPARE(queue.entry(9, 1)->state, OcrQueue::Pending);
        QVERIFY(queue.claim().has_value());
    }

    // The volume folder is away for longer than the tries allow (every run finds it missing,
    // and the retry interval passes between runs): no picture is given up, the program says
    // why it waits, and once the folder is back every picture is read.
    void volumeOutageLosesNoPicture()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir, serverDir;
        install(home.path(), &dataDir, &serverDir);
        // A second volume stays in place, so that Ser1 is missing and not every volume of the
        // server.
        QVERIFY(QDir().mkpath(serverDir + QStringLiteral("/Ser2")));
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        for (int item = 1; item <= 2; ++item) {
            const QString name = QStringLiteral("page%1.png").arg(item);
            QVERIFY(OcrPage::render(OcrPage::lines(item), false)
                        .save(QStringLiteral("%1/Ser1/5&%2&%3").arg(serverDir).arg(item).arg(name)));
            QSqlQuery query(db);
            query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (5, ?, 2, ?, 'Ser1')"));
            query.addBindValue(item);
            query.addBindValue(name);
            QVERIFY(query.exec());
        }
        const QString away = serverDir + QStringLiteral("/Ser1.away");
        QVERIFY(QDir().rename(serverDir + QStringLiteral("/Ser1"), away));
        QByteArray said;
        // Makes maxTries + 1 runs, one more than would use up the tries if each outage counted as
        // one.
        for (int run = 0; run <= OcrQueue::maxTries; ++run) {
            QProcess process;
            process.start(program(), {QStringLiteral("--home"), home.path(), QStringLiteral("--workers"), QStringLiteral("1")});
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            said = process.readAllStandardOutput();
            // Moves the claim times back past the retry interval instead of sleeping through it;
            // claimed_at is in seconds. Rows where it is NULL stay NULL.
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE OCRTEXT SET claimed_at = claimed_at - %1")
                                           .arg(OcrQueue::retrySeconds + 1)));
        }
        // Holds the output of the last run only, so the program must still name the missing volume
        // after all the earlier runs.
        QVERIFY2(QString::fromUtf8(said).contains(QStringLiteral("Ser1")), said.constData());
        OcrQueue queue(db, serverDir);
        // Guards the setup: had a run still found the pictures, the outage would not have been
        // tested.
        QCOMPARE(queue.counts().done, 0);

        // The rename brings back the same files under their old names, so the rows match them
        // again without a change.
        QVERIFY(QDir().rename(away, serverDir + QStringLiteral("/Ser1")));
        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home.path()});
        QVERIFY(process.waitForFinished(300000));
        QCOMPARE(process.exitCode(), 0);
        for (int item = 1; item <= 2; ++item)
            QCOMPARE(queue.entry(5, item)->state, OcrQueue::Done);
    }

    // --sweep queues again a picture given up for its missing copy once the copy is there;
    // without it the picture stays given up.
    void sweepReadsCopiesThatCameBack_data()
    {
        QTest::addColumn<bool>("sweep");
        QTest::newRow("--sweep") << true;
        QTest::newRow("without") << false;
    }

    void sweepReadsCopiesThatCameBack()
    {
        QFETCH(bool, sweep);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir, serverDir;
        install(home.path(), &dataDir, &serverDir);
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        QVERIFY(QSqlQuery(db).exec(
            QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (6, 1, 2, 'late.png', 'Ser1')")));
        OcrQueue queue(db, serverDir);
        // The card has one row in FILESERVER, so one picture is queued, although its file does not
        // exist yet.
        QCOMPARE(queue.enqueueCard(6), 1);
        const std::optional<OcrQueue::Job> job = queue.claim();
        QVERIFY(job);
        // Putting the same job back maxTries times uses up its tries without starting the program,
        // which leaves it Unreadable as checked next.
        for (int i = 0; i < OcrQueue::maxTries; ++i)
            QVERIFY(queue.putBack(*job, QStringLiteral("الملف غير موجود")));
        QCOMPARE(queue.entry(6, 1)->state, OcrQueue::Unreadable);
        // The copy is saved in both data rows and only after the picture was given up, so --sweep
        // is the one difference between them.
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(serverDir + QStringLiteral("/Ser1/6&1&late.png")));

        QStringList arguments{QStringLiteral("--home"), home.path()};
        if (sweep)
            arguments.append(QStringLiteral("--sweep"));
        QProcess process;
        process.start(program(), arguments);
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(queue.entry(6, 1)->state, sweep ? OcrQueue::Done : OcrQueue::Unreadable);
    }

    // Tesseract's notes ("Detected 200 diacritics" on a noisy page) do not reach the terminal,
    // where they broke the progress bar; a picture claimed by another workstation is said.
    void terminalShowsOnlyWhatTheProgramSays()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir, serverDir;
        install(home.path(), &dataDir, &serverDir);
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        // A letter of the benchmark's corpus, in DejaVu Sans, spoilt by a worn scanner.
        OcrCorpus::Page letter = OcrCorpus::plan({OcrCorpus::defaultFonts().at(2)}, 1, {300}).at(2);
        // The noisy page is picked by its place in the plan. If that order changes, the test stops
        // here instead of passing with a page that draws no notes from Tesseract.
        QCOMPARE(letter.variant, OcrCorpus::Variant::Noisy);
        QVERIFY(OcrCorpus::render(letter, OcrCorpus::defaultFonts().at(2)).save(serverDir + QStringLiteral("/Ser1/7&1&noisy.png")));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES "
                                                  "(7, 1, 2, 'noisy.png', 'Ser1'), (7, 2, 2, 'other.png', 'Ser1')")));
        OcrQueue queue(db, serverDir);
        // Both rows must be in OCRTEXT before the UPDATE below, which would succeed without
        // changing anything if the row were not there.
        QCOMPARE(queue.enqueueCard(7), 2);
        QSqlQuery claim(db);
        claim.prepare(QStringLiteral("UPDATE OCRTEXT SET claimed_by = 'other-host:1', claimed_at = ? WHERE n1 = 7 AND n2 = 2"));
        // A claim time of now keeps the other workstation's lease running, so the program has to
        // leave picture 2 alone.
        claim.addBindValue(QDateTime::currentSecsSinceEpoch());
        QVERIFY(claim.exec());

        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home.path(), QStringLiteral("--workers"), QStringLiteral("1")});
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitCode(), 0);
        const QString errors = QString::fromUtf8(process.readAllStandardError());
        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(!errors.contains(QStringLiteral("diacritics")) && !output.contains(QStringLiteral("diacritics")),
                 qPrintable(errors));
        // The picture was really read, so the missing notes are not due to Tesseract never having
        // run on it.
        QCOMPARE(queue.entry(7, 1)->state, OcrQueue::Done);
        QVERIFY2(output.contains(QStringLiteral("صور تقرأ الآن على جهاز آخر: 1")), qPrintable(output));
    }

    // A fax of three pages archived as one picture is found by a word printed only on its
    // third page, once marqelo-ocr has read it.
    void faxIsFoundByAWordOnItsThirdPage()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QString dataDir, serverDir;
        install(home.path(), &dataDir, &serverDir);
        const QString fax = serverDir + QStringLiteral("/Ser1/8&1&fax.tif");
        // The first phrase searched below, الميزانية, stands only on the third page. The second,
        // المدرسة, stands as a word of its own on the first page, in the first line of lines(0);
        // the third page has it only with a prefix, as للمدرسة. Together they show that text from
        // both ends of the file can be found.
        const QList<QStringList> pages{
            OcrPage::lines(0).mid(0, 3),
            OcrPage::lines(1).mid(3, 2),
            {QStringLiteral("تقرير الميزانية السنوية للمدرسة")},
        };
        // Needs ImageMagick's convert on the PATH. Given several input pictures and one TIFF name
        // at the end, it writes them as the pages of one file in argument order; Group4 is fax
        // compression and takes black and white only.
        QProcess convert;
        QStringList arguments;
        for (int i = 0; i < 3; ++i) {
            const QString png = home.filePath(QStringLiteral("fax%1.png").arg(i));
            QVERIFY(OcrPage::render(pages.at(i), false).save(png));
            arguments.append(png);
        }
        arguments += {QStringLiteral("-type"), QStringLiteral("bilevel"), QStringLiteral("-compress"), QStringLiteral("Group4"), fax};
        convert.start(QStringLiteral("convert"), arguments);
        QVERIFY(convert.waitForFinished(60000));
        QCOMPARE(convert.exitCode(), 0);
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        QSqlQuery add(db);
        add.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s5, s7, d1) VALUES (8, 1, 2, '@1@', 'fax.tif', 'Ser1', ?)"));
        // The date lies between the fromDate and toDate of the search below.
        add.addBindValue(QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
        QVERIFY(add.exec());

        QProcess process;
        process.start(program(), {QStringLiteral("--home"), home.path()});
        QVERIFY(process.waitForFinished(300000));
        QCOMPARE(process.exitCode(), 0);

        ArchiveSearchInput input;
        input.fromDate = QDate(2020, 1, 1);
        input.toDate = QDate(2030, 1, 1);
        for (const QString &phrase : {QStringLiteral("الميزانية"), QStringLiteral("المدرسة")}) {
            input.phrase = phrase;
            const ArchiveQueryResult result = ArchiveQuery::compose(input, {QStringLiteral("1")});
            QSqlQuery query(db);
            query.prepare(result.request.query);
            // The values are bound by position, so they must keep the order in which compose()
            // returns them.
            for (const QVariant &value : result.request.params)
                query.addBindValue(value);
            QVERIFY(query.exec());
            // The message carries the text that was read, which tells a misread word from a search
            // that missed it.
            QVERIFY2(query.next(), qPrintable(phrase + QStringLiteral(" not found in:\n") + OcrQueue(db, serverDir).entry(8, 1)->text));
            QCOMPARE(query.value(QStringLiteral("n1")).toInt(), 8);
        }
    }

    void refusesAFolderWithoutPaths()
    {
        QTemporaryDir empty;
        QProcess process;
        // The folder is empty, so there is no paths file to tell the program where its data is. It
        // has to end by itself with code 1 within the 30 seconds waitForFinished() allows by
        // default.
        process.start(program(), {QStringLiteral("--home"), empty.path()});
        QVERIFY(process.waitForFinished());
        QCOMPARE(process.exitCode(), 1);
    }
};

// Creates the application object before the tests run; drawing text with QPainter needs a
// QGuiApplication. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TestMarqeloOcr)
#include "tst_marqeloocr.moc"
