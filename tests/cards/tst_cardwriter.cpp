#include "CardWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTest>

#include "CDFSet.h"
#include "CardCounterLock.h"
#include "CardFixture.h"
#include "DataFiles.h"
#include "Database.h"
#include "FileCopyRecord.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"

// Add and Save of whole cards between workstations: other workstations are real processes
// (card_adder) that store, save and crash as the program does, with the real copy program.
class TestCardWriter : public QObject
{
    Q_OBJECT

    // An installation ready for Add: volume 1 with room, a free lock, the copy program in COM.
    static void prepare(const CardFixture &fx)
    {
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::CurrentVolumeFile)), 1));
        QVERIFY(DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::VolumeSizeFile)),
                                       100'000'000));
        QVERIFY(DataFiles::writeLockByte(CardCounterLock::lockFilePath(fx.dataDir()), 'A'));
        QVERIFY(QFile::copy(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel"), movrel(fx)));
        QVERIFY(QDir().mkpath(fx.appDir() + QStringLiteral("/in")));
    }

    static QString movrel(const CardFixture &fx) { return fx.appDir() + QStringLiteral("/COM/movrel"); }

    static QString source(const CardFixture &fx, const QString &name, const QByteArray &bytes)
    {
        const QString path = fx.appDir() + QStringLiteral("/in/") + name;
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    static QStringList installation(const CardFixture &fx) { return {fx.appDir(), fx.dataDir(), fx.serverDir()}; }

    struct Run
    {
        int code = -1;
        QString out;
        QString err;
    };

    // Runs the other workstation to its end.
    static Run run(const QStringList &args, const QString &stopAt = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!stopAt.isEmpty()) {
            env.insert(QStringLiteral("CARD_ADDER_STOP_AT"), stopAt);
            env.insert(QStringLiteral("CARD_ADDER_STOP"), QStringLiteral("abort"));
        }
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"), args);
        Run result;
        if (!process.waitForFinished(120000))
            return result;
        result.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
        return result;
    }

    struct Row
    {
        int n2, n3;
        QString s1, s2, s3, s4, s5, m1;
        QDate d1;
    };

    static QList<Row> rowsOf(const CardFixture &fx, int card)
    {
        CDFSet set(fx.dataDir());
        QList<Row> rows;
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? ORDER BY n3 = 55, n2"), {card}))
            return rows;
        for (; !set.isEOF(); set.moveNext())
            rows.append({set.m_n2, set.m_n3, set.m_s1, set.m_s2, set.m_s3, set.m_s4, set.m_s5, set.m_m1,
                         set.m_d1.date()});
        return rows;
    }

    static QString storedCopy(const CardFixture &fx, int card, int item, const QString &name)
    {
        return fx.serverDir() + QStringLiteral("/Ser1/%1&%2&").arg(card).arg(item) + name;
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static bool pending(const CardFixture &fx)
    {
        return MovrelLauncher::listPending(InstallLayout::comDir(fx.appDir()), MovrelLauncher::List::Archive);
    }

    static QStringList setAside(const CardFixture &fx)
    {
        return QDir(InstallLayout::comDir(fx.appDir())).entryList({QStringLiteral("*.unread-*")});
    }

    static bool removeCopy(const QString &path, QString *error)
    {
        if (QFile::remove(path))
            return true;
        *error = QStringLiteral("cannot remove");
        return false;
    }

private Q_SLOTS:
    // A saves card 5 with a new file and a new text after B changed its name, editor, date
    // and classes, which A left alone (A changes nothing of the card, or only its notes): the
    // rows A adds repeat the card as stored, so every row carries one name, one date and one
    // set of classes.
    void newRowsTakeTheStoredFields_data()
    {
        QTest::addColumn<bool>("changesNotes");
        QTest::newRow("A changes nothing of the card") << false;
        QTest::newRow("A changes the notes") << true;
    }
    void newRowsTakeTheStoredFields()
    {
        QFETCH(bool, changesNotes);
        CardFixture fx;
        prepare(fx);
        QVERIFY(fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        QVERIFY(fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, QStringLiteral("t"), QStringLiteral("old text")));
        const CardStore store(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> shownByA = store.load(5, QStringLiteral("@7@"));
        QVERIFY(shownByA);

        const Run b = run(QStringList{QStringLiteral("save")} + installation(fx)
                          + QStringList{QStringLiteral("5"), QStringLiteral("name=اسم من ب"),
                                        QStringLiteral("editor=محرر ب"),
                                        QStringLiteral("date=2023-01-02"), QStringLiteral("classes=7,12")});
        QVERIFY2(b.code == 0, qPrintable(b.err));

        CardFields card = shownByA->fields;
        if (changesNotes)
            card.notes = QStringLiteral("ملاحظات من أ");
        QList<AttachmentRow> files = shownByA->attachments;
        AttachmentRow added;
        added.sourceFolder = fx.appDir() + QStringLiteral("/in/");
        added.name = QStringLiteral("b.txt");
        source(fx, added.name, "bravo");
        QList<TextRow> texts = shownByA->texts;
        texts.append(TextRow{2, QStringLiteral("t"), QStringLiteral("new text"), false});
        const CardWriteResult result = CardWriter({fx.appDir(), fx.dataDir(), fx.serverDir()})
                                           .save(CardStore::baselineOf(*shownByA), card, files << added, texts, &removeCopy);
        QVERIFY2(result.ok, qPrintable(result.error));

        const QList<Row> rows = rowsOf(fx, 5);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).s5, QStringLiteral("b.txt"));
        QCOMPARE(rows.at(3).m1, QStringLiteral("new text"));
        for (const Row &row : rows) {
            QCOMPARE(row.s1, QStringLiteral("@7@12@"));
            QCOMPARE(row.s2, QStringLiteral("اسم من ب"));
            QCOMPARE(row.s3, changesNotes ? QStringLiteral("ملاحظات من أ") : QStringLiteral("notes"));
            QCOMPARE(row.s4, QStringLiteral("محرر ب"));
            QCOMPARE(row.d1, QDate(2023, 1, 2));
        }
    }

    // Another workstation saves card 5 with a new file and a new text, and is caught inside
    // its Save (after its check that the card exists, or after its item rows) while this one
    // deletes the card. A Delete that reports success leaves nothing of the card; a Delete
    // that has to wait for the Save leaves the card whole, as that Save stored it.
    void aDeletedCardDoesNotComeBack_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("after the check") << "Checked";
        QTest::newRow("after the item rows") << "ItemsWritten";
    }
    void aDeletedCardDoesNotComeBack()
    {
        QFETCH(QString, step);
        // This workstation's Delete waits this long for the other's Save.
        const int busyTimeout = Database::busyTimeout();
        Database::setBusyTimeout(500);
        const auto restore = qScopeGuard([busyTimeout] { Database::setBusyTimeout(busyTimeout); });
        CardFixture fx;
        prepare(fx);
        QVERIFY(fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        QVERIFY(fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, QStringLiteral("t"), QStringLiteral("text")));
        const QString file = source(fx, QStringLiteral("new.txt"), "new");

        QProcess saver;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("CARD_ADDER_STOP_AT"), step);
        saver.setProcessEnvironment(env);
        saver.start(QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"),
                    QStringList{QStringLiteral("save")} + installation(fx)
                        + QStringList{QStringLiteral("5"), QStringLiteral("file=") + file,
                                      QStringLiteral("text=added text")});
        QVERIFY(saver.waitForReadyRead(60000));
        QCOMPARE(saver.readLine().trimmed(), QByteArray("at ") + step.toLatin1());

        const CardDeletion deletion = CardStore(fx.dataDir(), fx.serverDir()).deleteCard(5, QStringLiteral("@7@"));
        saver.write("go\n");
        QVERIFY(saver.waitForFinished(60000));
        QCOMPARE(saver.exitCode(), 0);

        const QList<Row> rows = rowsOf(fx, 5);
        if (deletion.error.isEmpty() && deletion.rows > 0) {
            QVERIFY2(rows.isEmpty(), "a deleted card came back");
            return;
        }
        // The Delete waited in vain and said so: the Save stored the whole card.
        QVERIFY(!deletion.error.isEmpty());
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(1).s5, QStringLiteral("new.txt"));
        QCOMPARE(rows.at(3).m1, QStringLiteral("added text"));
        QCOMPARE(read(storedCopy(fx, 5, 2, QStringLiteral("new.txt"))), QByteArray("new"));
        QCOMPARE(CardStore(fx.dataDir(), fx.serverDir()).deleteCard(5, QStringLiteral("@7@")).rows, 4);
        QVERIFY(rowsOf(fx, 5).isEmpty());
    }

    // The workstation's program dies between two steps of Add. Before the commit nothing of
    // the card is left and no number is used; after it the card is whole, and the next start
    // hands the copy list that was never handed over to the copy program, so every file is
    // stored. Nothing is set aside.
    void aCrashDuringAddLeavesAllOrNothing_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("stored");
        QTest::newRow("after the number") << "Numbered" << false;
        QTest::newRow("after the file rows") << "ItemsWritten" << false;
        QTest::newRow("after the texts") << "TextsWritten" << false;
        QTest::newRow("after the commit") << "Committed" << true;
    }
    void aCrashDuringAddLeavesAllOrNothing()
    {
        QFETCH(QString, step);
        QFETCH(bool, stored);
        CardFixture fx;
        prepare(fx);
        const Run crashed = run(QStringList{QStringLiteral("store")} + installation(fx)
                                    + QStringList{QStringLiteral("عقد"), source(fx, QStringLiteral("a.txt"), "alpha"),
                                                  source(fx, QStringLiteral("b.pdf"), "bravo")},
                                step);
        QCOMPARE(crashed.code, -1);

        const Run restart = run(QStringList{QStringLiteral("recover")} + installation(fx));
        QCOMPARE(restart.code, 0);
        QVERIFY2(restart.out.isEmpty(), qPrintable(restart.out));
        QVERIFY(!pending(fx));
        QVERIFY(setAside(fx).isEmpty());
        const QList<Row> rows = rowsOf(fx, 1);
        if (!stored) {
            QVERIFY(rows.isEmpty());
            QCOMPARE(fx.counter(), 0);
            QVERIFY(QDir(fx.serverDir() + QStringLiteral("/Ser1")).isEmpty());
            return;
        }
        QCOMPARE(fx.counter(), 1);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(2).m1, QStringLiteral("text of عقد"));
        QCOMPARE(read(storedCopy(fx, 1, 1, QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(read(storedCopy(fx, 1, 2, QStringLiteral("b.pdf"))), QByteArray("bravo"));
    }

    // The workstation killed with SIGKILL at random moments between taking the lock and letting
    // it go, again and again: every card is all its rows or none, the lock of the dead holder is
    // taken within a second, and after the start-up's recovery every stored card's copies are
    // whole in the volume.
    void killedAtRandomDuringAdd()
    {
        CardFixture fx;
        prepare(fx);
        const QString a = source(fx, QStringLiteral("a.txt"), QByteArray(200000, 'a'));
        const QString b = source(fx, QStringLiteral("b.pdf"), QByteArray(3000, 'b'));
        int killed = 0;
        int runs = 0;
        int span = 20000; // microseconds; narrowed while the kill comes after the release
        qint64 slowestNext = 0;
        while (killed < 20 && runs < 100) {
            ++runs;
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("CARD_ADDER_KILL_AFTER_US"),
                       QString::number(QRandomGenerator::global()->bounded(span)));
            process.setProcessEnvironment(env);
            process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"),
                          QStringList{QStringLiteral("store")} + installation(fx) + QStringList{QStringLiteral("n"), a, b});
            QVERIFY(process.waitForFinished(60000));
            const bool released = process.readAllStandardError().contains("released");
            if (process.exitStatus() == QProcess::CrashExit && !released)
                ++killed;
            else if (released)
                span = std::max(1000, span * 3 / 4);

            // The next Add on any workstation gets the lock, free or a dead holder's, within a
            // second. (A copy program the killed one was starting holds the lock file open for
            // the moment between its fork and its exec.)
            QElapsedTimer clock;
            clock.start();
            CardCounterLock lock(fx.dataDir());
            QTRY_COMPARE_WITH_TIMEOUT(lock.tryTake(), CardCounterLock::TryResult::Taken, 1000);
            QVERIFY(lock.release());
            slowestNext = std::max(slowestNext, clock.nsecsElapsed() / 1000);

            const Run restart = run(QStringList{QStringLiteral("recover")} + installation(fx));
            QCOMPARE(restart.code, 0);
            const int counter = fx.counter();
            for (int card = 1; card <= counter + 1; ++card) {
                const QList<Row> rows = rowsOf(fx, card);
                QCOMPARE(rows.size(), card <= counter ? 3 : 0);
            }
        }
        // Every stored card's copies, once the copy programs still running have finished.
        const int counter = fx.counter();
        for (int card = 1; card <= counter; ++card) {
            QTRY_COMPARE_WITH_TIMEOUT(read(storedCopy(fx, card, 1, QStringLiteral("a.txt"))), QByteArray(200000, 'a'), 30000);
            QTRY_COMPARE_WITH_TIMEOUT(read(storedCopy(fx, card, 2, QStringLiteral("b.pdf"))), QByteArray(3000, 'b'), 30000);
        }
        const Run next = run(QStringList{QStringLiteral("store")} + installation(fx) + QStringList{QStringLiteral("next"), b});
        QCOMPARE(next.code, 0);
        QCOMPARE(next.out, QString::number(counter + 1));
        qInfo("%d of %d Adds killed inside the lock, %d cards stored; the lock taken after a kill in at most %lld us",
              killed, runs, counter, slowestNext);
        QVERIFY(killed >= 20);
    }

    // Nothing started the copy program after a crash (no restart yet): the next card's Add on
    // that workstation hands the list left behind to the copy program with its own.
    void theNextCardCarriesALeftList()
    {
        CardFixture fx;
        prepare(fx);
        const Run crashed = run(QStringList{QStringLiteral("store")} + installation(fx)
                                    + QStringList{QStringLiteral("first"), source(fx, QStringLiteral("a.txt"), "alpha")},
                                QStringLiteral("Committed"));
        QCOMPARE(crashed.code, -1);
        QVERIFY(pending(fx));

        const Run next = run(QStringList{QStringLiteral("store")} + installation(fx)
                             + QStringList{QStringLiteral("second"), source(fx, QStringLiteral("b.txt"), "bravo")});
        QVERIFY2(next.code == 0 && next.err.isEmpty(), qPrintable(next.err));
        QCOMPARE(next.out, QStringLiteral("2"));
        QCOMPARE(read(storedCopy(fx, 1, 1, QStringLiteral("a.txt"))), QByteArray("alpha"));
        QCOMPARE(read(storedCopy(fx, 2, 1, QStringLiteral("b.txt"))), QByteArray("bravo"));
        QVERIFY(!pending(fx));
        QVERIFY(setAside(fx).isEmpty());
    }

    // The list left behind cannot be handed over at start-up (the copy program is missing):
    // the user is told which cards and items wait, and the list stays pending until the
    // copy program is back.
    void aLeftListThatCannotBeHandedOver()
    {
        CardFixture fx;
        prepare(fx);
        const Run crashed = run(QStringList{QStringLiteral("store")} + installation(fx)
                                    + QStringList{QStringLiteral("first"), source(fx, QStringLiteral("a.txt"), "alpha")},
                                QStringLiteral("Committed"));
        QCOMPARE(crashed.code, -1);
        QVERIFY(QFile::rename(movrel(fx), movrel(fx) + QStringLiteral(".away")));

        const Run restart = run(QStringList{QStringLiteral("recover")} + installation(fx));
        QCOMPARE(restart.code, 0);
        QVERIFY2(restart.out.contains(QStringLiteral("البطاقة رقم 1: \u20661&1&a.txt\u2069")), qPrintable(restart.out));
        QVERIFY(pending(fx));
        QVERIFY(setAside(fx).isEmpty());

        QVERIFY(QFile::rename(movrel(fx) + QStringLiteral(".away"), movrel(fx)));
        const Run again = run(QStringList{QStringLiteral("recover")} + installation(fx));
        QVERIFY2(again.code == 0 && again.out.isEmpty(), qPrintable(again.out));
        QCOMPARE(read(storedCopy(fx, 1, 1, QStringLiteral("a.txt"))), QByteArray("alpha"));
        QVERIFY(!pending(fx));
    }
};

QTEST_GUILESS_MAIN(TestCardWriter)
#include "tst_cardwriter.moc"
