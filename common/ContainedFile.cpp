#include "ContainedFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ContainedFile {

namespace {

// Characters that make a name show other than it is: the direction marks, embeddings,
// overrides and isolates. A name with one of them can pass for another in the grid.
bool isDirectionControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

bool isOdd(QChar c)
{
    return c.category() == QChar::Other_Control || isDirectionControl(c.unicode()) || c == QChar::ReplacementCharacter
           || c.isSurrogate() || c.isNonCharacter();
}

// The name as the message shows it: held left to right inside the Arabic text, with every
// character that would disturb the line shown as the replacement character.
QString shown(const QString &name)
{
    QString text = name;
    for (QChar &c : text)
        if (isOdd(c))
            c = QChar::ReplacementCharacter;
    return QChar(0x2066) + text + QChar(0x2069); // LRI ... PDI
}

bool hasDriveLetter(const QString &name)
{
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// realpath(3): the path with every link resolved, or an empty text with errno set.
QString canonical(const QString &path)
{
    char *real = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!real)
        return {};
    const QString result = QFile::decodeName(real);
    std::free(real);
    return result;
}

bool isInside(const QString &path, const QString &base)
{
    if (base == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == base || path.startsWith(base + QLatin1Char('/'));
}

// What is at a path that is not what was asked for, as the user is told it.
QString kindProblem(const QString &name, mode_t mode, Kind kind)
{
    const QString n = shown(name);
    if (kind == Kind::Folder)
        return S_ISDIR(mode) ? QString() : QStringLiteral("«%1» ليس مجلدا").arg(n);
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("«%1» مجلد وليس ملفا").arg(n);
    if (S_ISFIFO(mode))
        return QStringLiteral("«%1» أنبوب مسمى وليس ملفا عاديا، فلم يفتح").arg(n);
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("«%1» جهاز وليس ملفا عاديا، فلم يفتح").arg(n);
    if (S_ISSOCK(mode))
        return QStringLiteral("«%1» مقبس اتصال وليس ملفا عاديا، فلم يفتح").arg(n);
    return QStringLiteral("«%1» ليس ملفا عاديا، فلم يفتح").arg(n);
}

Resolved refused(const QString &why)
{
    return {QString(), why, false};
}

bool fail(QString *reason, const QString &why)
{
    if (reason)
        *reason = why;
    return false;
}

} // namespace

QString nameProblem(const QString &name)
{
    QString path = name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty())
        return QStringLiteral("لا يحوي السجل اسم ملف");
    // "\x", "\\server\x" and "C:x" all point outside the folder on the side that wrote them.
    if (path.startsWith(QLatin1Char('/')) || hasDriveLetter(path))
        return QStringLiteral("اسم الملف «%1» مسار كامل، والمقبول اسم داخل المجلد").arg(shown(name));
    if (path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return QStringLiteral("اسم الملف «%1» يشير إلى خارج المجلد").arg(shown(name));
    for (const QChar c : path) {
        if (isOdd(c))
            return QStringLiteral("اسم الملف «%1» يحوي رموز تحكم أو اتجاه أو رموزا لم تقرأ، "
                                  "ولا تكون هذه في اسم ملف")
                .arg(shown(name));
    }
    if (QDir::cleanPath(path) == QLatin1String("."))
        return QStringLiteral("اسم الملف «%1» لا يسمي ملفا داخل المجلد").arg(shown(name));
    return {};
}

Resolved resolve(const QString &folder, const QString &name, Kind kind)
{
    if (folder.isEmpty())
        return refused(QStringLiteral("المجلد غير محدد"));
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        return refused(problem);
    QString base = canonical(folder);
    if (base.isEmpty()) {
        const int code = errno;
        if (code != ENOENT && code != ENOTDIR)
            return refused(QStringLiteral("تعذر الوصول إلى المجلد %1: %2")
                               .arg(shown(QDir::toNativeSeparators(folder)), systemText(code)));
        // A folder that is not there holds nothing yet: the name is taken as it stands.
        base = QDir::cleanPath(QDir(folder).absolutePath());
    }

    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = QDir::cleanPath(relative).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = base;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString candidate = current + QLatin1Char('/') + parts.at(i);
        struct stat st = {};
        if (::lstat(QFile::encodeName(candidate).constData(), &st) != 0) {
            const int code = errno;
            // Nothing by that name (yet), or a name too long ever to be there: the rest of
            // the name is taken as it stands, and the opening will tell.
            if (code == ENOENT || code == ENOTDIR || code == ENAMETOOLONG)
                return {QStringList(parts.mid(i)).join(QLatin1Char('/')).prepend(current + QLatin1Char('/')), {},
                        false};
            return refused(QStringLiteral("تعذر فحص «%1»: %2").arg(shown(name), systemText(code)));
        }
        if (S_ISLNK(st.st_mode)) {
            const QString target = canonical(candidate);
            if (target.isEmpty())
                return refused(QStringLiteral("«%1» رابط رمزي لا يؤدي إلى شيء موجود").arg(shown(name)));
            if (!isInside(target, base))
                return refused(QStringLiteral("«%1» رابط رمزي يؤدي إلى خارج المجلد، فلم يفتح").arg(shown(name)));
            if (::stat(QFile::encodeName(target).constData(), &st) != 0)
                return refused(QStringLiteral("تعذر فحص «%1»: %2").arg(shown(name), systemText(errno)));
            current = target;
        } else {
            current = candidate;
        }
        const bool last = i == parts.size() - 1;
        if (!last && !S_ISDIR(st.st_mode))
            return {QStringList(parts.mid(i + 1)).join(QLatin1Char('/')).prepend(current + QLatin1Char('/')), {},
                    false};
        if (last) {
            if (const QString problem = kindProblem(name, st.st_mode, kind); !problem.isEmpty())
                return refused(problem);
        }
    }
    if (current == base && kind == Kind::File)
        return refused(QStringLiteral("اسم الملف «%1» لا يسمي ملفا داخل المجلد").arg(shown(name)));
    return {current, {}, true};
}

