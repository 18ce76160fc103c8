#include "CardCounterLock.h"
#include "CardLockHolder.h"
#include "CardLockTicket.h"
#include "DataFiles.h"
#include "Database.h"
#include "ServerCluster.h"

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The marker text keeps a file that cannot be opened from passing as an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Returns 0 when the file cannot be examined. Comparing two results tells whether a file was
// rewritten in place or replaced by another of the same name.
ino_t inodeOf(const QString &path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The helper is looked up beside the test program, so both have to be built into the same folder.
QString helper()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/card_adder");
}

} // namespace

class tst_CardCounterLock : public QObject
{
    Q_OBJECT

private slots:
    void takeAndRelease_data();
    void takeAndRelease();
    void excludesOtherHolders();
    void errors_data();
    void errors();
    void resetWritesFreeInPlace();
    void killedHolderIsTakenOver();
    void waitersAreServedFirst();
    void processesAddCards_data();
    void processesAddCards();
    void serverKilledHolderBlocksNobody();
    void serverWaitersAreServedInTurn();
    void serverResetEndsTheHolder();

private:
    // In the server run: a new installation on the cluster in dir; false (and a skip) in the
    // SQLite run, where the tests above cover the lock file.
    bool serverInstallation(const QTemporaryDir &dir);
};

// Whatever the file held when no one held the record lock, the lock is taken and released.
void tst_CardCounterLock::takeAndRelease_data()
{
    // QByteArray() is null while QByteArray("") is only empty; the test relies on that difference
    // to tell "no file" from "file without content".
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addColumn<bool>("stale");

    QTest::newRow("free") << QByteArray("A") << false;
    // Only a leftover 'B' counts as stale. Missing, empty or damaged content says nothing about a
    // dead holder.
    QTest::newRow("left taken by a holder that died") << QByteArray("B") << true;
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("empty") << QByteArray("") << false;
    QTest::newRow("damaged") << QByteArray("xyz") << false;
}

void tst_CardCounterLock::takeAndRelease()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, stale);

    QTemporaryDir dir;
    CardCounterLock lock(dir.path());
    const QString file = dir.filePath(QStringLiteral("LK.txt"));
    QCOMPARE(lock.filePath(), file);
    if (!content.isNull())
        writeFile(file, content);

    QString error;
    QCOMPARE(lock.tryTake(&error), CardCounterLock::TryResult::Taken);
    QVERIFY(error.isEmpty());
    QVERIFY(lock.isTaken());
    QCOMPARE(lock.tookOverStale(), stale);
    // The whole content is compared, so for "damaged" the three bytes "xyz" must have shrunk to
    // the single byte.
    QCOMPARE(readFile(file), QByteArray("B"));

    QVERIFY(lock.release(&error));
    QVERIFY(!lock.isTaken());
    QCOMPARE(readFile(file), QByteArray("A"));
    QVERIFY(lock.release()); // nothing held: nothing to do
    QCOMPARE(readFile(file), QByteArray("A"));
}

void tst_CardCounterLock::excludesOtherHolders()
{
    QTemporaryDir dir;
    const QString file = CardCounterLock::lockFilePath(dir.path());
    // Both objects live in one process, where classic fcntl record locks do not exclude each
    // other, so exclusion has to hold between objects as well as between processes. They are
    // declared after dir and thus destroyed, and released, before the folder is deleted.
    CardCounterLock first(dir.path());
    CardCounterLock second(dir.path());

    QCOMPARE(first.tryTake(), CardCounterLock::TryResult::Taken);
    QCOMPARE(first.tryTake(), CardCounterLock::TryResult::Taken); // already ours
    QCOMPARE(second.tryTake(), CardCounterLock::TryResult::Busy);
    QCOMPARE(readFile(file), QByteArray("B"));

    QVERIFY(first.release());
    QCOMPARE(second.tryTake(), CardCounterLock::TryResult::Taken);
    // The first holder released properly and left 'A', so this take is an ordinary one.
    QVERIFY(!second.tookOverStale());
    QCOMPARE(first.tryTake(), CardCounterLock::TryResult::Busy);

    {
        CardCounterLock third(dir.path());
        QVERIFY(second.release());
        QCOMPARE(third.tryTake(), CardCounterLock::TryResult::Taken);
    } // the destructor releases
    QCOMPARE(readFile(file), QByteArray("A"));
    QCOMPARE(first.tryTake(), CardCounterLock::TryResult::Taken);
}

