#include "ItemCopier.h"

#include "ContainedFile.h"
#include "DurableFile.h"
#include "Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Blocks of the comparison and of the buffer copy. Two blocks stay in the processor's cache
// between the reads and the comparison; 1 MiB blocks made the comparison of 1 MB files about
// a fifth slower.
constexpr qsizetype BufferSize = 64 << 10;

// Threads of transfer()'s two steps; see there.
constexpr size_t CopyThreads = 32;
constexpr size_t CheckThreads = 64;

// The most one kernel copy call is given: a stop is seen, and the work counted, between calls.
constexpr size_t KernelChunk = size_t(8) << 20;

bool stopped(const ItemCopier::Control *control)
{
    return control && control->stop.load(std::memory_order_relaxed);
}

void count(ItemCopier::Control *control, qint64 bytes)
{
    if (control)
        control->done.fetch_add(bytes, std::memory_order_relaxed);
}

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

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on a read error.
ssize_t preadFull(int fd, char *data, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, data + done, size - done, offset + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += size_t(n);
    }
    return ssize_t(done);
}

bool pwriteAll(int fd, const char *data, size_t size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size, offset);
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

// The errors with which copy_file_range says that it cannot copy between these two files
// (other file systems, a kernel or file system without it); the buffer copy can.
bool copyRangeUnsupported(int error)
{
    return error == EXDEV || error == ENOSYS || error == EOPNOTSUPP || error == EINVAL || error == EBADF
        || error == EPERM || error == ETXTBSY;
}

bool exists(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

const QString ItemCopier::StoppedReason = QStringLiteral("أوقف النسخ قبل أن يتم هذا العنصر");

ItemCopier::ItemCopier()
    : m_buffer(BufferSize, Qt::Uninitialized), m_check(BufferSize, Qt::Uninitialized)
{
}

QString ItemCopier::copy(const QString &source, const QString &target, QList<StoredFile> *files)
{
    QList<Item> items{prepare(source, target)};
    transfer(items);
    commit(items);
    if (files)
        *files = items.first().files;
    return items.first().error;
}

void ItemCopier::discard(Item &item, const QString &error)
{
    if (item.error.isEmpty())
        item.error = error;
    if (!item.temporary.isEmpty()) {
        if (QFileInfo(item.temporary).isDir() && !QFileInfo(item.temporary).isSymLink())
            QDir(item.temporary).removeRecursively();
        else
            QFile::remove(item.temporary);
        item.temporary.clear();
    }
    item.files.clear();
    item.copied.clear();
}

ItemCopier::Item ItemCopier::prepare(const QString &source, const QString &target)
{
    Item item;
    item.source = source;
    item.target = target;
    if (stopRequested()) {
        item.error = StoppedReason;
        return item;
    }
    const QFileInfo src(source);
    if (source.isEmpty() || !src.exists()) {
        item.error = QStringLiteral("المصدر غير موجود: %1").arg(native(source));
        return item;
    }
    if (!src.isFile() && !src.isDir()) {
        item.error = QStringLiteral("المصدر ليس ملفا ولا مجلدا: %1").arg(native(source));
        return item;
    }

    const QString folder = QFileInfo(target).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        item.error = QStringLiteral("تعذر إنشاء المجلد الهدف %1").arg(native(folder));
        return item;
    }
    if (exists(target)) {
        item.alreadyThere = true;
        return item;
    }

    QString error;
    item.temporary = m_temporaries.temporaryIn(folder, &error);
    if (item.temporary.isEmpty()) {
        item.error = error;
        return item;
    }
    m_madeFolders.clear();
    const QString name = QFileInfo(target).fileName();
    if (src.isDir())
        error = copyTree(item, source, item.temporary, name);
    else
        item.copied.append({source, item.temporary, name});
    if (!error.isEmpty())
        discard(item, error);
    return item;
}

