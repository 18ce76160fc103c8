/*
 * Turns a fuzz input into a file on disk or into text. Writing a file asks for the scratch folder
 * first, so the first write creates it; its name then stays in one global, which the exit handler
 * reads. When the folder or a file cannot be made the process aborts with a message, so callers
 * get no error to test.
 */
#include "FuzzScratch.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FuzzScratch {

namespace {

QByteArray g_folder;

void removeFolder()
{
    // An empty path means the current directory to QDir, which would then be deleted.
    if (!g_folder.isEmpty())
        QDir(QFile::decodeName(g_folder)).removeRecursively();
}

} // namespace

QString folder()
{
    if (g_folder.isEmpty()) {
        QByteArray base = qgetenv("TMPDIR");
        if (base.isEmpty())
            base = "/tmp";
        QByteArray pattern = base + "/marqelo-fuzz-XXXXXX";
        // mkdtemp replaces the X's in place, so pattern then holds the real name.
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "fuzz: cannot make a scratch folder under %s: %s\n", base.constData(),
                         std::strerror(errno));
            std::abort();
        }
        g_folder = pattern;
        std::atexit(removeFolder);
    }
    return QFile::decodeName(g_folder);
}

QString write(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = folder() + QLatin1Char('/') + name;
    const QByteArray encoded = QFile::encodeName(path);
    // Plain system calls: the file is rewritten for every input, and a reader must find
    // exactly the input's bytes there.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail("cannot write the input file", path);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        // A short write continues at done; a result of 0 counts as failure, or the loop could
        // spin.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            ::close(fd);
            fail("cannot write the input file", path);
        }
        done += size_t(n);
    }
    ::close(fd);
    return path;
}

QString write(const QString &name, const QByteArray &bytes)
{
    return write(name, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

QString utf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    // Low byte first: 41 06 gives U+0641. Testing i + 1 avoids the wrap of size - 1 at size 0.
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | data[i + 1] << 8));
    return text;
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz: %s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    std::abort();
}

} // namespace FuzzScratch
