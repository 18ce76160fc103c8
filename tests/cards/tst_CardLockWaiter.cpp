/*
 * Tests CardLockWaiter::acquire, which takes a CardCounterLock and, while another holder has it,
 * shows a box with a cancel button over the parent window. Since acquire returns only when the
 * wait is over, each waiting test first sets up a timer through watchForBox; its callback then
 * plays the other workstation or the user from inside acquire. The outcomes differ in two values:
 * success, cancelled (false with an empty error) and failure (false with a text).
 */
#include "CardCounterLock.h"
#include "CardLockWaiter.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

namespace {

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

private:
    // Calls onBox with the waiting box once it is shown over parent; the watcher runs inside
    // the waiter's event loop, as the user's clicks would.
    void watchForBox(QWidget *parent, std::function<void(QDialog *)> onBox);

    QTimer m_watcher;
};

void tst_CardLockWaiter::watchForBox(QWidget *parent, std::function<void(QDialog *)> onBox)
{
    // Drops the connection made by an earlier call, whose callback may refer to local variables
    // that no longer exist.
    m_watcher.disconnect();
    m_watcher.setInterval(20);
    connect(&m_watcher, &QTimer::timeout, this, [this, parent, onBox] {
        auto *box = parent->findChild<QDialog *>(QStringLiteral("cardLockWaitBox"));
        if (box && box->isVisible()) {
            // Stopped before the callback runs, so events handled inside it cannot start it a
            // second time.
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
    // The old text shows that acquire empties the error itself instead of leaving what the caller
    // had in it.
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
    watchForBox(&window, [&](QDialog *box) {
        boxShown = true;
        // The box must not be modal, so the wait does not block input to the other windows.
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
    // The search by name also finds hidden children, so the box has to be gone, not just closed.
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
    // The empty text lets a caller tell the user's cancel from a real error and stay silent.
    QVERIFY(error.isEmpty());
    QVERIFY(!lock.isTaken());
    QVERIFY(!window.findChild<QDialog *>(QStringLiteral("cardLockWaitBox")));
    // The holder is untouched and still excludes everyone else.
    QVERIFY(holder.isTaken());
    QCOMPARE(readFile(lock.filePath()), QByteArray("B"));
    QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Busy);
}

void tst_CardLockWaiter::reportsErrors()
{
    QTemporaryDir dir;
    QWidget window;
    // The folder does not exist, which is an error and not a busy lock, so acquire must give up
    // instead of waiting.
    CardCounterLock lock(dir.filePath(QStringLiteral("gone")));
    QString error;
    QVERIFY(!CardLockWaiter::acquire(lock, &window, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!lock.isTaken());
}

// Widgets need a full QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(tst_CardLockWaiter)
#include "tst_CardLockWaiter.moc"