void tst_CardCounterLock::errors_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("missing folder") << "missing";
    QTest::newRow("lock file is a folder") << "folder";
    QTest::newRow("lock file unreadable") << "unreadable";
}

void tst_CardCounterLock::errors()
{
    QFETCH(QString, setup);
    QTemporaryDir dir;
    QString dataDir = dir.path();
    if (setup == QLatin1String("missing")) {
        dataDir = dir.filePath(QStringLiteral("gone"));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(dataDir).mkdir(QStringLiteral("LK.txt")));
    } else {
        // Root ignores permission bits, so the open would succeed and the expected error would
        // never come.
        if (::geteuid() == 0)
            QSKIP("root opens files without read or write permission");
        writeFile(dir.filePath(QStringLiteral("LK.txt")), "A");
        QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("LK.txt")), QFile::Permissions()));
    }

    CardCounterLock lock(dataDir);
    QString error;
    QCOMPARE(lock.tryTake(&error), CardCounterLock::TryResult::Error);
    QVERIFY(!error.isEmpty());
    // The message has to name the thing at fault: the folder when that is missing, otherwise the
    // lock file.
    QVERIFY2(error.contains(QDir::toNativeSeparators(setup == QLatin1String("missing") ? dataDir : lock.filePath())),
             qPrintable(error));
    QVERIFY(!lock.isTaken());
    // A failed take must not create the missing data folder on the way.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// The administrator's reset writes 'A' into the same file. It cannot break into a live
// holder (that would let two workstations rewrite cards at once): waiters go on as soon as
// the holder releases, and a holder that died needs no reset at all.
void tst_CardCounterLock::resetWritesFreeInPlace()
{
    QTemporaryDir dir;
    const QString file = CardCounterLock::lockFilePath(dir.path());
    QString error;
    QVERIFY(CardCounterLock::reset(dir.path(), &error)); // creates a missing file
    QCOMPARE(readFile(file), QByteArray("A"));
    QVERIFY(CardCounterLock::reset(dir.path()));
    QCOMPARE(readFile(file), QByteArray("A"));

    CardCounterLock holder(dir.path());
    CardCounterLock waiter(dir.path());
    QCOMPARE(holder.tryTake(), CardCounterLock::TryResult::Taken);
    // A file lock belongs to the inode. If reset replaced the file, the waiter would lock the new
    // inode while the holder still had the old one, and both would be inside.
    const ino_t inode = inodeOf(file);
    QVERIFY(CardCounterLock::reset(dir.path(), &error));
    QCOMPARE(readFile(file), QByteArray("A"));
    QCOMPARE(inodeOf(file), inode);
    // The file says 'A' at this point, yet the waiter is refused: the byte alone never grants the
    // lock.
    QCOMPARE(waiter.tryTake(), CardCounterLock::TryResult::Busy);
    QVERIFY(holder.release());
    QCOMPARE(waiter.tryTake(), CardCounterLock::TryResult::Taken);
    QVERIFY(!waiter.tookOverStale());

    QVERIFY(!CardCounterLock::reset(dir.filePath(QStringLiteral("gone")), &error));
    QVERIFY(!error.isEmpty());
}

