#include "ItemCopier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a typical scanned page or document goes in one read and one write.
constexpr qsizetype BufferSize = 1 << 20;

QString systemError(int error = errno)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A file descriptor closed when it goes out of scope (errors of an explicit close() are
// checked where they matter).
class Descriptor final
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    int close()
    {
        const int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

ssize_t readSome(int fd, char *data, size_t size)
{
    ssize_t n;
    do {
        n = ::read(fd, data, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

bool preadAll(int fd, char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        data += n;
        size -= size_t(n);
        offset += n;
    }
    return true;
}

// Renames without replacing an existing target; file systems without that mode get a
// plain rename (the caller has checked that the target is absent).
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    const int rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
        return ::rename(from.constData(), to.constData());
    return rc;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

ItemCopier::ItemCopier()
    : m_buffer(BufferSize, Qt::Uninitialized), m_check(BufferSize, Qt::Uninitialized),
      m_pid(QCoreApplication::applicationPid())
{
}

QString ItemCopier::temporaryName(const QString &target) const
{
    const QFileInfo info(target);
    return info.path() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".movrel-")
        + QString::number(m_pid) + QStringLiteral(".part");
}

QString ItemCopier::copy(const QString &source, const QString &target)
{
    const QFileInfo src(source);
    if (source.isEmpty() || !src.exists())
        return QStringLiteral("المصدر غير موجود: %1").arg(native(source));
    if (!src.isFile() && !src.isDir())
        return QStringLiteral("المصدر ليس ملفا ولا مجلدا: %1").arg(native(source));

    const QString folder = QFileInfo(target).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return QStringLiteral("تعذر إنشاء المجلد الهدف %1").arg(native(folder));

    if (exists(target)) {
        if (sameContent(source, target))
            return QString();
        return QStringLiteral("يوجد في الهدف عنصر آخر بالاسم نفسه، ولم يستبدل");
    }

    const QString temporary = temporaryName(target);
    QString error = src.isDir() ? copyTree(source, temporary) : copyFile(source, temporary);
    if (error.isEmpty()
        && renameNoReplace(QFile::encodeName(temporary), QFile::encodeName(target)) != 0) {
        error = QStringLiteral("تعذرت تسمية النسخة باسمها %1: %2").arg(native(target), systemError());
    }
    if (!error.isEmpty()) {
        if (QFileInfo(temporary).isDir() && !QFileInfo(temporary).isSymLink())
            QDir(temporary).removeRecursively();
        else
            QFile::remove(temporary);
    }
    return error;
}

QString ItemCopier::copyTree(const QString &source, const QString &target)
{
    struct stat st;
    const QByteArray src = QFile::encodeName(source);
    if (::stat(src.constData(), &st) != 0)
        return QStringLiteral("تعذر قراءة المجلد %1: %2").arg(native(source), systemError());
    if (::mkdir(QFile::encodeName(target).constData(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return QStringLiteral("تعذر إنشاء المجلد %1: %2").arg(native(target), systemError());

    const QDir dir(source);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty() && ::access(src.constData(), R_OK | X_OK) != 0)
        return QStringLiteral("تعذر قراءة المجلد %1: %2").arg(native(source), systemError());
    for (const QFileInfo &entry : entries) {
        const QString to = target + QLatin1Char('/') + entry.fileName();
        QString error;
        if (entry.isSymLink())
            error = copyLink(entry.filePath(), to);
        else if (entry.isDir())
            error = copyTree(entry.filePath(), to);
        else if (entry.isFile())
            error = copyFile(entry.filePath(), to);
        // Sockets, pipes and devices hold no document: they are left out.
        if (!error.isEmpty())
            return error;
    }
    return QString();
}

QString ItemCopier::copyLink(const QString &source, const QString &target)
{
    QByteArray link(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(QFile::encodeName(source).constData(), link.data(), size_t(link.size()));
    if (n < 0 || n >= link.size())
        return QStringLiteral("تعذر قراءة الرابط %1: %2").arg(native(source), systemError(n < 0 ? errno : ENAMETOOLONG));
    link.truncate(n);
    if (::symlink(link.constData(), QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("تعذر إنشاء الرابط %1: %2").arg(native(target), systemError());
    return QString();
}

QString ItemCopier::copyFile(const QString &source, const QString &target)
{
    Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.isValid())
        return QStringLiteral("تعذر فتح الملف المصدر %1: %2").arg(native(source), systemError());
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
    Descriptor out(::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                          (st.st_mode & 0777) | S_IRUSR | S_IWUSR));
    if (!out.isValid())
        return QStringLiteral("تعذر إنشاء الملف %1: %2").arg(native(target), systemError());

    // Each block is read back from the copy and compared with what was read from the
    // source, so a short or failed write never passes as a copy. The copy is a new file
    // written from offset 0, so its size is the number of bytes written.
    off_t offset = 0;
    while (offset < st.st_size) {
        const size_t wanted = size_t(std::min<off_t>(st.st_size - offset, off_t(m_buffer.size())));
        const ssize_t n = readSome(in.get(), m_buffer.data(), wanted);
        if (n < 0)
            return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
        if (n == 0)
            return QStringLiteral("تغير الملف المصدر %1 أثناء النسخ").arg(native(source));
        if (!writeAll(out.get(), m_buffer.constData(), size_t(n)))
            return QStringLiteral("تعذرت الكتابة في %1: %2").arg(native(target), systemError());
        if (!preadAll(out.get(), m_check.data(), size_t(n), offset))
            return QStringLiteral("تعذرت قراءة النسخة %1: %2").arg(native(target), systemError());
        if (std::memcmp(m_buffer.constData(), m_check.constData(), size_t(n)) != 0)
            return QStringLiteral("النسخة %1 لا تطابق مصدرها").arg(native(target));
        offset += n;
    }
    if (out.close() != 0)
        return QStringLiteral("تعذرت الكتابة في %1: %2").arg(native(target), systemError());
    return QString();
}

bool ItemCopier::sameContent(const QString &source, const QString &target)
{
    const QFileInfo a(source);
    const QFileInfo b(target);
    // Links are followed: what counts is the content a reader finds under each name.
    if (a.isDir() != b.isDir())
        return false;
    if (a.isDir()) {
        const QDir::Filters filters = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList names = QDir(source).entryList(filters, QDir::Name);
        if (names != QDir(target).entryList(filters, QDir::Name))
            return false;
        for (const QString &name : names) {
            if (!sameContent(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name))
                return false;
        }
        return true;
    }
    if (!a.isFile() || !b.isFile() || a.size() != b.size())
        return false;
    QFile fa(source);
    QFile fb(target);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    for (;;) {
        const qint64 n = fa.read(m_buffer.data(), m_buffer.size());
        if (n < 0)
            return false;
        if (n == 0)
            return fb.read(m_check.data(), 1) == 0;
        if (fb.read(m_check.data(), n) != n || std::memcmp(m_buffer.constData(), m_check.constData(), size_t(n)) != 0)
            return false;
    }
}
