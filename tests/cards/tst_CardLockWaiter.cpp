/*
 * Makes CardLockWaiter wait on real lock files and a real SQLite database in temporary folders,
 * and checks how each wait ends. The waiting calls return only when the wait is over, so a test
 * that expects a wait first arms a polling timer through watchForBox. The timer fires inside the
 * waiter's own event loop, finds the box by object name and ends the wait by releasing the holder
 * or pressing cancel. Arming it after the call would be too late.
 */
#include "CardCounterLock.h"
#include "CardLockWaiter.h"
#include "Database.h"

#include <QDialog>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// An unreadable file gives "<missing>", so a failed comparison tells it from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class tst_CardLockWaiter : public QObject
{
    Q_OBJECT

private slots:
    void takesFreeLockAtOnce();
    void waitsUntilHolderReleases();
    void cancelGivesUp();
    void reportsErrors();
    void waitsForABusyDatabase_data();
    void waitsForABusyDatabase();

private:
    // Calls onBox with the waiting box once it is shown over parent; the watcher runs inside
    // the waiter's event loop, as the user's clicks would.
    void watchForBox(QWidget *parent, std::function<void(QDialog *)> onBox,
                     const QString &name = QStringLiteral("cardLockWaitBox"));

    QTimer m_watcher;
};

void tst_CardLockWaiter::watchForBox(QWidget *parent, std::function<void(QDialog *)> onBox, const QString &name)
{
    // Drops the handler of an earlier call, which captured that test's locals and would otherwise
    // run beside the new one.
    m_watcher.disconnect();
    m_watcher.setInterval(20);
    connect(&m_watcher, &QTimer::timeout, this, [this, parent, onBox, name] {
        // The search covers only descendants of parent, so the box must be created as a child of
        // the window given to the waiter.
        auto *box = parent->findChild<QDialog *>(name);
        if (box && box->isVisible()) {
            // Stopped before onBox runs, so that the handler is called once even if it processes
            // events itself.
            m_watcher.stop();
            onBox(box);
        }
    });
    m_watcher.start();
}

void tst_CardLockWaiter::takesFreeLockAtOnce()
{
    QTemporaryDir dir;
    QWidget window;
    CardCounterLock lock(dir.path());
    // Text put in beforehand shows that acquire clears the error, not merely that it leaves it
    // alone.
    QString error = QStringLiteral("stale text");
    QVERIFY(CardLockWaiter::acquire(lock, &window, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(lock.isTaken());
    QVERIFY(!window.findChild<QDialog *>(QStringLiteral("cardLockWaitBox")));
}

void tst_CardLockWaiter::waitsUntilHolderReleases()
{
    QTemporaryDir dir;
    QWidget window;
    window.show();
    CardCounterLock holder(dir.path());
    QCOMPARE(holder.tryTake(), CardCounterLock::TryResult::Taken);

    bool boxShown = false;
    // A QVERIFY that fails in here returns from the lambda only; boxShown tells the test body that
    // the handler ran at all.
    watchForBox(&window, [&](QDialog *box) {
        boxShown = true;
        QVERIFY(!box->isModal());
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("الغاء"));
        holder.release(); // the other workstation finishes its Add
    });

    CardCounterLock lock(dir.path());
    QString error;
    QVERIFY2(CardLockWaiter::acquire(lock, &window, &error), qPrintable(error));
    QVERIFY(boxShown);
    QVERIFY(lock.isTaken());
    QVERIFY(!window.findChild<QDialog *>(QStringLiteral("cardLockWaitBox")));
    QCOMPARE(readFile(lock.filePath()), QByteArray("B"));
}

void tst_CardLockWaiter::cancelGivesUp()
{
    QTemporaryDir dir;
    QWidget window;
    window.show();
    CardCounterLock holder(dir.path());
    QCOMPARE(holder.tryTake(), CardCounterLock::TryResult::Taken);

    watchForBox(&window, [](QDialog *box) {
        auto *cancel = box->findChild<QPushButton *>(QStringLiteral("cancelButton"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });

    CardCounterLock lock(dir.path());
    QString error = QStringLiteral("stale text");
    QVERIFY(!CardLockWaiter::acquire(lock, &window, &error));
    // Giving up leaves the error empty, while a real failure fills it (see reportsErrors). This is
    // how a caller tells the two apart.
    QVERIFY(error.isEmpty());
    QVERIFY(!lock.isTaken());
    QVERIFY(!window.findChild<QDialog *>(QStringLiteral("cardLockWaitBox")));
    // The holder is untouched and still excludes everyone else.
    QVERIFY(holder.isTaken());
    QCOMPARE(readFile(lock.filePath()), QByteArray("B"));
    // The lock object is still usable after the cancelled wait and sees the holder as before.
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Busy);
}

void tst_CardLockWaiter::reportsErrors()
{
    QTemporaryDir dir;
    QWidget window;
    // The folder "gone" is never created, so the lock file has no place to be, and waiting could
    // not help.
    CardCounterLock lock(dir.filePath(QStringLiteral("gone")));
    QString error;
    QVERIFY(!CardLockWaiter::acquire(lock, &window, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!lock.isTaken());
}

// Another program holds the archive database for writing. The wait shows its box (at once
// from the second busy store on) while the window goes on; it ends when the database lets a
// writer in, or when the user presses "الغاء", with nothing to say.
void tst_CardLockWaiter::waitsForABusyDatabase_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::newRow("the program ends its write") << false;
    QTest::newRow("the user gives up") << true;
}

void tst_CardLockWaiter::waitsForABusyDatabase()
{
    QFETCH(bool, cancel);
    QTemporaryDir dir;
    QString error;
    QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
    const QString holderName = QStringLiteral("writer");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holderName);
        holder.setDatabaseName(Database::filePath(dir.path(), DbFile::Arch));
        QVERIFY(holder.open());
        // BEGIN IMMEDIATE takes SQLite's write lock at once; a plain BEGIN would take none before
        // the first write.
        QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    QWidget window;
    window.show();
    bool boxShown = false;
    watchForBox(
        &window,
        [&](QDialog *box) {
            boxShown = true;
            QVERIFY(!box->isModal());
            auto *cancelButton = box->findChild<QPushButton *>(QStringLiteral("cancelButton"));
            QVERIFY(cancelButton);
            if (cancel)
                QTest::mouseClick(cancelButton, Qt::LeftButton);
            else
                QSqlQuery(QSqlDatabase::database(holderName)).exec(QStringLiteral("ROLLBACK"));
        },
        QStringLiteral("databaseWaitBox"));
    error = QStringLiteral("stale text");
    const bool free = CardLockWaiter::waitForDatabase(dir.path(), 2, &window, &error);
    QVERIFY(boxShown);
    QCOMPARE(free, !cancel);
    // Empty in both rows: neither a database that became free nor a user who gave up is an error.
    QVERIFY(error.isEmpty());
    QVERIFY(!window.findChild<QDialog *>(QStringLiteral("databaseWaitBox")));
    {
        QSqlDatabase holder = QSqlDatabase::database(holderName);
        // After the cancel row the transaction is still open and ends here. In the other row the
        // handler has already ended it, so this statement fails and its result is ignored.
        QSqlQuery(holder).exec(QStringLiteral("ROLLBACK"));
        holder.close();
    }
    // Must follow the block above, since Qt warns when a connection is removed while a handle to
    // it is alive.
    QSqlDatabase::removeDatabase(holderName);
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(tst_CardLockWaiter)
#include "tst_CardLockWaiter.moc"