void tst_CardCounterLock::killedHolderIsTakenOver()
{
    QVERIFY2(QFileInfo(helper()).isExecutable(), qPrintable(helper()));
    QTemporaryDir dir;
    QProcess holder;
    holder.start(helper(), {QStringLiteral("hold"), dir.path()});
    QVERIFY(holder.waitForStarted());
    // Output may arrive in pieces, so the loop waits for a full line, up to 60 seconds for each
    // piece. Once it is there the helper surely holds the lock.
    while (!holder.canReadLine())
        QVERIFY2(holder.waitForReadyRead(60000), holder.readAllStandardError().constData());
    QCOMPARE(holder.readLine().trimmed(), QByteArray("taken"));

    CardCounterLock lock(dir.path());
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Busy);

    holder.kill(); // SIGKILL: the holder never writes 'A'
    // kill only sends the signal. The system drops the lock when the process has ended, so the
    // take below would be a race without this wait.
    QVERIFY(holder.waitForFinished());
    QCOMPARE(readFile(lock.filePath()), QByteArray("B"));
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Taken);
    QVERIFY(lock.tookOverStale());
    QVERIFY(lock.release());
    QCOMPARE(readFile(lock.filePath()), QByteArray("A"));
}

// The lock goes round those who wait. A waiter announces itself; the holder that lets the
// lock go and wants it back at once queues behind it, also in the moment the lock is free, and
// so does anyone who comes later; the waiter is served as soon as the holder lets go. A
// waiter that gave up is never served: the lock that reaches it goes on to the next.
void tst_CardCounterLock::waitersAreServedFirst()
{
    using Result = CardCounterLock::TryResult;
    QTemporaryDir dir;
    const QString path = CardCounterLock::lockFilePath(dir.path());
    CardCounterLock holder(dir.path());
    QCOMPARE(holder.tryTake(), Result::Taken);
    QVERIFY(!CardCounterLock::hasWaiters(dir.path()));

    const std::shared_ptr<CardLockTicket> ticket = CardLockTicket::start(path);
    QTRY_VERIFY(ticket->isAnnounced());
    QVERIFY(CardCounterLock::hasWaiters(dir.path()));
    QCOMPARE(ticket->state(), CardLockTicket::State::Waiting);
    QVERIFY(holder.release());
    QCOMPARE(holder.tryTake(), Result::Busy); // straight back: the waiter comes first
    QVERIFY(ticket->wait(60000));
    QCOMPARE(ticket->state(), CardLockTicket::State::Granted);
    CardCounterLock waiter(dir.path());
    QCOMPARE(waiter.takeFrom(*ticket), Result::Taken);
    QCOMPARE(readFile(path), QByteArray("B"));
    QVERIFY(!CardCounterLock::hasWaiters(dir.path()));
    CardCounterLock later(dir.path());
    QCOMPARE(later.tryTake(), Result::Busy);
    QCOMPARE(holder.tryTake(), Result::Busy);

    const std::shared_ptr<CardLockTicket> gaveUp = CardLockTicket::start(path);
    QTRY_VERIFY(gaveUp->isAnnounced());
    gaveUp->cancel();
    QVERIFY(waiter.release());
    // The one that gave up lets it go at once, and its announcement with it.
    QTRY_COMPARE(holder.tryTake(), Result::Taken);
    QCOMPARE(gaveUp->state(), CardLockTicket::State::Waiting);
    QVERIFY(!CardCounterLock::hasWaiters(dir.path()));
    QCOMPARE(gaveUp->takeDescriptor(), -1);
    QVERIFY(holder.release());
    QCOMPARE(readFile(path), QByteArray("A"));
}

void tst_CardCounterLock::processesAddCards_data()
{
    QTest::addColumn<int>("processes");
    QTest::newRow("2 processes") << 2;
    QTest::newRow("4 processes") << 4;
    QTest::newRow("8 processes") << 8;
}