void ItemCopier::transfer(QList<Item> &items)
{
    struct Task
    {
        qsizetype item;
        qsizetype copied;
        QString error;
        StoredFile file;
    };
    std::vector<Task> tasks;
    for (qsizetype i = 0; i < items.size(); ++i) {
        Item &item = items[i];
        if (!item.error.isEmpty())
            continue;
        if (item.alreadyThere) {
            // An earlier run stored it (and was stopped before it said so): the same bytes
            // count as stored, and they are what the digests are taken of.
            QList<StoredFile> files;
            if (!sameContent(item.source, item.target, QFileInfo(item.target).fileName(), &files))
                item.error = QStringLiteral("يوجد في الهدف عنصر آخر بالاسم نفسه، ولم يستبدل");
            else
                item.files = files;
            continue;
        }
        for (qsizetype c = 0; c < item.copied.size(); ++c)
            tasks.push_back({i, c, QString(), StoredFile()});
    }

    // The files are copied, then flushed and checked, each step on several threads: the
    // waits for the medium (most of the time for small files, whose flushes the file system
    // then puts in one journal commit) overlap, and so do the digests of large files. The
    // threads wait for the disk or the share more than they compute, so their number does
    // not follow the processor's cores. The check waits longest (a flush, then a read from the
    // medium per file): twice the copy's threads keep more of those waits in flight, which
    // made a folder of 2,000 small files about a fifth faster. The copies into one folder
    // queue on its lock while they create their names, so more copy threads would not help.
    const auto inParallel = [&](size_t most, auto &&step) {
        const int threads = int(std::min(tasks.size(), most));
        std::atomic<size_t> next{0};
        const auto work = [&](QByteArray &buffer, QByteArray &check) {
            for (size_t t = next++; t < tasks.size(); t = next++) {
                Task &task = tasks[t];
                if (task.error.isEmpty() && stopped(m_control))
                    task.error = StoppedReason;
                if (task.error.isEmpty())
                    task.error = step(items.at(task.item).copied.at(task.copied), buffer, check, &task.file);
            }
        };
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t) {
            workers.emplace_back([&work] {
                QByteArray buffer(BufferSize, Qt::Uninitialized);
                QByteArray check(BufferSize, Qt::Uninitialized);
                work(buffer, check);
            });
        }
        work(m_buffer, m_check);
        for (std::thread &worker : workers)
            worker.join();
    };
    inParallel(CopyThreads, [this](const Item::Copied &copied, QByteArray &buffer, QByteArray &, StoredFile *) {
        return copyFile(copied.source, copied.copy, buffer, m_control);
    });
    inParallel(CheckThreads, [this](const Item::Copied &copied, QByteArray &buffer, QByteArray &check, StoredFile *file) {
        return checkFile(copied.source, copied.copy, copied.path, buffer, check, file, m_control);
    });

    for (const Task &task : tasks) {
        Item &item = items[task.item];
        if (!item.error.isEmpty())
            continue;
        if (!task.error.isEmpty())
            discard(item, task.error);
        else
            item.files.append(task.file);
    }
    for (Item &item : items) {
        if (!item.error.isEmpty() || item.alreadyThere)
            continue;
        // The entries of every folder made for the copy, deepest first, so that the whole tree
        // is on the medium before it takes its name.
        for (auto it = item.folders.crbegin(); it != item.folders.crend(); ++it) {
            if (!DurableFile::flushFolder(*it)) {
                discard(item, QStringLiteral("تعذر حفظ المجلد %1 على القرص: %2").arg(native(*it), systemError()));
                break;
            }
        }
    }
}

void ItemCopier::commit(QList<Item> &items)
{
    QStringList folders;
    for (Item &item : items) {
        if (!item.error.isEmpty())
            continue;
        const QString folder = QFileInfo(item.target).path();
        if (!item.alreadyThere && !DurableFile::rename(item.temporary, item.target, false)) {
            discard(item, QStringLiteral("تعذرت تسمية النسخة باسمها %1: %2").arg(native(item.target), systemError()));
            continue;
        }
        item.temporary.clear();
        // Also for a copy an earlier run renamed: it may have been stopped before its flush.
        if (!folders.contains(folder))
            folders.append(folder);
    }
    QSet<QString> unflushed;
    for (const QString &folder : std::as_const(folders)) {
        if (!DurableFile::flushFolder(folder))
            unflushed.insert(folder);
    }
    for (Item &item : items) {
        if (!item.error.isEmpty())
            continue;
        if (unflushed.contains(QFileInfo(item.target).path())) {
            // The copy is whole under its name but may not survive a power cut: it is not
            // reported as stored, and a later run finds it and flushes again.
            item.error = QStringLiteral("تعذر حفظ المجلد %1 على القرص: %2")
                             .arg(native(QFileInfo(item.target).path()), systemError());
            item.files.clear();
            continue;
        }
        item.committed = true;
    }
}

