#include "CardActions.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "CDFSet.h"
#include "CardCounterLock.h"
#include "CardFixture.h"
#include "CardStore.h"
#include "DataFiles.h"
#include "Database.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "OcrQueue.h"
#include "ServerCluster.h"

// Add and Save driven without windows, as the card dialog drives them: what each step asks of
// the window happens at its place around the card-counter lock, and what the user is told
// after the card is stored.
class TestCardActions : public QObject
{
    Q_OBJECT

    // An installation ready for Add: volume 1 with room, a free lock, the copy program in COM.
    static bool prepare(const CardFixture &fx)
    {
        return fx.isValid()
            && DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::CurrentVolumeFile)), 1)
            && DataFiles::writeNumber(InstallLayout::join(fx.dataDir(), QString::fromLatin1(DataFiles::VolumeSizeFile)),
                                      100'000'000)
            && DataFiles::writeLockByte(CardCounterLock::lockFilePath(fx.dataDir()), 'A')
            && QFile::copy(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel"), movrel(fx));
    }

    static QString movrel(const CardFixture &fx) { return fx.appDir() + QStringLiteral("/COM/movrel"); }

    static ArchiveContext context(const CardFixture &fx)
    {
        ArchiveContext ctx;
        ctx.appDir = fx.appDir();
        ctx.dataDir = fx.dataDir();
        ctx.serverDir = fx.serverDir();
        return ctx;
    }

    static QString writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // Whether another workstation could take the card-counter lock now.
    static bool lockFree(const CardFixture &fx)
    {
        CardCounterLock other(fx.dataDir());
        const bool free = other.tryTake() == CardCounterLock::TryResult::Taken;
        other.release();
        return free;
    }

    // The hooks of a window that notes each step with the state of the lock at that moment.
    static CardActions::Hooks recording(const CardFixture &fx, QStringList *steps,
                                        CFileOps::Answer readOnlyAnswer = CFileOps::Answer::Yes)
    {
        const auto lock = [&fx] { return lockFree(fx) ? QStringLiteral("free") : QStringLiteral("held"); };
        CardActions::Hooks hooks;
        hooks.confirm = [=](const QString &question) {
            *steps << QStringLiteral("confirm ") + lock();
            return question == CardActions::ConfirmSaveQuestion;
        };
        hooks.askReadOnly = [=](const QString &question) {
            // The question names the file left to right inside the Arabic sentence.
            *steps << question.section(QChar(0x2066), 1).section(QChar(0x2069), 0, 0) + QLatin1Char(' ') + lock();
            return readOnlyAnswer;
        };
        hooks.freeze = [=] { *steps << QStringLiteral("freeze"); };
        hooks.takeLock = [=](CardCounterLock &cardLock, QString *error) {
            *steps << QStringLiteral("lock");
            return cardLock.tryTake(error) == CardCounterLock::TryResult::Taken;
        };
        hooks.showStored = [=](int number, QStringList *) { *steps << QStringLiteral("show %1 ").arg(number) + lock(); };
        return hooks;
    }

    static QList<int> itemsOf(const CardFixture &fx, int card)
    {
        CDFSet set(fx.dataDir());
        QList<int> items;
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 <> 55 ORDER BY n2"), {card}))
            return items;
        for (; !set.isEOF(); set.moveNext())
            items << set.m_n2;
        return items;
    }

