#include "CardLockTicket.h"

#include "ServerAdvisoryLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int recordLock(int fd, int command, short type, off_t start)
{
    struct flock lock = {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    lock.l_pid = 0; // required for open-file-description locks
    return ::fcntl(fd, command, &lock);
}

} // namespace

std::shared_ptr<CardLockTicket> CardLockTicket::start(const QString &lockFilePath, std::function<void()> notify)
{
    std::shared_ptr<CardLockTicket> ticket(new CardLockTicket(lockFilePath, std::move(notify)));
    // The thread keeps the ticket alive for as long as it blocks.
    std::thread([ticket] { ticket->run(); }).detach();
    return ticket;
}

std::shared_ptr<CardLockTicket> CardLockTicket::start(const EngineChoice &choice, std::function<void()> notify)
{
    std::shared_ptr<CardLockTicket> ticket(new CardLockTicket(QString(), std::move(notify)));
    ticket->m_server = std::make_unique<ServerAdvisoryLock>(choice);
    std::thread([ticket] { ticket->runOnServer(); }).detach();
    return ticket;
}

CardLockTicket::CardLockTicket(const QString &lockFilePath, std::function<void()> notify)
    : m_path(lockFilePath)
    , m_notify(std::move(notify))
{
}

CardLockTicket::~CardLockTicket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CardLockTicket::runOnServer()
{
    // m_server stays this thread's until the state leaves Waiting; cancel() only asks it to stop.
    QString error;
    const ServerAdvisoryLock::Result result = m_server->take(
        [this] {
            std::lock_guard<std::mutex> guard(m_mutex);
            m_announced = true;
            m_changed.notify_all();
        },
        &error);
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_cancelled || result == ServerAdvisoryLock::Result::Cancelled) {
        m_server.reset(); // ends the session: a lock that came too late goes on to the next
        m_changed.notify_all();
        return;
    }
    if (result == ServerAdvisoryLock::Result::Taken) {
        m_state = State::Granted;
    } else {
        m_state = State::Failed;
        m_error = error;
        m_server.reset();
    }
    m_changed.notify_all();
    if (m_notify)
        m_notify(); // under the mutex, as run() does
}

void CardLockTicket::run()
{
    const QString shown = QDir::toNativeSeparators(m_path);
    const auto finish = [this](State state, int fd, const QString &error) {
        std::function<void()> notify;
        {
            std::lock_guard<std::mutex> guard(m_mutex);
            if (m_cancelled) {
                if (fd >= 0)
                    ::close(fd); // drops the lock that came too late
            } else {
                m_state = state;
                m_fd = fd;
                m_error = error;
                notify = m_notify;
            }
            m_changed.notify_all();
            // Under the mutex: cancel() cannot return while the notification runs, so what it
            // reaches (the waiting window's loop) is still there.
            if (notify)
                notify();
        }
    };

    const QByteArray path = QFile::encodeName(m_path);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        finish(State::Failed, -1,
               QStringLiteral("تعذر فتح ملف قفل ترقيم البطاقات %1: %2").arg(shown, systemText(errno)));
        return;
    }
    // Announced before blocking: whoever looks at the lock from now on lets this waiter go first.
    const bool announced = recordLock(fd, F_OFD_SETLK, F_RDLCK, 1) == 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_announced = announced;
        m_changed.notify_all();
    }
    int result;
    do {
        result = recordLock(fd, F_OFD_SETLKW, F_WRLCK, 0);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int code = errno;
        ::close(fd);
        finish(State::Failed, -1, QStringLiteral("تعذر قفل ملف قفل ترقيم البطاقات %1: %2").arg(shown, systemText(code)));
        return;
    }
    recordLock(fd, F_OFD_SETLK, F_UNLCK, 1); // served: no longer waiting
    finish(State::Granted, fd, QString());
}

CardLockTicket::State CardLockTicket::state() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_state;
}

bool CardLockTicket::wait(int timeoutMs) const
{
    std::unique_lock<std::mutex> guard(m_mutex);
    const auto done = [this] { return m_state != State::Waiting || m_cancelled; };
    if (timeoutMs < 0) {
        m_changed.wait(guard, done);
        return m_state != State::Waiting;
    }
    m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), done);
    return m_state != State::Waiting;
}

bool CardLockTicket::isAnnounced() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_announced;
}

void CardLockTicket::cancel()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_cancelled = true;
    m_notify = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_server) {
        if (m_state == State::Waiting)
            m_server->cancel(); // the thread ends the session when its wait returns
        else
            m_server.reset(); // granted and not taken over: let go at once
    }
    m_changed.notify_all();
}

std::unique_ptr<ServerAdvisoryLock> CardLockTicket::takeServerLock()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_state != State::Granted)
        return nullptr;
    return std::move(m_server);
}

int CardLockTicket::takeDescriptor()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return std::exchange(m_fd, -1);
}

QString CardLockTicket::error() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_error;
}
