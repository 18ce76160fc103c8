// Helper process of tst_CardCounterLock, standing in for a workstation.
//   card_adder add <database folder> <count> <tag>
//     adds count cards as the Add command does: take the card-counter lock (trying again
//     after a short pause while it is busy), get the next card number, write one FILESERVER
//     row with that n1 (s2 = tag + index), release the lock. Inside the lock it also counts
//     itself in "inside.txt" of the folder without any locking of its own.
//   card_adder hold <database folder>
//     takes the lock, prints "taken" and keeps it until a line arrives on standard input
//     (or the process is killed).
#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTextStream>
#include <QThread>

#include "CDFSet.h"
#include "CardCounter.h"
#include "CardCounterLock.h"

namespace {

// A workstation's Add loop around the lock; the pause is short here to keep the test quick.
bool take(CardCounterLock &lock, QString *error)
{
    for (;;) {
        switch (lock.tryTake(error)) {
        case CardCounterLock::TryResult::Taken:
            return true;
        case CardCounterLock::TryResult::Error:
            return false;
        case CardCounterLock::TryResult::Busy:
            QThread::usleep(200 + QRandomGenerator::global()->bounded(1800));
            break;
        }
    }
}

// Adds one to the number in the file "inside.txt" of the folder by a plain read and write,
// which only comes out right when no two processes are ever inside the lock at once.
bool countInside(const QString &dataDir)
{
    QFile file(dataDir + QLatin1String("/inside.txt"));
    if (!file.open(QIODevice::ReadWrite))
        return false;
    const int inside = file.readAll().toInt();
    QThread::yieldCurrentThread();
    file.seek(0);
    return file.write(QByteArray::number(inside + 1)) > 0;
}

int addCards(const QString &dataDir, int count, const QString &tag, QTextStream &err)
{
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {0})) {
        err << set.lastError() << Qt::endl;
        return 1;
    }
    CardCounterLock lock(dataDir);
    for (int i = 0; i < count; ++i) {
        QString error;
        if (!take(lock, &error)) {
            err << error << Qt::endl;
            return 1;
        }
        if (!countInside(dataDir)) {
            err << "inside.txt cannot be written" << Qt::endl;
            return 1;
        }
        const std::optional<int> number = CardCounter::next(dataDir, &error);
        if (!number) {
            err << error << Qt::endl;
            return 1;
        }
        set.addNew();
        set.m_n1 = *number;
        set.m_n3 = 1;
        set.m_s2 = tag + QString::number(i);
        if (!set.update()) {
            err << set.lastError() << Qt::endl;
            return 1;
        }
        if (!lock.release(&error)) {
            err << error << Qt::endl;
            return 1;
        }
    }
    return 0;
}

int hold(const QString &dataDir, QTextStream &err)
{
    CardCounterLock lock(dataDir);
    QString error;
    if (!take(lock, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    out << "taken" << Qt::endl;
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return 1;
    in.readLine(); // blocks until the test says so or kills the process
    return lock.release(&error) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() == 5 && args.at(1) == QLatin1String("add"))
        return addCards(args.at(2), args.at(3).toInt(), args.at(4), err);
    if (args.size() == 3 && args.at(1) == QLatin1String("hold"))
        return hold(args.at(2), err);
    err << "usage: card_adder add <folder> <count> <tag> | card_adder hold <folder>" << Qt::endl;
    return 2;
}