QString ItemCopier::copyTree(Item &item, const QString &source, const QString &target, const QString &path)
{
    struct stat st;
    const QByteArray src = QFile::encodeName(source);
    if (::stat(src.constData(), &st) != 0)
        return QStringLiteral("تعذر قراءة المجلد %1: %2").arg(native(source), systemError());
    const QByteArray to = QFile::encodeName(target);
    if (::mkdir(to.constData(), (st.st_mode & 07777) | S_IRWXU) != 0)
        return QStringLiteral("تعذر إنشاء المجلد %1: %2").arg(native(target), systemError());
    item.folders.append(target);
    struct stat made;
    if (::lstat(to.constData(), &made) != 0)
        return QStringLiteral("تعذر قراءة المجلد %1: %2").arg(native(target), systemError());
    m_madeFolders.insert({made.st_dev, made.st_ino});

    const QDir dir(source);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty() && ::access(src.constData(), R_OK | X_OK) != 0)
        return QStringLiteral("تعذر قراءة المجلد %1: %2").arg(native(source), systemError());
    for (const QFileInfo &entry : entries) {
        const QString into = target + QLatin1Char('/') + entry.fileName();
        const QString below = path + QLatin1Char('/') + entry.fileName();
        // A source that holds the target lists the copy's own folders as it goes: copying
        // them again would never end. The run's lock file beside the copy is no part of it.
        struct stat own;
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &own) == 0
            && (m_madeFolders.contains({own.st_dev, own.st_ino})
                || m_temporaries.isLockFile(own.st_dev, own.st_ino)))
            continue;
        QString error;
        if (entry.isSymLink()) {
            error = copyLink(entry.filePath(), into);
        } else if (entry.isDir()) {
            error = copyTree(item, entry.filePath(), into, below);
        } else if (entry.isFile()) {
            item.copied.append({entry.filePath(), into, below}); // copied by transfer()
        }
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

