/*
 * Serialises card numbering between workstations, either by a record lock on a one-byte file or by
 * a lock held on the database server; the engine choice read at construction decides which. An
 * attempt through tryTake() and a granted ticket through takeFrom() meet in takeWith() for the
 * file, while the server path keeps its lock in m_server. Either way isTaken() tells whether the
 * lock is held. A caller that gets Busy queues for a ticket, waits and hands it to takeFrom(), as
 * take() does in one call. release() ends the hold, and the destructor calls it too.
 */
#include "CardCounterLock.h"

#include "CardLockTicket.h"

#include "CardLockHolder.h"
#include "DataFiles.h"
#include "InstallLayout.h"
#include "ServerAdvisoryLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char FreeByte = 'A';
constexpr char TakenByte = 'B';

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// Sets the exclusive record lock on byte 0 (type F_WRLCK) or drops it (F_UNLCK).
int recordLock(int fd, short type)
{
    // F_OFD_SETLK does not wait: a conflicting lock makes it fail at once with EAGAIN or EACCES,
    // which tryTake() reports as Busy.
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 1;
    lock.l_pid = 0; // required for open-file-description locks
    return ::fcntl(fd, F_OFD_SETLK, &lock);
}

// Whether another descriptor holds byte 1, where waiters announce themselves (CardLockTicket).
bool waitersAnnounced(int fd)
{
    struct flock probe = {};
    // The probe asks about a write lock because that conflicts with the shared locks waiters hold;
    // a read-lock probe would not see them. Nothing is locked by asking: the kernel sets l_type to
    // F_UNLCK when no other descriptor is in the way. A failed query counts as no waiters.
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 1;
    probe.l_len = 1;
    probe.l_pid = 0;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

// Writes the byte at offset 0, keeps the file one byte long and flushes it to the disk (the
// folder may be shared with other machines).
bool writeByte(int fd, char value)
{
    // The chain stops at the first failure, leaving its errno for the caller. False does not mean
    // the file is unchanged: the byte may be written and only the flush have failed.
    return ::pwrite(fd, &value, 1, 0) == 1 && ::ftruncate(fd, 1) == 0 && ::fsync(fd) == 0;
}

} // namespace

CardCounterLock::CardCounterLock(const QString &dataDir)
    : m_filePath(lockFilePath(dataDir))
    , m_choice(EngineChoice::read(dataDir, &m_engineError))
{
}

bool CardCounterLock::isTaken() const
{
    return m_fd >= 0 || (m_server && m_server->isTaken());
}

std::shared_ptr<CardLockTicket> CardCounterLock::queue(std::function<void()> notify) const
{
    // The same test picks the branch in takeFrom(), so the ticket made here carries what is asked
    // of it there: a server lock or a file descriptor.
    if (isOnServer())
        return CardLockTicket::start(*m_choice, std::move(notify));
    return CardLockTicket::start(m_filePath, std::move(notify));
}

namespace {

CardCounterLock::TryResult fromServer(ServerAdvisoryLock::Result result)
{
    switch (result) {
    case ServerAdvisoryLock::Result::Taken:
        return CardCounterLock::TryResult::Taken;
    case ServerAdvisoryLock::Result::Busy:
        return CardCounterLock::TryResult::Busy;
    // TryResult has no value for a cancelled wait, so it is reported as Error, not as Busy, which
    // would invite the caller to queue.
    case ServerAdvisoryLock::Result::Cancelled:
    case ServerAdvisoryLock::Result::Error:
        break;
    }
    return CardCounterLock::TryResult::Error;
}

} // namespace

CardCounterLock::~CardCounterLock()
{
    release();
}

QString CardCounterLock::lockFilePath(const QString &dataDir)
{
    return InstallLayout::join(dataDir, QString::fromLatin1(DataFiles::LockFile));
}

CardCounterLock::TryResult CardCounterLock::tryTake(QString *error)
{
    // Without this check a second descriptor would be opened, collide with this object's own
    // record lock and report Busy.
    if (isTaken())
        return TryResult::Taken;
    if (!m_choice) {
        setError(error, m_engineError);
        return TryResult::Error;
    }
    if (m_choice->isServer()) {
        if (!m_server)
            m_server = std::make_unique<ServerAdvisoryLock>(*m_choice);
        m_tookOverStale = false; // a dead holder's lock went with its session
        return fromServer(m_server->tryTake(error));
    }

    const QString shown = QDir::toNativeSeparators(m_filePath);
    const QFileInfo folder(QFileInfo(m_filePath).absolutePath());
    if (!folder.isDir()) {
        setError(error, QStringLiteral("مجلد قاعدة البيانات غير موجود: %1")
                            .arg(QDir::toNativeSeparators(folder.absoluteFilePath())));
        return TryResult::Error;
    }

    const QByteArray path = QFile::encodeName(m_filePath);
    // O_CREAT makes a missing file but not a missing folder, hence the check above with its own
    // message. Write access is needed for the exclusive lock as well as for the byte.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        setError(error, QStringLiteral("تعذر فتح ملف قفل ترقيم البطاقات %1: %2").arg(shown, systemText(errno)));
        return TryResult::Error;
    }

    if (recordLock(fd, F_WRLCK) != 0) {
        // Saved first, because close() may change errno.
        const int code = errno;
        ::close(fd);
        if (code == EAGAIN || code == EACCES)
            return TryResult::Busy;
        setError(error, QStringLiteral("تعذر قفل ملف قفل ترقيم البطاقات %1: %2").arg(shown, systemText(code)));
        return TryResult::Error;
    }

    // Those who wait go first: the lock is theirs however quick this attempt was.
    if (waitersAnnounced(fd)) {
        ::close(fd);
        return TryResult::Busy;
    }
    // takeWith() owns fd from here: it closes it on failure or keeps it in m_fd.
    return takeWith(fd, error);
}

