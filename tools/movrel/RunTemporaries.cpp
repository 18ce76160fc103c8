#include "RunTemporaries.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr QByteArrayView Prefix = ".movrel-";
constexpr QByteArrayView LockSuffix = ".lock";
constexpr QByteArrayView PartSuffix = ".part";
constexpr qsizetype RunDigits = 16;

bool isHex(QByteArrayView text)
{
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

bool isDigits(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The run that a lock file (".movrel-<run>.lock") or a temporary name (".movrel-<run>-<n>.part")
// belongs to; empty for any other name.
QByteArray runOf(QByteArrayView name)
{
    if (!name.startsWith(Prefix) || name.size() < Prefix.size() + RunDigits)
        return QByteArray();
    const QByteArrayView run = name.sliced(Prefix.size(), RunDigits);
    const QByteArrayView rest = name.sliced(Prefix.size() + RunDigits);
    if (!isHex(run))
        return QByteArray();
    if (rest == LockSuffix)
        return run.toByteArray();
    if (rest.startsWith("-") && rest.endsWith(PartSuffix)
        && isDigits(rest.sliced(1, rest.size() - 1 - PartSuffix.size())))
        return run.toByteArray();
    return QByteArray();
}

QByteArray lockName(const QByteArray &run)
{
    return Prefix.toByteArray() + run + LockSuffix.toByteArray();
}

QByteArray joined(const QString &folder, const QByteArray &name)
{
    return QFile::encodeName(folder) + '/' + name;
}

// Takes the exclusive lock on the whole file; waits for it when wait is set.
bool lockWhole(int fd, bool wait)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    lock.l_pid = 0; // required for open-file-description locks
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool locksUnsupported(int error)
{
    return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS;
}

// Whether the open file is still the one the path names: another run may have found the lock
// file of a dead run in the moment between its creation and its locking, and removed it.
bool stillNamed(int fd, const QByteArray &path)
{
    struct stat open;
    struct stat named;
    return ::fstat(fd, &open) == 0 && ::stat(path.constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

void removeEntry(const QByteArray &path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(QFile::decodeName(path)).removeRecursively(); // links inside are removed, not followed
    else
        ::unlink(path.constData());
}

} // namespace

RunTemporaries::RunTemporaries()
    : m_run(QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(RunDigits, '0'))
{
}

RunTemporaries::~RunTemporaries()
{
    // Every temporary name has been renamed or removed by now; the lock file goes while it is
    // still locked, so no other run ever takes this one for dead.
    for (auto it = m_locks.cbegin(); it != m_locks.cend(); ++it) {
        ::unlink(joined(it.key(), lockName(m_run)).constData());
        ::close(it.value());
    }
}

QString RunTemporaries::temporaryIn(const QString &folder, QString *error)
{
    if (!m_locks.contains(folder) && !lockFolder(folder, error))
        return QString();
    return folder + QLatin1Char('/') + QString::fromLatin1(Prefix.toByteArray() + m_run + '-')
        + QString::number(++m_next) + QString::fromLatin1(PartSuffix.toByteArray());
}

bool RunTemporaries::isLockFile(dev_t device, ino_t inode) const
{
    return m_lockFiles.contains({device, inode});
}

bool RunTemporaries::lockFolder(const QString &folder, QString *error)
{
    const QByteArray path = joined(folder, lockName(m_run));
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            break;
        // A file system without record locks still takes the copies; its leftovers are then
        // never taken for a dead run's, as no run can show that it holds its lock.
        if (!lockWhole(fd, true) && !locksUnsupported(errno)) {
            const int lockError = errno;
            ::close(fd);
            errno = lockError;
            break;
        }
        struct stat st;
        if (stillNamed(fd, path) && ::fstat(fd, &st) == 0) {
            m_locks.insert(folder, fd);
            m_lockFiles.insert({st.st_dev, st.st_ino});
            removeDeadLeftovers(folder);
            return true;
        }
        ::close(fd);
    }
    if (error) {
        *error = QStringLiteral("تعذر إنشاء ملف القفل %1: %2")
                     .arg(QDir::toNativeSeparators(QFile::decodeName(path)),
                          QString::fromLocal8Bit(std::strerror(errno)));
    }
    return false;
}

void RunTemporaries::removeDeadLeftovers(const QString &folder) const
{
    // Names of the other runs' files; the folder of a volume holds thousands of items, so it
    // is read once, without a stat per entry.
    QHash<QByteArray, QList<QByteArray>> parts;
    QSet<QByteArray> runs;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        const QByteArray run = runOf(name);
        if (run.isEmpty() || run == m_run)
            continue;
        runs.insert(run);
        if (name.endsWith(PartSuffix))
            parts[run].append(name.toByteArray());
    }
    ::closedir(dir);

    for (const QByteArray &run : std::as_const(runs)) {
        // A run makes its lock file before its first temporary name and removes it after its
        // last one: temporaries without a lock file, or whose lock can be taken, are a dead
        // run's. The path is tried directly, as the listing may have missed a newer file.
        const QByteArray lockPath = joined(folder, lockName(run));
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT)
            continue;
        if (fd >= 0 && (!lockWhole(fd, false) || !stillNamed(fd, lockPath))) {
            ::close(fd); // alive, or no longer the file that was found
            continue;
        }
        for (const QByteArray &name : parts.value(run))
            removeEntry(joined(folder, name));
        if (fd >= 0) {
            ::unlink(lockPath.constData());
            ::close(fd);
        }
    }
}
