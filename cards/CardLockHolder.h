#pragma once

#include <QDateTime>
#include <QString>

// Who holds the card-counter lock, for the administrator who is about to free it. The lock
// file itself is the one byte every workstation reads; beside it, "LK-holder.txt" names the
// workstation, its account and process and since when it holds the lock. CardCounterLock
// writes the note when it takes the lock and removes it when it lets go; the note is only
// information (nothing decides by it), so it is written without flushing and read as found.
namespace CardLockHolder {

struct Holder
{
    QString host;
    QString account;
    qint64 pid = 0;
    QDateTime since;

    bool isKnown() const { return !host.isEmpty(); }
};

enum class State {
    Free,  // 'A' (or no file): nobody holds it
    Held,  // a workstation holds it now (its record lock is set)
    Left,  // 'B' with nobody's record lock: left by a workstation that stopped meanwhile
    Error, // the lock file cannot be read
};

QString notePath(const QString &lockFile);

// Written by the taker; removed by the releaser.
void note(const QString &lockFile);
void clear(const QString &lockFile);

Holder read(const QString &lockFile);
State state(const QString &lockFile);

// The lock's state in Arabic, naming the holder when it is known: for the question before
// the lock is freed, and for what was freed after.
QString describe(const QString &lockFile);
// The question asked before the administrator's reset.
QString resetQuestion(const QString &lockFile);
// What the status line says after the reset; before is describe() as it was before.
QString resetDoneMessage(const QString &before);

} // namespace CardLockHolder
