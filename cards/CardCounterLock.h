#pragma once

#include <QString>

#include "EngineChoice.h"

#include <functional>
#include <memory>
#include <optional>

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
// Waiters are served about in turn: one that waits holds a place (CardLockTicket), announced
// by a shared record lock on byte 1 (beyond the file's end, so the file stays one byte), and
// is woken by the system the moment the holder lets go. A taker that finds a waiter announced
// does not take the lock past it, even when it is free for the moment; it queues as well. So
// the holder that releases and wants the lock again straight away comes after those who
// waited, and a workstation that adds card after card cannot keep the others out.
//
// An installation on a database server (engine.ini) shares the lock through the server
// instead: a session-level advisory lock held by a session of the lock's own
// (ServerAdvisoryLock), LK.txt left as it is. The server lets go of a holder's lock when its
// session ends, so a workstation that dies blocks nobody; waiters queue on the server and are
// served in turn, as they are here.
//
// Not thread-safe; use one object from one thread.
class CardLockTicket;
class ServerAdvisoryLock;

class CardCounterLock final
{
public:
    enum class TryResult { Taken, Busy, Error };

    explicit CardCounterLock(const QString &dataDir);
    ~CardCounterLock(); // releases when taken
    CardCounterLock(const CardCounterLock &) = delete;
    CardCounterLock &operator=(const CardCounterLock &) = delete;

    // One attempt, never blocking: Taken (the byte is now 'B'), Busy (another workstation
    // holds it, or waiters are announced and go first), or Error with a message in *error
    // (folder missing, file unreadable, locking not supported by the file system). Taking a
    // lock this object already holds gives Taken.
    TryResult tryTake(QString *error = nullptr);

    // Takes the lock that a granted ticket holds (CardLockTicket for this lock's file): Taken
    // as tryTake() takes it; Error when the ticket failed, or was not granted.
    TryResult takeFrom(CardLockTicket &ticket, QString *error = nullptr);

    // Blocks until the lock is taken, waiting in turn (a ticket): the way of a caller without
    // a window. Error as tryTake().
    TryResult take(QString *error = nullptr);

    // A place in the queue for this lock (the lock file's, or the server's), for takeFrom().
    std::shared_ptr<CardLockTicket> queue(std::function<void()> notify = {}) const;

    // Whether the installation keeps its lock on a database server.
    bool isOnServer() const { return m_choice && m_choice->isServer(); }

    // Whether a workstation announces that it waits for the lock at dataDir.
    static bool hasWaiters(const QString &dataDir);

    // Writes 'A' through the held descriptor and drops the record lock. Nothing to do (true)
    // when not taken. When the write fails the record lock is dropped all the same (the
    // 'B' left behind is then stale and taken over by the next taker) and *error says why.
    bool release(QString *error = nullptr);

    bool isTaken() const;
    // Whether the last successful tryTake found a stale 'B' left by a holder that died.
    bool tookOverStale() const { return m_tookOverStale; }

    QString filePath() const { return m_filePath; }

    // Writes 'A' in place whatever the state (the administrator's reset). A live holder keeps
    // its record lock, so a workstation in the middle of an Add or Save is never broken into;
    // waiters proceed when it releases. A missing file is created; the folder must exist.
    // On a server there is no byte to write: the holder's session is ended (the server lets go
    // of its lock and rolls back what that session had open), which frees the lock at once.
    static bool reset(const QString &dataDir, QString *error = nullptr);

    static QString lockFilePath(const QString &dataDir);

private:
    // The byte read and 'B' written through fd, which holds the record lock; the object then
    // holds the lock. Error (fd closed, lock dropped) when it cannot be written.
    TryResult takeWith(int fd, QString *error);

    QString m_filePath;
    std::optional<EngineChoice> m_choice; // nullopt: engine.ini unreadable (m_engineError)
    QString m_engineError;
    std::unique_ptr<ServerAdvisoryLock> m_server;
    int m_fd = -1;
    bool m_tookOverStale = false;
};
