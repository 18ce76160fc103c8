#pragma once

#include <QString>

// The card-counter lock shared by every workstation through the database folder: the one-byte
// file "LK.txt", 'A' when free and 'B' while a workstation adds or saves a card.
//
// Taking the lock is atomic between processes and machines: the taker holds an exclusive
// open-file-description record lock (fcntl F_OFD_SETLK) on byte 0 of the file, reads the byte
// and writes 'B' through the same descriptor, and keeps holding the record lock until it writes
// 'A' again. Every workstation follows this protocol, so a live holder always holds the record
// lock; a 'B' found while the record lock is free can only have been left by a holder that
// died (the system drops the record locks of a process that ends, however it ends), and it is
// taken over. An empty file or a byte other than 'A' and 'B' counts as free for the same reason.
// A missing lock file is created (the database folder must exist): the record lock, not the
// file's content, does the excluding, so creating it loses nothing.
//
// The record lock belongs to the descriptor, not to the process: two CardCounterLock objects
// in one process exclude each other as two workstations do. The descriptor is close-on-exec,
// so programs started while the lock is held (the copy program) never keep it alive.
//
// Not thread-safe; use one object from one thread.
class CardCounterLock final
{
public:
    enum class TryResult { Taken, Busy, Error };

    explicit CardCounterLock(const QString &dataDir);
    ~CardCounterLock(); // releases when taken
    CardCounterLock(const CardCounterLock &) = delete;
    CardCounterLock &operator=(const CardCounterLock &) = delete;

    // One attempt, never blocking: Taken (the byte is now 'B'), Busy (another workstation
    // holds it), or Error with a message in *error (folder missing, file unreadable, locking
    // not supported by the file system). Taking a lock this object already holds gives Taken.
    TryResult tryTake(QString *error = nullptr);

    // Writes 'A' through the held descriptor and drops the record lock. Nothing to do (true)
    // when not taken. When the write fails the record lock is dropped all the same (the
    // 'B' left behind is then stale and taken over by the next taker) and *error says why.
    bool release(QString *error = nullptr);

    bool isTaken() const { return m_fd >= 0; }
    // Whether the last successful tryTake found a stale 'B' left by a holder that died.
    bool tookOverStale() const { return m_tookOverStale; }

    QString filePath() const { return m_filePath; }

    // Writes 'A' in place whatever the state (the administrator's reset). A live holder keeps
    // its record lock, so a workstation in the middle of an Add or Save is never broken into;
    // waiters proceed when it releases. A missing file is created; the folder must exist.
    static bool reset(const QString &dataDir, QString *error = nullptr);

    static QString lockFilePath(const QString &dataDir);

private:
    QString m_filePath;
    int m_fd = -1;
    bool m_tookOverStale = false;
};