// Real processes on the real lock file and database: every card gets its own number, the
// numbers follow one another without gaps, no row is lost, and the lock let one process in
// at a time (the counter's own transaction would keep the numbers apart even without it).
void tst_CardCounterLock::processesAddCards()
{
    QFETCH(int, processes);
    const int perProcess = 50;
    const int total = processes * perProcess;
    QVERIFY2(QFileInfo(helper()).isExecutable(), qPrintable(helper()));

    if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
        QSKIP(qPrintable(problem));
    QTemporaryDir dir;
    QString error;
    QVERIFY2(ServerCluster::prepare(dir.path(), &error), qPrintable(error));
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));

    std::vector<std::unique_ptr<QProcess>> adders;
    for (int p = 0; p < processes; ++p) {
        adders.push_back(std::make_unique<QProcess>());
        adders.back()->start(helper(), {QStringLiteral("add"), dir.path(), QString::number(perProcess),
                                        QStringLiteral("p%1-").arg(p)});
    }
    for (const auto &adder : adders) {
        QVERIFY(adder->waitForFinished(240000));
        QVERIFY2(adder->exitStatus() == QProcess::NormalExit && adder->exitCode() == 0,
                 adder->readAllStandardError().constData());
    }

    QSqlDatabase db = Database::connection(dir.path(), DbFile::Arch, &error);
    QVERIFY2(db.isValid(), qPrintable(error));
    QSqlQuery query(db);
    QVERIFY(query.exec(QStringLiteral("SELECT n9 FROM FILESERVER WHERE sn = 1")) && query.next());
    QCOMPARE(query.value(0).toInt(), total);
    QVERIFY(query.exec(QStringLiteral("SELECT n1 FROM FILESERVER WHERE sn <> 1 ORDER BY n1")));
    QList<int> numbers;
    while (query.next())
        numbers.append(query.value(0).toInt());
    QList<int> expected(total);
    std::iota(expected.begin(), expected.end(), 1);
    QCOMPARE(numbers, expected);
    if (ServerCluster::requested()) // the server holds the lock; the folder's file is not used
        QVERIFY(!QFile::exists(CardCounterLock::lockFilePath(dir.path())));
    else
        QCOMPARE(DataFiles::readLockByte(CardCounterLock::lockFilePath(dir.path())), std::optional<char>('A'));
    // The unguarded count kept inside the lock lost nothing: no two holders ever overlapped.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("inside.txt"))).toInt(), total);
}

bool tst_CardCounterLock::serverInstallation(const QTemporaryDir &dir)
{
    if (!ServerCluster::requested())
        return false;
    if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
        return false;
    QString error;
    return ServerCluster::prepare(dir.path(), &error) && Database::create(dir.path(), &error);
}

namespace {

// Starts card_adder holding the lock of dataDir until it is killed or told to let go.
bool startHolder(QProcess &holder, const QString &dataDir)
{
    holder.start(helper(), {QStringLiteral("hold"), dataDir});
    if (!holder.waitForStarted())
        return false;
    while (!holder.canReadLine()) {
        if (!holder.waitForReadyRead(60000))
            return false;
    }
    return holder.readLine().trimmed() == "taken";
}

} // namespace

// On a server the lock lives in the holder's session: a holder killed with SIGKILL leaves
// nothing behind, and the next Add goes ahead straight away (no stale byte to take over, no
// file in the database folder at all).
void tst_CardCounterLock::serverKilledHolderBlocksNobody()
{
    QTemporaryDir dir;
    if (!serverInstallation(dir))
        QSKIP("the server run covers the lock on a database server");
    const QString lockFile = CardCounterLock::lockFilePath(dir.path());
    QProcess holder;
    QVERIFY2(startHolder(holder, dir.path()), holder.readAllStandardError().constData());

    CardCounterLock lock(dir.path());
    QVERIFY(lock.isOnServer());
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Busy);
    QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Held);
    // The administrator sees the workstation and account the holder's session gave the server.
    const CardLockHolder::Holder held = CardLockHolder::read(lockFile);
    QCOMPARE(held.host, QSysInfo::machineHostName());
    QVERIFY(CardLockHolder::describe(lockFile).contains(QSysInfo::machineHostName()));

    holder.kill();
    QVERIFY(holder.waitForFinished());
    QTRY_COMPARE_WITH_TIMEOUT(lock.tryTake(), CardCounterLock::TryResult::Taken, 1000);
    QVERIFY(!lock.tookOverStale());
    QVERIFY(lock.release());
    QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Free);

    // A whole Add by another process: the lock is free for it.
    QProcess adder;
    adder.start(helper(), {QStringLiteral("add"), dir.path(), QStringLiteral("1"), QStringLiteral("after-")});
    QVERIFY(adder.waitForFinished(60000));
    QVERIFY2(adder.exitCode() == 0, adder.readAllStandardError().constData());
    QVERIFY(!QFile::exists(lockFile));
}

