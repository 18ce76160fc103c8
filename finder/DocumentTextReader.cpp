#include "DocumentTextReader.h"

#include "ContainedText.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long an extractor asked to end has before it is killed.
constexpr int TerminateGraceMs = 1000;
// How often a running extractor is checked for the stop request and its time.
constexpr int PollMs = 50;

class Descriptor final
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Copies the open file from its start into path (created anew, owner only); false when it is
// larger than limit or cannot be copied.
bool copyInto(int from, const QString &path, qint64 limit)
{
    struct stat info;
    if (::fstat(from, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > limit)
        return false;
    const Descriptor to(::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (to.get() < 0)
        return false;
    off_t offset = 0;
    char buffer[64 * 1024];
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = ::pread(from, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        // A file that grows while it is copied stops at the limit like a large one.
        copied += got;
        if (copied > limit)
            return false;
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(to.get(), buffer + written, size_t(got - written));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += n;
        }
        offset += got;
    }
}

void end(QProcess &process)
{
    // Asked first: wrindo then ends the converter it may be running, which a kill would leave
    // behind until the kernel's death signal reaches it.
    process.terminate();
    if (!process.waitForFinished(TerminateGraceMs)) {
        process.kill();
        process.waitForFinished(TerminateGraceMs);
    }
}

} // namespace

bool DocumentTextReader::isDocument(QStringView name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QStringView extension = name.mid(dot + 1);
    for (const char *known : {"doc", "docx", "odt", "rtf"}) {
        if (extension.compare(QLatin1String(known), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

DocumentTextReader::DocumentTextReader(const QString &program)
    : m_program(program)
{
}

DocumentTextReader::~DocumentTextReader() = default;

QString DocumentTextReader::workFolder()
{
    if (!m_work && !m_workFailed) {
        const QString folder = PrivateFolder::path();
        if (!folder.isEmpty())
            m_work = std::make_unique<QTemporaryDir>(QDir(folder).filePath(QStringLiteral("finder-XXXXXX")));
        if (m_work && !m_work->isValid())
            m_work.reset();
        m_workFailed = !m_work;
    }
    return m_work ? m_work->path() : QString();
}

DocumentTextReader::Outcome DocumentTextReader::search(int fd, const ContainedText &text,
                                                       const std::function<bool()> &stopRequested)
{
    if (!isAvailable() || text.isEmpty())
        return Outcome::Unreadable;
    const QString folder = workFolder();
    if (folder.isEmpty())
        return Outcome::Unreadable;
    const QString document = QDir(folder).filePath(QStringLiteral("document.tmp"));
    const QString output = QDir(folder).filePath(QStringLiteral("text.txt"));
    QFile::remove(output);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(document);
        QFile::remove(output);
    });
    if (!copyInto(fd, document, CopyLimit))
        return Outcome::Unreadable;

    QProcess process;
    process.setProgram(m_program);
    process.setArguments({document, output});
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    // In the child, between fork and exec: async-signal-safe calls only.
    process.setChildProcessModifier([] {
        const struct rlimit memory = {rlim_t(MemoryLimit), rlim_t(MemoryLimit)};
        ::setrlimit(RLIMIT_AS, &memory);
        const struct rlimit written = {rlim_t(OutputLimit), rlim_t(OutputLimit)};
        ::setrlimit(RLIMIT_FSIZE, &written);
        // Sent when the thread that started it ends, the finder's search thread included.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process.start();
    if (!process.waitForStarted())
        return Outcome::Unreadable;
    QElapsedTimer clock;
    clock.start();
    while (process.state() != QProcess::NotRunning && !process.waitForFinished(PollMs)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if ((stopRequested && stopRequested()) || clock.hasExpired(TimeoutMs)) {
            end(process);
            return Outcome::Unreadable;
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return Outcome::Unreadable;
    const Descriptor extracted(::open(QFile::encodeName(output).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (extracted.get() < 0)
        return Outcome::Unreadable;
    return text.foundIn(extracted.get()) ? Outcome::Found : Outcome::NotFound;
}
