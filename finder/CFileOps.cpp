#include "CFileOps.h"

#include "LeftToRight.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The path as the operations compare and join it: '/' separators, no "." or ".." steps and
// no trailing separator (the root stays "/").
QString cleaned(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString notFound(const QString &path)
{
    return QStringLiteral("لم يعثر على %1").arg(shownPath(path));
}

// Every entry of a folder but "." and "..", hidden ones and broken links included. Empty for
// an empty folder and for one that cannot be read.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// The text a symbolic link holds, as written (a relative link stays relative).
QByteArray linkText(const QString &path)
{
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t size = ::readlink(encoded(path).constData(), text.data(), size_t(text.size()));
    if (size >= text.size())
        errno = ENAMETOOLONG;
    if (size < 0 || size >= text.size())
        return {};
    text.truncate(size);
    return text;
}

// Closes a descriptor without disturbing errno, so a failure can be reported after clean-up.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Copies the whole content of in to out; false with errno set on failure.
bool copyContent(int in, int out)
{
    char buffer[256 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, size_t(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

} // namespace

CFExeption::CFExeption(int systemCode) : m_message(systemMessage(systemCode)), m_code(systemCode) {}

CFExeption::CFExeption(const QString &message) : m_message(message) {}

QString CFExeption::systemMessage(int systemCode)
{
    return QString::fromLocal8Bit(std::strerror(systemCode));
}

QString CFileOps::readOnlyQuestion(const QString &fileName)
{
    return QStringLiteral("الملف %1 للقراءة فقط. هل تريد حذفه؟").arg(leftToRight(fileName));
}

CFileOps::PathKind CFileOps::pathKind(const QString &path, int *systemCode) const
{
    struct stat st = {};
    if (::lstat(encoded(path).constData(), &st) != 0) {
        if (systemCode)
            *systemCode = errno;
        return errno == ENOENT || errno == ENOTDIR ? PathKind::NotFound : PathKind::OtherError;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link stands for what it points to, but only when that is a folder; any other link
        // (to a file, or broken) is handled as a file.
        struct stat target = {};
        if (::stat(encoded(path).constData(), &target) == 0 && S_ISDIR(target.st_mode))
            return PathKind::Folder;
        return PathKind::File;
    }
    return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::File;
}

void CFileOps::fail(const CFExeption &failure)
{
    m_errorString = failure.message();
    m_errorCode = failure.code();
}

bool CFileOps::readOnlyCheck(const QString &path)
{
    struct stat st = {};
    if (::lstat(encoded(path).constData(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR))
        return true;

    if (m_askIfReadOnly) {
        const auto given = m_answers.constFind(path);
        const Answer answer = given != m_answers.cend() ? *given
            : m_question                               ? m_question(readOnlyQuestion(QFileInfo(path).fileName()))
                                                       : Answer::No;
        if (answer == Answer::Cancel) {
            m_aborted = true;
            throw CFExeption(QStringLiteral("ألغى المستخدم العملية"));
        }
        if (answer == Answer::No)
            return false;
    }
    return ::chmod(encoded(path).constData(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

QStringList CFileOps::readOnlyFiles(const QString &path)
{
    // The same walk as deletePath, without deleting: folders are entered (never through a
    // link) and a file or link counts when its owner's write bit is clear.
    QStringList found;
    const std::function<void(const QString &)> walk = [&](const QString &current) {
        struct stat st = {};
        if (::lstat(encoded(current).constData(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            for (const QString &name : entriesOf(current))
                walk(joined(current, name));
        } else if (!S_ISLNK(st.st_mode) && !(st.st_mode & S_IWUSR)) {
            found.append(current);
        }
    };
    walk(cleaned(path));
    return found;
}

bool CFileOps::Delete(const QString &path)
{
    m_aborted = false;
    try {
        deletePath(cleaned(path));
        return true;
    } catch (const CFExeption &failure) {
        fail(failure);
        return failure.code() == 0;
    }
}

void CFileOps::deletePath(const QString &path)
{
    struct stat st = {};
    if (::lstat(encoded(path).constData(), &st) != 0)
        throw CFExeption(errno);

    // A link is removed itself, never followed: deleting a link to a folder must not empty
    // the folder it points to.
    if (!S_ISDIR(st.st_mode)) {
        if (!readOnlyCheck(path)) {
            m_aborted = true;
            return;
        }
        if (::unlink(encoded(path).constData()) != 0)
            throw CFExeption(errno);
        return;
    }

    for (const QString &name : entriesOf(path))
        deletePath(joined(path, name));
    if (::rmdir(encoded(path).constData()) != 0 && !m_aborted)
        throw CFExeption(errno);
}

bool CFileOps::Copy(const QString &source, const QString &destination)
{
    bool copied = true;
    try {
        const QString from = cleaned(source);
        const QString to = cleaned(destination);
        int sourceCode = 0;
        const PathKind sourceKind = pathKind(from, &sourceCode);

        const QFileInfo fromInfo(from);
        const QFileInfo toInfo(to);
        // A folder copied into its own parent folder would land on itself.
        if (sourceKind == PathKind::Folder
            && (fromInfo.absolutePath() == toInfo.absoluteFilePath()
                || (!toInfo.canonicalFilePath().isEmpty()
                    && QFileInfo(fromInfo.canonicalFilePath()).absolutePath() == toInfo.canonicalFilePath()))) {
            return true;
        }

        // A folder copied into its own subtree descends only as deep as the destination lies.
        const QString fromReal = fromInfo.canonicalFilePath();
        const QString toReal = toInfo.canonicalFilePath();
        if (!fromReal.isEmpty() && !toReal.isEmpty()) {
            if (toReal == fromReal)
                m_depthLimit = 0;
            else if (toReal.startsWith(joined(fromReal, QString())))
                m_depthLimit = int(toReal.mid(joined(fromReal, QString()).size()).count(QLatin1Char('/'))) + 1;
        }

        if (sourceKind == PathKind::NotFound)
            throw CFExeption(notFound(source));
        if (sourceKind == PathKind::OtherError)
            throw CFExeption(sourceCode);
        int destinationCode = 0;
        const PathKind destinationKind = pathKind(to, &destinationCode);
        if (destinationKind == PathKind::NotFound)
            throw CFExeption(notFound(destination));
        if (destinationKind == PathKind::OtherError)
            throw CFExeption(destinationCode);

        if (sourceKind == PathKind::Folder) {
            if (destinationKind != PathKind::Folder)
                throw CFExeption(QStringLiteral("عملية غير صحيحة: لا يُنسخ مجلد فوق ملف"));
            if (entriesOf(from).isEmpty())
                throw CFExeption(notFound(source));
            const QString target = joined(to, fromInfo.fileName());
            makeFolder(target);
            copyTree(from, target);
        } else if (destinationKind == PathKind::Folder) {
            copyFile(from, joined(to, fromInfo.fileName()));
        } else {
            copyFile(from, to);
        }
    } catch (const CFExeption &failure) {
        fail(failure);
        copied = false;
    }
    m_depthLimit = -1;
    return copied;
}

void CFileOps::copyTree(const QString &sourceFolder, const QString &targetFolder)
{
    for (const QString &name : entriesOf(sourceFolder)) {
        const QString from = joined(sourceFolder, name);
        const QString to = joined(targetFolder, name);
        const QFileInfo info(from);
        if (info.isSymLink() && !info.isFile()) {
            // A link to a folder (or a broken one) is copied as the same link and never
            // entered, so a link back up the tree cannot make the copy endless.
            const QByteArray text = linkText(from);
            if (text.isEmpty())
                throw CFExeption(errno);
            if (m_overwrite && QFileInfo(to).isSymLink())
                ::unlink(encoded(to).constData());
            if (::symlink(text.constData(), encoded(to).constData()) != 0)
                throw CFExeption(errno);
        } else if (info.isDir()) {
            if (m_depthLimit == 0)
                continue;
            makeFolder(to);
            const int depth = m_depthLimit;
            if (depth > 0)
                --m_depthLimit;
            copyTree(from, to);
            m_depthLimit = depth;
        } else {
            copyFile(from, to);
        }
    }
}

void CFileOps::makeFolder(const QString &path) const
{
    if (::mkdir(encoded(path).constData(), 0777) == 0)
        return;
    const int code = errno;
    if (code == EEXIST && QFileInfo(path).isDir())
        return;
    throw CFExeption(code);
}

// The copy keeps the source's permission bits and modification time. Without overwrite the
// target is created exclusively (an existing one fails with EEXIST) and removed again when the
// copy fails; with overwrite the copy is made beside the target and renamed over it, so a
// failed copy leaves the old target whole. Anything but a regular file (a pipe, a device) has
// no content to copy and is passed over.
void CFileOps::copyFile(const QString &source, const QString &target) const
{
    const int in = ::open(encoded(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        throw CFExeption(errno);
    struct stat from = {};
    if (::fstat(in, &from) != 0) {
        closeKeepingErrno(in);
        throw CFExeption(errno);
    }
    if (!S_ISREG(from.st_mode)) {
        ::close(in);
        return;
    }

    struct stat existing = {};
    if (::stat(encoded(target).constData(), &existing) == 0 && existing.st_dev == from.st_dev
        && existing.st_ino == from.st_ino) {
        // The target is the source itself: replacing it would destroy it.
        ::close(in);
        if (m_overwrite)
            return;
        throw CFExeption(EEXIST);
    }

    const mode_t mode = from.st_mode & 07777;
    QByteArray written = encoded(target);
    int out = -1;
    if (m_overwrite) {
        const QFileInfo targetInfo(target);
        written = encoded(joined(targetInfo.absolutePath(), QLatin1Char('.') + targetInfo.fileName() + QLatin1String(".XXXXXX")));
        out = ::mkostemp(written.data(), O_CLOEXEC);
    } else {
        out = ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode | S_IWUSR);
    }
    if (out < 0) {
        closeKeepingErrno(in);
        throw CFExeption(errno);
    }

    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    bool ok = copyContent(in, out) && ::futimens(out, times) == 0 && ::fchmod(out, mode) == 0;
    closeKeepingErrno(in);
    if (::close(out) != 0)
        ok = false;
    if (ok && m_overwrite)
        ok = ::rename(written.constData(), encoded(target).constData()) == 0;
    if (!ok) {
        const int code = errno;
        ::unlink(written.constData());
        throw CFExeption(code);
    }
}
