#include "TransferFiles.h"

#include "CFileOps.h"
#include "ContainedFile.h"
#include "LeftToRight.h"
#include "UserAdmin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Cleaned because userFolder() compares this text with the parent path of another cleaned path; a
// stray "/./" would make every name fail there.
QString usersDir(const QString &dataDir)
{
    return QDir::cleanPath(QDir(dataDir).filePath(QStringLiteral("USERS")));
}

} // namespace

TransferFiles::TransferFiles(const QString &dataDir)
    : m_dataDir(dataDir)
    , m_pause([](int milliseconds) { QThread::msleep(milliseconds); })
{
}

bool TransferFiles::loadUserNames(QStringList *names, QString *error) const
{
    return UserAdmin(m_dataDir).loadUserNames(names, error);
}

QString TransferFiles::nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("اسم المستخدم فارغ");
    if (name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("اسم المستخدم %1 يشير إلى خارج مجلد المستخدمين").arg(name);
    // Control characters are found by Unicode category, so tab and line feed are refused as well
    // as the invisible ones.
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("اسم المستخدم %1 يحتوي على رموز تحكم").arg(name);
    }
    return {};
}

QString TransferFiles::userFolder(const QString &name) const
{
    if (!nameProblem(name).isEmpty())
        return {};
    // A folder that is a link out of USERS (put there by anyone who can write to the shared
    // folder) is no user's received-files folder.
    const ContainedFile::Resolved folder =
        ContainedFile::resolve(usersDir(m_dataDir), name, ContainedFile::Kind::Folder);
    if (folder.isRefused())
        return {};
    // Whatever the checks above missed, the folder must be a direct child of USERS (a link
    // to another user's folder, or to one further down, is not this user's folder).
    const QString users = usersDir(m_dataDir);
    const QString canonicalUsers = QFileInfo(users).canonicalFilePath();
    return QFileInfo(folder.path).path() == (canonicalUsers.isEmpty() ? users : canonicalUsers)
                   && QFileInfo(folder.path).fileName() == name
               ? folder.path
               : QString();
}

namespace {

// A hidden name in the receiver's folder: the workspace bar and the received-files window
// list no name that starts with ".", so a copy in progress is never announced, shown,
// archived or deleted by "delete all".
QString temporaryName()
{
    return QStringLiteral(".marqelo-transfer-%1.part")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies what is left to read of in to out.
bool copyContent(int in, int out)
{
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!writeAll(out, buffer, got))
            return false;
    }
}

