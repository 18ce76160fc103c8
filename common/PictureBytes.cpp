/*
 * Loads a picture through a single descriptor: open, test kind and size, allocate once, then read
 * until that size is reached or the file ends. Each failure after the open closes the descriptor
 * and returns with the reason in error and bytes left empty.
 */
#include "PictureBytes.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace PictureBytes {

Read read(const QString &path, qint64 maxBytes)
{
    Read result;
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        result.error = QStringLiteral("تعذر فتح الملف: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the answer describes the very file read
    // below even if the name has since passed to another one.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = QStringLiteral("ليس ملفا عاديا، فلا يقرأ منه");
        return result;
    }
    if (info.st_size <= 0) {
        ::close(fd);
        result.error = QStringLiteral("الملف فارغ ولا يحوي صورة");
        return result;
    }
    if (info.st_size > maxBytes) {
        ::close(fd);
        // Whole megabytes, rounded down: one byte over the default limit is still shown as 512.
        result.error = QStringLiteral("الملف أكبر من أن يقرأ صورة (%1 ميغابايت)").arg(info.st_size / (1024 * 1024));
        return result;
    }
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(info.st_size));
    } catch (const std::bad_alloc &) {
        ::close(fd);
        result.error = QStringLiteral("لا تكفي الذاكرة لقراءة الملف");
        return result;
    }
    // The file may shrink while it is read (a capture program rewriting it): what was read
    // is taken. It cannot grow past the size checked above.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // The message is built before the close, which could overwrite errno.
            result.error = QStringLiteral("تعذرت قراءة الملف: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            ::close(fd);
            return result;
        }
        if (n == 0)
            break;
        done += n;
    }
    ::close(fd);
    // Drops the tail that resize() left uninitialised when the file ended early: of 100 bytes
    // expected and 60 read, 60 stay.
    bytes.truncate(done);
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("الملف فارغ ولا يحوي صورة");
        return result;
    }
    result.bytes = std::move(bytes);
    return result;
}

} // namespace PictureBytes