QString recheck(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("لا يوجد ملف");
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("تعذر فتح «%1»: %2").arg(shown(QDir::toNativeSeparators(path)), systemText(errno));
    if (S_ISLNK(st.st_mode) || canonical(path) != path)
        return QStringLiteral("«%1» تغير بعد عرضه وصار يؤدي إلى مكان آخر، فلم يفتح")
            .arg(shown(QDir::toNativeSeparators(path)));
    return kindProblem(QDir::toNativeSeparators(path), st.st_mode, Kind::File);
}

int openRegularDescriptor(const QByteArray &path, bool followLink, int *error, unsigned *mode)
{
    *error = 0;
    *mode = 0;
    const int reference = ::open(path.constData(), O_PATH | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (reference < 0) {
        *error = errno;
        return -1;
    }
    struct stat st = {};
    if (::fstat(reference, &st) != 0) {
        *error = errno;
        ::close(reference);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *mode = unsigned(st.st_mode);
        ::close(reference);
        return -1;
    }
    const QByteArray same = "/proc/self/fd/" + QByteArray::number(reference);
    const int fd = ::open(same.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        *error = errno;
    ::close(reference);
    return fd;
}

bool openRegular(QFile &file, const QString &path, QString *reason)
{
    const QString n = shown(QDir::toNativeSeparators(path));
    int code = 0;
    unsigned mode = 0;
    const int fd = openRegularDescriptor(QFile::encodeName(path), false, &code, &mode);
    if (fd < 0 && code != 0)
        return fail(reason, QStringLiteral("تعذر فتح «%1»: %2").arg(n, systemText(code)));
    if (fd < 0) {
        if (S_ISLNK(mode))
            return fail(reason, QStringLiteral("«%1» رابط رمزي، فلم يفتح").arg(n));
        return fail(reason, kindProblem(QDir::toNativeSeparators(path), mode_t(mode), Kind::File));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(reason, QStringLiteral("تعذر فتح «%1»: %2").arg(n, file.errorString()));
    }
    return true;
}

bool openResolved(QFile &file, const QString &path, QString *reason)
{
    if (!openRegular(file, path, reason))
        return false;
    // Checked after the opening: whatever the path led to at that moment, the file now open
    // must be the one the canonical path names, reached without a link.
    struct stat opened = {};
    struct stat named = {};
    const bool same = ::fstat(file.handle(), &opened) == 0 && canonical(path) == path
                      && ::stat(QFile::encodeName(path).constData(), &named) == 0 && named.st_dev == opened.st_dev
                      && named.st_ino == opened.st_ino;
    if (!same) {
        file.close();
        return fail(reason, QStringLiteral("«%1» تغير بعد عرضه وصار يؤدي إلى مكان آخر، فلم يفتح")
                                .arg(shown(QDir::toNativeSeparators(path))));
    }
    return true;
}

} // namespace ContainedFile