private Q_SLOTS:
    // Save of card 5 without its item 1, a folder whose stored copy holds two read-only files.
    // Every question (the confirmation, each read-only file until a Cancel) comes while the
    // lock is free; the stored card is shown while it is held, and it is free again at the
    // end. A copy that could not be deleted keeps its item, and the message names it.
    void saveAsksBeforeTheLockAndNamesKeptCopies_data()
    {
        QTest::addColumn<CFileOps::Answer>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<bool>("deleted");
        const QStringList both{QStringLiteral("p1.jpg free"), QStringLiteral("p2.jpg free")};
        QTest::newRow("yes to both") << CFileOps::Answer::Yes << both << true;
        QTest::newRow("no to both") << CFileOps::Answer::No << both << false;
        QTest::newRow("cancel at the first") << CFileOps::Answer::Cancel << QStringList{both.first()} << false;
    }
    void saveAsksBeforeTheLockAndNamesKeptCopies()
    {
        QFETCH(CFileOps::Answer, answer);
        QFETCH(QStringList, asked);
        QFETCH(bool, deleted);
        CardFixture fx;
        QVERIFY2(prepare(fx), qPrintable(fx.error()));
        QVERIFY(fx.addClass(QStringLiteral("7"), QStringLiteral("عقود")));
        QVERIFY(fx.addItem(5, 1, 3, QStringLiteral("@7@"), QStringLiteral("scans")));
        QVERIFY(fx.addItem(5, 2, 1, QStringLiteral("@7@"), QStringLiteral("b.txt")));
        const QString folder = fx.serverDir() + QStringLiteral("/Ser1/5&1&scans");
        for (const QString &name : {QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")})
            QVERIFY(QFile::setPermissions(writeFile(folder + QLatin1Char('/') + name, "p"), QFile::ReadOwner));
        fx.storeCopy(5, 2, QStringLiteral("b.txt"));

        const std::optional<CardView> shown = CardStore(fx.dataDir(), fx.serverDir()).load(5, QStringLiteral("@7@"));
        QVERIFY(shown && shown->attachments.size() == 2);
        CardBaseline baseline = CardStore::baselineOf(*shown);
        CardDraft card{shown->fields, {QStringLiteral("عقود")}, {shown->attachments.at(1)}, shown->texts};
        QStringList steps;
        const CardActionResult result = CardActions(context(fx), nullptr)
                                            .save(card, baseline, QStringLiteral("@7@"), recording(fx, &steps, answer));

        const QStringList expected = QStringList{QStringLiteral("confirm free"), QStringLiteral("freeze")} + asked
            + QStringList{QStringLiteral("lock"), QStringLiteral("show 5 held")};
        QCOMPARE(steps, expected);
        QVERIFY(lockFree(fx));
        QCOMPARE(result.outcome, CardActionResult::Outcome::Stored);
        QCOMPARE(result.number, 5);
        QCOMPARE(QFileInfo::exists(folder), !deleted);
        QCOMPARE(itemsOf(fx, 5), deleted ? QList<int>{2} : (QList<int>{1, 2}));
        if (deleted) {
            QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(result.messages.size(), 1);
            QVERIFY2(result.messages.first().startsWith(CardActions::KeptCopiesMessage + QLatin1Char('\n')),
                     qPrintable(result.messages.first()));
            QVERIFY2(result.messages.first().contains(QStringLiteral("5&1&scans")), qPrintable(result.messages.first()));
        }
    }

    // Add of a card with a picture: its picture waits to be read, the copy program is started
    // while the lock is held and the card shown then. When the copy program cannot be
    // started, the card is stored all the same, the message names the item that is not
    // copied, and its list stays pending for the next hand-off.
    void addHandsTheStoredCardOver_data()
    {
        QTest::addColumn<bool>("copier");
        QTest::newRow("copy program there") << true;
        QTest::newRow("copy program missing") << false;
    }
    void addHandsTheStoredCardOver()
    {
        QFETCH(bool, copier);
        CardFixture fx;
        QVERIFY2(prepare(fx), qPrintable(fx.error()));
        if (!copier)
            QVERIFY(QFile::remove(movrel(fx)));
        AttachmentRow picture;
        picture.sourceFolder = fx.appDir() + QStringLiteral("/in/");
        picture.name = QStringLiteral("photo.png");
        picture.size = 9;
        writeFile(picture.sourceFolder + picture.name, "png bytes");
        CardFields fields;
        fields.name = QStringLiteral("صورة");
        fields.classCodes = {QStringLiteral("7")};
        const CardDraft card{fields, {QStringLiteral("عقود")}, {picture}, {TextRow{1, {}, QStringLiteral("نص"), false}}};

        MovrelLauncher launcher(fx.appDir());
        QStringList steps;
        const CardActionResult result =
            CardActions(context(fx), &launcher).add(card, QStringLiteral("@7@"), recording(fx, &steps));

        QCOMPARE(steps, (QStringList{QStringLiteral("freeze"), QStringLiteral("lock"), QStringLiteral("show 1 held")}));
        QVERIFY(lockFree(fx));
        QCOMPARE(result.outcome, CardActionResult::Outcome::Stored);
        QCOMPARE(result.number, 1);
        QCOMPARE(itemsOf(fx, 1), QList<int>{1});
        QCOMPARE(OcrQueue(Database::connection(fx.dataDir(), DbFile::Arch), fx.serverDir()).counts().pending(), 1);
        const QString stored = fx.serverDir() + QStringLiteral("/Ser1/1&1&photo.png");
        const QString com = InstallLayout::comDir(fx.appDir());
        if (copier) {
            QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(stored), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(launcher.runningCount(), 0, 20000);
            QVERIFY(!MovrelLauncher::listPending(com, MovrelLauncher::List::Archive));
            return;
        }
        QCOMPARE(result.messages.size(), 1);
        QVERIFY2(result.messages.first().contains(stored), qPrintable(result.messages.first()));
        QVERIFY(!QFile::exists(stored));
        QVERIFY(MovrelLauncher::listPending(com, MovrelLauncher::List::Archive));
    }

    // Another program holds the archive database for writing (the picture reader storing a
    // page's text) when Add or Save stores: the store gives up under the card-counter lock
    // within a moment instead of waiting there, lets the lock go (another workstation could
    // take it while this one waits) and waits for the database outside it; once the database
    // is free the store starts again from the lock. Giving up the wait stores nothing and
    // uses no number.
    // Without a window the wait lasts about the database's busy timeout, then Add says that
    // the database stays busy.
    void busyDatabaseIsWaitedForOutsideTheLock_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("window");
        QTest::newRow("add, waited") << false << false << true;
        QTest::newRow("add, given up") << false << true << true;
        QTest::newRow("save, waited") << true << false << true;
        QTest::newRow("save, given up") << true << true << true;
        QTest::newRow("add without a window, still busy") << false << true << false;
    }
    void busyDatabaseIsWaitedForOutsideTheLock()
    {
        QFETCH(bool, save);
        QFETCH(bool, cancel);
        QFETCH(bool, window);
        const int busyTimeout = Database::busyTimeout();
        if (!window)
            Database::setBusyTimeout(300);
        const auto restore = qScopeGuard([busyTimeout] { Database::setBusyTimeout(busyTimeout); });
        CardFixture fx;
        QVERIFY2(prepare(fx), qPrintable(fx.error()));
        QVERIFY(fx.addClass(QStringLiteral("7"), QStringLiteral("عقود")));
        QVERIFY(fx.setCounter(5));
        QVERIFY(fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("نص")));
        const std::optional<CardView> shown = CardStore(fx.dataDir(), fx.serverDir()).load(5, QStringLiteral("@7@"));
        QVERIFY(shown);

        const QString holderName = QStringLiteral("picture reader");
        {
            // The database's write lock as another process takes it: SQLite's on the file, the
            // per-file advisory lock of a write transaction on a server.
            QSqlDatabase holder = ServerCluster::otherConnection(fx.dataDir(), DbFile::Arch, holderName);
            QVERIFY(holder.isOpen());
            QVERIFY(QSqlQuery(holder).exec(ServerCluster::requested() ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")));
            if (ServerCluster::requested())
                QVERIFY(QSqlQuery(holder).exec(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(current_schema()))")));
        }
        const auto endHolder = qScopeGuard([&holderName] {
            {
                QSqlDatabase holder = QSqlDatabase::database(holderName);
                QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
                holder.close();
            }
            QSqlDatabase::removeDatabase(holderName);
        });

        QStringList steps;
        CardActions::Hooks hooks = recording(fx, &steps);
        if (window)
            hooks.waitForDatabase = [&](int attempt, QString *) {
                steps << QStringLiteral("wait %1 ").arg(attempt)
                             + (lockFree(fx) ? QStringLiteral("free") : QStringLiteral("held"));
                if (cancel)
                    return false;
                QSqlQuery(QSqlDatabase::database(holderName)).exec(QStringLiteral("ROLLBACK"));
                return true;
            };
        CardActionResult result;
        CardBaseline baseline = CardStore::baselineOf(*shown);
        if (save) {
            CardDraft card{shown->fields, {QStringLiteral("عقود")}, {}, shown->texts};
            card.fields.name = QStringLiteral("اسم جديد");
            result = CardActions(context(fx), nullptr).save(card, baseline, QStringLiteral("@7@"), hooks);
        } else {
            CardFields fields;
            fields.name = QStringLiteral("جديدة");
            fields.classCodes = {QStringLiteral("7")};
            const CardDraft card{fields, {QStringLiteral("عقود")}, {}, {TextRow{1, {}, QStringLiteral("نص"), false}}};
            result = CardActions(context(fx), nullptr).add(card, QStringLiteral("@7@"), hooks);
        }

        QStringList expected{QStringLiteral("confirm free"), QStringLiteral("freeze"), QStringLiteral("lock"),
                             QStringLiteral("wait 1 free")};
        if (!save)
            expected.removeFirst();
        if (!window)
            expected.removeLast();
        if (!cancel)
            expected << QStringLiteral("lock") << QStringLiteral("show %1 held").arg(save ? 5 : 6);
        QCOMPARE(steps, expected);
        QVERIFY(lockFree(fx));
        if (cancel) {
            QCOMPARE(result.outcome, CardActionResult::Outcome::NotLocked);
            if (window) {
                QVERIFY(result.messages.isEmpty());
            } else {
                QCOMPARE(result.messages.size(), 1);
                QVERIFY2(result.messages.constFirst().contains(QStringLiteral("مشغولة")),
                         qPrintable(result.messages.constFirst()));
            }
            QCOMPARE(fx.counter(), 5);
            QCOMPARE(CardStore(fx.dataDir(), fx.serverDir()).load(5, QStringLiteral("@7@"))->fields.name,
                     shown->fields.name);
            return;
        }
        QCOMPARE(result.outcome, CardActionResult::Outcome::Stored);
        QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
        QCOMPARE(result.number, save ? 5 : 6);
        QCOMPARE(fx.counter(), save ? 5 : 6);
        if (save)
            QCOMPARE(CardStore(fx.dataDir(), fx.serverDir()).load(5, QStringLiteral("@7@"))->fields.name,
                     QStringLiteral("اسم جديد"));
    }
};

QTEST_GUILESS_MAIN(TestCardActions)
#include "tst_cardactions.moc"