QString ItemCopier::copyFile(const QString &source, const QString &target, QByteArray &buffer, Control *control)
{
    // Only a regular file is opened: a source exchanged for a pipe since it was listed would
    // otherwise hold the copy forever.
    int openError = 0;
    unsigned kind = 0;
    Descriptor in(ContainedFile::openRegularDescriptor(QFile::encodeName(source), true, &openError, &kind));
    // A stop that came while the open waited (a lease, a share) may have broken it off.
    if (stopped(control))
        return StoppedReason;
    if (!in.isValid() && openError == 0)
        return QStringLiteral("المصدر ليس ملفا عاديا: %1").arg(native(source));
    if (!in.isValid())
        return QStringLiteral("تعذر فتح الملف المصدر %1: %2").arg(native(source), systemError(openError));
    struct stat st;
    if (::fstat(in.get(), &st) != 0)
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
    Descriptor out(::open(QFile::encodeName(target).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC,
                          (st.st_mode & 0777) | S_IRUSR | S_IWUSR));
    if (!out.isValid())
        return QStringLiteral("تعذر إنشاء الملف %1: %2").arg(native(target), systemError());

    switch (copyBytes(in.get(), out.get(), st.st_size, buffer, control)) {
    case Transfer::Done:
        break;
    case Transfer::Stopped:
        return StoppedReason;
    case Transfer::SourceShorter:
        return QStringLiteral("تغير الملف المصدر %1 أثناء النسخ").arg(native(source));
    case Transfer::ReadFailed:
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
    case Transfer::WriteFailed:
        return QStringLiteral("تعذرت الكتابة في %1: %2").arg(native(target), systemError());
    case Transfer::CopyFailed:
        return QStringLiteral("تعذر نسخ %1 إلى %2: %3").arg(native(source), native(target), systemError());
    }
    // The write-back starts now, while the next files are copied; checkFile() waits for it.
    ::sync_file_range(out.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
    if (out.close() != 0)
        return QStringLiteral("تعذرت الكتابة في %1: %2").arg(native(target), systemError());
    return QString();
}

QString ItemCopier::checkFile(const QString &source, const QString &copy, const QString &path, QByteArray &buffer,
                              QByteArray &check, StoredFile *file, Control *control)
{
    const QString changed = QStringLiteral("تغير الملف المصدر %1 أثناء النسخ").arg(native(source));
    int openError = 0;
    unsigned kind = 0;
    Descriptor in(ContainedFile::openRegularDescriptor(QFile::encodeName(source), true, &openError, &kind));
    if (!in.isValid())
        return openError == 0 ? changed
                              : QStringLiteral("تعذر فتح الملف المصدر %1: %2").arg(native(source), systemError(openError));
    Descriptor out(::open(QFile::encodeName(copy).constData(), O_RDWR | O_CLOEXEC));
    if (!out.isValid())
        return QStringLiteral("تعذرت قراءة النسخة %1: %2").arg(native(copy), systemError());
    struct stat st;
    struct stat copied;
    if (::fstat(in.get(), &st) != 0)
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
    if (::fstat(out.get(), &copied) != 0)
        return QStringLiteral("تعذرت قراءة النسخة %1: %2").arg(native(copy), systemError());
    if (copied.st_size != st.st_size)
        return changed;
    // On the medium first, then out of the cache: the comparison below reads what the disk
    // or the share holds, not what this process handed to the kernel.
    if (!DurableFile::flushData(out.get(), copy))
        return QStringLiteral("تعذرت الكتابة في %1: %2").arg(native(copy), systemError());
    DurableFile::dropCache(out.get(), copy); // a file system that keeps no cache has nothing to drop
    ::posix_fadvise(out.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    // What counts as stored is what a reader of the target finds, not what the copy calls
    // reported; the digest is taken of the bytes that were found equal.
    Sha256 hash;
    off_t offset = 0;
    while (offset < st.st_size) {
        if (stopped(control))
            return StoppedReason;
        const size_t wanted = size_t(std::min<off_t>(st.st_size - offset, off_t(buffer.size())));
        const ssize_t a = preadFull(in.get(), buffer.data(), wanted, offset);
        if (a < 0)
            return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
        if (size_t(a) != wanted)
            return changed;
        const ssize_t b = preadFull(out.get(), check.data(), wanted, offset);
        if (b < 0)
            return QStringLiteral("تعذرت قراءة النسخة %1: %2").arg(native(copy), systemError());
        if (size_t(b) != wanted || std::memcmp(buffer.constData(), check.constData(), wanted) != 0)
            return QStringLiteral("النسخة %1 لا تطابق مصدرها").arg(native(copy));
        hash.add(buffer.constData(), qsizetype(wanted));
        offset += off_t(wanted);
        count(control, qint64(wanted));
    }
    // A source that grew after it was copied would otherwise pass as a copy cut short.
    char extra;
    const ssize_t more = preadFull(in.get(), &extra, 1, st.st_size);
    if (more < 0)
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(native(source), systemError());
    if (more > 0)
        return changed;
    // The pages just read back are not needed again.
    ::posix_fadvise(out.get(), 0, 0, POSIX_FADV_DONTNEED);
    *file = {path, hash.hex(), qint64(st.st_size)};
    return QString();
}

ItemCopier::Transfer ItemCopier::copyBytes(int in, int out, off_t size, QByteArray &buffer, Control *control)
{
    // Explicit offsets leave both file positions alone, so the buffer copy can take over at
    // any point where the kernel copy stops.
    off_t inOffset = 0;
    off_t outOffset = 0;
    bool inKernel = true;
    while (inOffset < size) {
        if (stopped(control))
            return Transfer::Stopped;
        const size_t wanted = size_t(size - inOffset);
        if (inKernel) {
            const ssize_t n = ::copy_file_range(in, &inOffset, out, &outOffset, std::min(wanted, KernelChunk), 0);
            if (n > 0) {
                count(control, n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && !copyRangeUnsupported(errno))
                return Transfer::CopyFailed;
            // Unsupported, or 0 bytes: some file systems report no data through this call
            // even where a read finds some, so the buffer copy decides.
            inKernel = false;
            continue;
        }
        const ssize_t n = preadFull(in, buffer.data(), std::min(wanted, size_t(buffer.size())), inOffset);
        if (n < 0)
            return Transfer::ReadFailed;
        if (n == 0)
            return Transfer::SourceShorter;
        if (!pwriteAll(out, buffer.constData(), size_t(n), outOffset))
            return Transfer::WriteFailed;
        inOffset += n;
        outOffset += n;
        count(control, n);
    }
    return Transfer::Done;
}

bool ItemCopier::sameContent(const QString &source, const QString &target, const QString &path,
                             QList<StoredFile> *files)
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
            const QString below = path + QLatin1Char('/') + name;
            if (!sameContent(source + QLatin1Char('/') + name, target + QLatin1Char('/') + name, below, files))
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
    Sha256 hash;
    for (;;) {
        const qint64 n = fa.read(m_buffer.data(), m_buffer.size());
        if (n < 0)
            return false;
        if (n == 0) {
            if (fb.read(m_check.data(), 1) != 0)
                return false;
            break;
        }
        if (fb.read(m_check.data(), n) != n || std::memcmp(m_buffer.constData(), m_check.constData(), size_t(n)) != 0)
            return false;
        hash.add(m_buffer.constData(), n);
    }
    // Links inside a stored folder have no digest of their own; the file they lead to is hashed
    // only where the item itself is that file.
    if (!b.isSymLink() || path.indexOf(QLatin1Char('/')) < 0)
        files->append({path, hash.hex(), a.size()});
    return true;
}