CardCounterLock::TryResult CardCounterLock::takeWith(int fd, QString *error)
{
    const QString shown = QDir::toNativeSeparators(m_filePath);
    // From here on no other workstation can be between its read and its write.
    char current = 0;
    // Read before writing, since writing the taken byte wipes out the trace of a dead holder.
    const ssize_t got = ::pread(fd, &current, 1, 0);
    if (got < 0 || !writeByte(fd, TakenByte)) {
        const int code = errno;
        ::close(fd); // drops the record lock
        setError(error, QStringLiteral("تعذر الكتابة في ملف قفل ترقيم البطاقات %1: %2").arg(shown, systemText(code)));
        return TryResult::Error;
    }
    m_fd = fd;
    // An empty file gives got 0 and a released one gives 'A', both false; only a 'B' that was
    // really read counts as stale.
    m_tookOverStale = got == 1 && current == TakenByte;
    CardLockHolder::note(m_filePath); // for the administrator who looks at the lock
    return TryResult::Taken;
}

CardCounterLock::TryResult CardCounterLock::takeFrom(CardLockTicket &ticket, QString *error)
{
    if (isTaken())
        return TryResult::Taken;
    if (isOnServer()) {
        std::unique_ptr<ServerAdvisoryLock> held = ticket.takeServerLock();
        if (!held || !held->isTaken()) {
            const QString why = ticket.error();
            setError(error, why.isEmpty() ? QStringLiteral("لم يصل الدور الى هذه المحطة في قفل ترقيم البطاقات على الخادم %1")
                                                .arg(m_choice->serverName())
                                          : why);
            return TryResult::Error;
        }
        m_server = std::move(held);
        m_tookOverStale = false;
        return TryResult::Taken;
    }
    const int fd = ticket.takeDescriptor();
    if (fd < 0) {
        const QString why = ticket.error();
        setError(error, why.isEmpty() ? QStringLiteral("لم يصل الدور الى هذه المحطة في قفل ترقيم البطاقات %1")
                                            .arg(QDir::toNativeSeparators(m_filePath))
                                      : why);
        return TryResult::Error;
    }
    // Announced waiters are not checked here as in tryTake(): this caller has had its turn in the
    // queue, and yielding to those behind it would undo the order.
    return takeWith(fd, error);
}

CardCounterLock::TryResult CardCounterLock::take(QString *error)
{
    const TryResult first = tryTake(error);
    // Only Busy is worth waiting for; an Error is returned at once with its message.
    if (first != TryResult::Busy)
        return first;
    const std::shared_ptr<CardLockTicket> ticket = queue();
    ticket->wait();
    return takeFrom(*ticket, error);
}

bool CardCounterLock::hasWaiters(const QString &dataDir)
{
    if (const std::optional<EngineChoice> choice = EngineChoice::read(dataDir); choice && choice->isServer())
        return ServerAdvisoryLock::hasWaiters(*choice);
    const int fd = ::open(QFile::encodeName(lockFilePath(dataDir)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool waiting = waitersAnnounced(fd);
    ::close(fd);
    return waiting;
}

bool CardCounterLock::release(QString *error)
{
    if (m_server)
        return m_server->release(error);
    if (m_fd < 0)
        return true;
    // The note is cleared and the free byte written while the record lock is still held. Done
    // after unlocking, they could wipe the next holder's note or overwrite its 'B'.
    CardLockHolder::clear(m_filePath);
    const bool written = writeByte(m_fd, FreeByte);
    const int code = errno;
    recordLock(m_fd, F_UNLCK);
    ::close(m_fd);
    // Reset even when the write failed, so the object can take the lock again.
    m_fd = -1;
    if (!written) {
        setError(error, QStringLiteral("تعذر تحرير قفل ترقيم البطاقات %1: %2")
                            .arg(QDir::toNativeSeparators(m_filePath), systemText(code)));
    }
    return written;
}

bool CardCounterLock::reset(const QString &dataDir, QString *error)
{
    const std::optional<EngineChoice> choice = EngineChoice::read(dataDir, error);
    // With the engine unknown, neither kind of lock is touched.
    if (!choice)
        return false;
    if (choice->isServer())
        return ServerAdvisoryLock::endHolder(*choice, error);
    // DataFiles writes the lock byte in place, so it never disturbs a holder's record lock.
    return DataFiles::writeLockByte(lockFilePath(dataDir), FreeByte, error);
}
