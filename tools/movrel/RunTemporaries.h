#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <utility>

// The temporary names of one run of the copy program, and the clearing of those that runs
// which died (killed, a power cut) left behind.
//
// A copy is made under a temporary name in its target's own folder and renamed to the target
// once checked. The name does not depend on the item's: ".movrel-<run>-<n>.part", where <run>
// is 16 hexadecimal digits drawn at random for the run, so that it stays far below the file
// system's name limit however long the stored name is, and is told apart by its pattern.
//
// Before its first temporary name in a folder the run creates the lock file
// ".movrel-<run>.lock" there and holds an open-file-description lock on it until it ends; the
// lock goes with the process however it ends, on this machine or another one sharing the
// folder. In that same step it removes the temporaries of every other run whose lock file is
// gone or whose lock it can take: those runs are dead. Lock files are removed when the run ends.
// On a file system without record locks nothing is taken for dead: leftovers there stay.
// Linux only (fcntl F_OFD_SETLK).
class RunTemporaries final
{
public:
    RunTemporaries();
    ~RunTemporaries();
    RunTemporaries(const RunTemporaries &) = delete;
    RunTemporaries &operator=(const RunTemporaries &) = delete;

    // A new temporary name in folder (which exists). Empty, with the reason in *error, when the
    // run's lock file cannot be made there.
    QString temporaryIn(const QString &folder, QString *error);

    // Whether the file of this device and inode is one of the run's lock files (a folder being
    // copied may hold one: it is no part of the copy).
    bool isLockFile(dev_t device, ino_t inode) const;

    // The run's 16 hexadecimal digits, as its lock file and temporaries carry them.
    QByteArray run() const { return m_run; }

private:
    bool lockFolder(const QString &folder, QString *error);
    void removeDeadLeftovers(const QString &folder) const;

    QByteArray m_run;
    qint64 m_next = 0;
    QHash<QString, int> m_locks; // folder -> descriptor of the run's locked lock file there
    QSet<std::pair<dev_t, ino_t>> m_lockFiles;
};
