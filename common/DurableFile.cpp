#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DurableFile {

namespace {

Observer &observer()
{
    static Observer instance;
    return instance;
}

// The copy program checks files on several threads: one step is told at a time.
QMutex &observerMutex()
{
    static QMutex mutex;
    return mutex;
}

void notify(Step step, const QString &path)
{
    if (!observer())
        return;
    const QMutexLocker lock(&observerMutex());
    observer()(step, path);
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QString failure(const QString &filePath, int error)
{
    return QStringLiteral("تعذر حفظ الملف %1: %2")
        .arg(QDir::toNativeSeparators(filePath), QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

void setObserver(Observer o)
{
    observer() = std::move(o);
}

bool flushData(int fd, const QString &pathForObserver)
{
    int rc;
    do {
        rc = ::fdatasync(fd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;
    notify(Step::DataFlushed, pathForObserver);
    return true;
}

bool flushFileSystem(int folderFd, const QString &pathForObserver)
{
    int rc;
    do {
        rc = ::syncfs(folderFd);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0)
        return false;
    notify(Step::FileSystemFlushed, pathForObserver);
    return true;
}

bool dropCache(int fd, const QString &pathForObserver)
{
    // Only clean pages can be dropped: the caller flushed the data first.
    const int rc = ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    if (rc != 0) {
        errno = rc;
        return false;
    }
    notify(Step::CacheDropped, pathForObserver);
    return true;
}

bool flushFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // Some file systems (and FUSE shares) answer EINVAL for a folder: they keep no folder
    // data of their own to flush, so the rename is as durable as they make anything.
    const bool ok = rc == 0 || errno == EINVAL;
    const int saved = errno;
    ::close(fd);
    if (!ok) {
        errno = saved;
        return false;
    }
    notify(Step::FolderFlushed, folder);
    return true;
}

bool rename(const QString &from, const QString &to, bool replace)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    int rc;
    if (replace) {
        rc = ::rename(a.constData(), b.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st;
            if (::lstat(b.constData(), &st) == 0) {
                errno = EEXIST;
                return false;
            }
            rc = ::rename(a.constData(), b.constData());
        }
    }
    if (rc != 0)
        return false;
    notify(Step::Renamed, to);
    return true;
}

bool replace(const QString &path, const QByteArray &bytes, QString *error)
{
    // A name that is a link is written through: the file it leads to is replaced, the link stays.
    const QFileInfo named(path);
    const QString filePath = named.isSymLink() && named.exists() ? named.canonicalFilePath() : path;
    const QFileInfo info(filePath);
    const QString folder = info.absolutePath();
    // The permissions of the file it replaces; a new file gets the usual ones.
    struct stat old;
    const mode_t mode = ::stat(QFile::encodeName(filePath).constData(), &old) == 0 ? (old.st_mode & 07777) : 0666;

    QString temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = folder + QLatin1Char('/') + QLatin1Char('.') + info.fileName() + QLatin1Char('.')
            + QString::number(QRandomGenerator::global()->generate(), 16) + QStringLiteral(".new");
        fd = ::open(QFile::encodeName(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        if (error)
            *error = failure(filePath, errno);
        return false;
    }
    // The umask may have narrowed the mode: the replacement keeps the old file's.
    if (mode != 0666)
        ::fchmod(fd, mode);
    bool ok = writeAll(fd, bytes.constData(), bytes.size()) && flushData(fd, temporary);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && !rename(temporary, filePath, true)) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(QFile::encodeName(temporary).constData());
        if (error)
            *error = failure(filePath, saved);
        return false;
    }
    if (!flushFolder(folder)) {
        if (error)
            *error = failure(filePath, errno);
        return false;
    }
    return true;
}

} // namespace DurableFile