// The server's queue serves waiters in turn: the holder that lets go and asks again comes
// after the waiter, and a waiter that gave up leaves the queue at once.
void tst_CardCounterLock::serverWaitersAreServedInTurn()
{
    using Result = CardCounterLock::TryResult;
    QTemporaryDir dir;
    if (!serverInstallation(dir))
        QSKIP("the server run covers the lock on a database server");
    CardCounterLock holder(dir.path());
    QCOMPARE(holder.tryTake(), Result::Taken);
    QVERIFY(!CardCounterLock::hasWaiters(dir.path()));

    CardCounterLock waiter(dir.path());
    const std::shared_ptr<CardLockTicket> ticket = waiter.queue();
    QTRY_VERIFY(CardCounterLock::hasWaiters(dir.path()));
    QCOMPARE(ticket->state(), CardLockTicket::State::Waiting);
    QVERIFY(holder.release());
    QCOMPARE(holder.tryTake(), Result::Busy); // straight back: the waiter comes first
    QVERIFY(ticket->wait(60000));
    QCOMPARE(ticket->state(), CardLockTicket::State::Granted);
    QCOMPARE(waiter.takeFrom(*ticket), Result::Taken);
    QVERIFY(waiter.isTaken());
    QCOMPARE(holder.tryTake(), Result::Busy);

    CardCounterLock later(dir.path());
    const std::shared_ptr<CardLockTicket> gaveUp = later.queue();
    QTRY_VERIFY(CardCounterLock::hasWaiters(dir.path()));
    gaveUp->cancel();
    QTRY_VERIFY(!CardCounterLock::hasWaiters(dir.path()));
    QVERIFY(waiter.release());
    QCOMPARE(holder.tryTake(), Result::Taken);
    QCOMPARE(later.takeFrom(*gaveUp), Result::Error);
    QVERIFY(holder.release());
}

// The administrator's reset on a server ends the holder's lock session (the holder process
// itself goes on), and the lock is free at once.
void tst_CardCounterLock::serverResetEndsTheHolder()
{
    QTemporaryDir dir;
    if (!serverInstallation(dir))
        QSKIP("the server run covers the lock on a database server");
    const QString lockFile = CardCounterLock::lockFilePath(dir.path());
    QString error;
    QVERIFY2(CardCounterLock::reset(dir.path(), &error), qPrintable(error)); // free: nothing to do

    QProcess holder;
    QVERIFY2(startHolder(holder, dir.path()), holder.readAllStandardError().constData());
    CardCounterLock lock(dir.path());
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Busy);
    QVERIFY(CardLockHolder::resetQuestion(lockFile).contains(QStringLiteral("خادم قاعدة البيانات")));
    QVERIFY2(CardCounterLock::reset(dir.path(), &error), qPrintable(error));
    QTRY_COMPARE(lock.tryTake(), CardCounterLock::TryResult::Taken);
    QCOMPARE(holder.state(), QProcess::Running);
    QVERIFY(lock.release());
    holder.kill();
    QVERIFY(holder.waitForFinished());
}

QTEST_GUILESS_MAIN(tst_CardCounterLock)
#include "tst_CardCounterLock.moc"