// Gives the finished copy its name without ever replacing a file of that name: a rename that
// refuses to replace where the file system has one, else a hard link and the removal of the
// temporary name. Only a file system that has neither gets a plain rename after a check,
// which leaves a moment in which a file of that name arriving at once is replaced.
int publish(const QByteArray &temporary, const QByteArray &target)
{
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    if (::link(temporary.constData(), target.constData()) == 0) {
        ::unlink(temporary.constData());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS)
        return errno;
    struct stat st = {};
    if (::lstat(target.constData(), &st) == 0)
        return EEXIST;
    return ::rename(temporary.constData(), target.constData()) == 0 ? 0 : errno;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

TransferResult TransferFiles::copy(const QString &file, const QString &user) const
{
    TransferResult result{user, file, TransferResult::Outcome::Failed, {}};
    const QFileInfo source(file);
    const QString name = source.fileName();
    const auto done = [&](TransferResult::Outcome outcome, const QString &message) {
        result.outcome = outcome;
        result.message = message;
        return result;
    };

    if (const QString problem = nameProblem(user); !problem.isEmpty())
        return done(TransferResult::Outcome::RefusedName, problem);
    const QString folder = userFolder(user);
    if (folder.isEmpty())
        return done(TransferResult::Outcome::RefusedName,
                    QStringLiteral("اسم المستخدم %1 يشير إلى خارج مجلد المستخدمين").arg(user));
    // The folder is named, so that whoever reads the message knows what to create or open up.
    if (!QFileInfo(folder).isDir())
        return done(TransferResult::Outcome::NoFolder,
                    QStringLiteral("لا يوجد مجلد الملفات المستلمة للمستخدم %1:\n%2\nينشأ عند إضافة "
                                   "المستخدم أو عند دخول مدير النظام التالي.")
                        .arg(user, shownPath(folder)));
    if (!source.exists() && !source.isSymLink())
        return done(TransferResult::Outcome::SourceMissing,
                    QStringLiteral("الملف %1 غير موجود").arg(file));

    const QString target = QDir(folder).filePath(name);
    // The folder may be on a share that ignores letter case, so the names are compared so.
    if (QDir::cleanPath(source.absoluteFilePath()).compare(target, Qt::CaseInsensitive) == 0)
        return done(TransferResult::Outcome::SameFile,
                    QStringLiteral("الملف %1 موجود أصلاً في مجلد %2").arg(name, user));
    const QString alreadyThere =
        QStringLiteral("لدى %1 ملف باسم %2، فبقي كما هو ولم يُنسخ فوقه").arg(user, name);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return done(TransferResult::Outcome::AlreadyThere, alreadyThere);

    // Only a regular file is sent, opened without blocking and not through a link in its
    // last place: a pipe would hold the sender, a device or a link would send what it leads to.
    QFile in;
    QString problem;
    if (!ContainedFile::openRegular(in, source.absoluteFilePath(), &problem))
        return done(TransferResult::Outcome::SourceRefused,
                    QStringLiteral("لم يحول الملف %1 إلى %2: %3").arg(name, user, problem));
    struct stat from = {};
    ::fstat(in.handle(), &from);

    // The copy is written under a hidden name and only given its own once it is whole and on
    // the disk. It is created as any new file of that folder is (the process's umask and the
    // folder's default access list apply), never with the sender's permission bits.
    const auto failed = [&](int code) {
        if (code == EACCES || code == EPERM || code == EROFS)
            return done(TransferResult::Outcome::Failed,
                        QStringLiteral("لم يحول الملف %1 إلى %2: لا يحق لهذا الحساب الكتابة في مجلد ملفاته "
                                       "المستلمة:\n%3\nعلى مدير النظام أن يمنح حسابات المكتب حق الكتابة فيه.")
                            .arg(name, user, shownPath(folder)));
        return done(TransferResult::Outcome::Failed,
                    QStringLiteral("تعذر نسخ الملف %1 إلى %2 (%3): %4")
                        .arg(name, user, shownPath(folder), CFExeption::systemMessage(code)));
    };
    QByteArray temporary;
    int out = -1;
    for (int attempt = 0; attempt < 8 && out < 0; ++attempt) {
        temporary = QFile::encodeName(QDir(folder).filePath(temporaryName()));
        out = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0)
        return failed(errno);
    const struct timespec times[2] = {from.st_atim, from.st_mtim};
    bool ok = copyContent(in.handle(), out) && ::futimens(out, times) == 0 && ::fsync(out) == 0;
    int code = ok ? 0 : errno;
    if (::close(out) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok)
        code = publish(temporary, QFile::encodeName(target));
    if (!ok || code != 0) {
        ::unlink(temporary.constData());
        // Another workstation may have put a file of that name there a moment ago.
        if (code == EEXIST)
            return done(TransferResult::Outcome::AlreadyThere, alreadyThere);
        return failed(code);
    }
    syncFolder(folder);
    return done(TransferResult::Outcome::Copied, QStringLiteral("نُسخ الملف %1 إلى %2").arg(name, user));
}

QList<TransferResult> TransferFiles::transfer(const QStringList &files, const QStringList &users) const
{
    QList<TransferResult> results;
    for (const QString &user : users) {
        for (const QString &file : files) {
            // The pause also precedes the first copy: 2 users and 3 files make 6 pauses, 300 ms in
            // all. An empty function means no waiting.
            if (m_pause)
                m_pause(PauseMs);
            results.append(copy(file, user));
        }
    }
    return results;
}

QString TransferFiles::summary(const QList<TransferResult> &results)
{
    qsizetype copied = 0;
    QStringList problems;
    for (const TransferResult &result : results) {
        if (result.copied())
            ++copied;
        else
            problems.append(result.message);
    }
    QStringList lines{QStringLiteral("عدد النسخ المحولة: %1 من %2").arg(copied).arg(results.size())};
    lines.append(problems);
    return lines.join(QLatin1Char('\n'));
}
