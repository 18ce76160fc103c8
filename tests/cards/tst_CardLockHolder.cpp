#include "CardCounterLock.h"
#include "CardLockHolder.h"
#include "DataFiles.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

// Who holds the card-counter lock: the note its holder leaves beside it and the state read
// from the lock itself, as the administrator is told before freeing it.
class tst_CardLockHolder : public QObject
{
    Q_OBJECT

private slots:
    // Taken: the note names this workstation and process, and the lock reads as held now.
    // Released: the note is gone and the lock reads as free.
    void holderIsNotedWhileItHoldsTheLock()
    {
        QTemporaryDir dir;
        const QString lockFile = CardCounterLock::lockFilePath(dir.path());
        QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Free);

        CardCounterLock lock(dir.path());
        QCOMPARE(lock.tryTake(), CardCounterLock::TryResult::Taken);
        const CardLockHolder::Holder holder = CardLockHolder::read(lockFile);
        QCOMPARE(holder.host, QSysInfo::machineHostName());
        QCOMPARE(holder.pid, QCoreApplication::applicationPid());
        QVERIFY(holder.since.isValid());
        QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Held);
        const QString described = CardLockHolder::describe(lockFile);
        QVERIFY2(described.contains(holder.host) && described.contains(QStringLiteral("محجوز الآن")), qPrintable(described));
        QVERIFY(CardLockHolder::resetQuestion(lockFile).contains(QStringLiteral("هل تريد")));

        QVERIFY(lock.release());
        QVERIFY(!QFile::exists(CardLockHolder::notePath(lockFile)));
        QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Free);
        QVERIFY(CardLockHolder::describe(lockFile).contains(QStringLiteral("حر")));
    }

    // A 'B' nobody holds was left by a workstation that stopped: named from its note when
    // there is one, described without a name when there is none.
    void leftLockIsToldApart_data()
    {
        QTest::addColumn<bool>("withNote");
        QTest::newRow("note left") << true;
        QTest::newRow("no note") << false;
    }
    void leftLockIsToldApart()
    {
        QFETCH(bool, withNote);
        QTemporaryDir dir;
        const QString lockFile = CardCounterLock::lockFilePath(dir.path());
        QVERIFY(DataFiles::writeLockByte(lockFile, 'B'));
        if (withNote) {
            QFile note(CardLockHolder::notePath(lockFile));
            QVERIFY(note.open(QIODevice::WriteOnly));
            note.write("RECEPTION-PC\nsara\n4242\n2026-01-31T08:15:00Z");
        }
        QCOMPARE(CardLockHolder::state(lockFile), CardLockHolder::State::Left);
        const QString described = CardLockHolder::describe(lockFile);
        QVERIFY2(described.contains(QStringLiteral("متروك")), qPrintable(described));
        QCOMPARE(described.contains(QStringLiteral("RECEPTION-PC")), withNote);
        QCOMPARE(described.contains(QStringLiteral("sara")), withNote);
    }
};

QTEST_GUILESS_MAIN(tst_CardLockHolder)
#include "tst_CardLockHolder.moc"
