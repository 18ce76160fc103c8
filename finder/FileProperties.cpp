/*
 * Gathers the facts of one file into labelled lines by one of two routes. The public function goes
 * through QFileInfo when the path's text encodes to the file's own bytes; otherwise it hands over
 * to a route that makes the system calls on those bytes itself, as QFileInfo would look for a
 * differently named file. Both routes give the same nine labels in the same order, so a change to
 * a line in one needs the same change in the other. No state is kept between calls.
 */
#include "FileProperties.h"

#include "DateText.h"
#include "FileNameBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace FileProperties {

namespace {

QString when(const QDateTime &time)
{
    // A creation time is invalid where the file system records none; it then reads as unknown.
    if (!time.isValid())
        return QStringLiteral("غير معروف");
    const QDateTime local = time.toLocalTime();
    return DateText::format(local.date()) + QLatin1Char(' ') + local.time().toString(QStringLiteral("hh:mm:ss"));
}

QString permissions(QFileDevice::Permissions p)
{
    // The flags come out in the order ls uses, a dash for each one missing: mode 0640 gives
    // "rw-r-----".
    const auto bit = [p](QFileDevice::Permission flag, char c) { return p.testFlag(flag) ? QLatin1Char(c) : QLatin1Char('-'); };
    QString text;
    text += bit(QFileDevice::ReadOwner, 'r');
    text += bit(QFileDevice::WriteOwner, 'w');
    text += bit(QFileDevice::ExeOwner, 'x');
    text += bit(QFileDevice::ReadGroup, 'r');
    text += bit(QFileDevice::WriteGroup, 'w');
    text += bit(QFileDevice::ExeGroup, 'x');
    text += bit(QFileDevice::ReadOther, 'r');
    text += bit(QFileDevice::WriteOther, 'w');
    text += bit(QFileDevice::ExeOther, 'x');
    return text;
}

// Mapped bit by bit because Qt's flags have other values than the mode's: S_IRUSR is octal 0400,
// ReadOwner is 0x4000. The file type bits in mode are ignored.
QFileDevice::Permissions permissionsOf(quint32 mode)
{
    QFileDevice::Permissions p;
    const std::pair<quint32, QFileDevice::Permission> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner},  {S_IWUSR, QFileDevice::WriteOwner}, {S_IXUSR, QFileDevice::ExeOwner},
        {S_IRGRP, QFileDevice::ReadGroup},  {S_IWGRP, QFileDevice::WriteGroup}, {S_IXGRP, QFileDevice::ExeGroup},
        {S_IROTH, QFileDevice::ReadOther},  {S_IWOTH, QFileDevice::WriteOther}, {S_IXOTH, QFileDevice::ExeOther}};
    for (const auto &[bit, permission] : bits) {
        if (mode & bit)
            p |= permission;
    }
    return p;
}

QDateTime timeOf(const struct statx_timestamp &t)
{
    // Nanoseconds count forward even before 1970: -1 s with 500000000 ns gives -1000 + 500 = -500
    // ms.
    return QDateTime::fromMSecsSinceEpoch(t.tv_sec * 1000 + t.tv_nsec / 1000000, Qt::UTC);
}

QString accessText(QFileDevice::Permissions p)
{
    QString access = permissions(p);
    // Read-only as the finder counts it: the mode gives nobody write permission (whoever runs
    // the program, the system's administrator included, who may write anyway).
    if (!(p & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        access += QStringLiteral(" (للقراءة فقط)");
    return access;
}

QString userName(uid_t uid)
{
    struct passwd entry;
    struct passwd *found = nullptr;
    char buffer[4096];
    // An unknown id is no error: the call returns 0 and leaves found null, so both are tested. The
    // name lies in buffer and must be copied into a QString before returning. Without a record the
    // number is shown.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString groupName(gid_t gid)
{
    struct group entry;
    struct group *found = nullptr;
    char buffer[4096];
    // The record includes the member list, so a group too large for the buffer also falls back to
    // its number.
    if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// The lines for a file named by bytes that are not UTF-8, read with the system's calls.
QList<Line> ofBytes(const QString &path, QByteArray localPath)
{
    QString clean = path;
    // With a trailing slash the name after the last slash would be empty. "/a/b//" becomes "/a/b",
    // while "/" alone stays.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    // The bytes need the same trimming, because lstat on a link with a trailing slash looks at the
    // folder behind the link.
    while (localPath.size() > 1 && localPath.endsWith('/'))
        localPath.chop(1);
    struct statx info;
    constexpr unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
    // The first call follows links, so the lines describe the target. The second is for a link
    // whose target cannot be reached, and describes the link itself.
    const bool found = ::statx(AT_FDCWD, localPath.constData(), AT_STATX_SYNC_AS_STAT, mask, &info) == 0
        || ::statx(AT_FDCWD, localPath.constData(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, mask, &info) == 0;
    if (!found)
        return {{QStringLiteral("الملف:"), QStringLiteral("غير موجود: %1").arg(QDir::toNativeSeparators(path))}};
    const bool isDir = S_ISDIR(info.stx_mode);
    QString kind = isDir ? QStringLiteral("مجلد") : QStringLiteral("ملف");
    struct stat link;
    // info usually describes the target by now, so whether the path is a link has to be asked
    // separately.
    if (::lstat(localPath.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t n = ::readlink(localPath.constData(), target.data(), size_t(target.size()));
        // readlink adds no terminating zero and returns the length, or -1 on failure, which is
        // clamped to an empty target.
        target.truncate(qMax<ssize_t>(n, 0));
        kind += QStringLiteral(" (اختصار إلى %1)").arg(QDir::toNativeSeparators(FileNameBytes::toText(target)));
    }
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    const QFileDevice::Permissions p = permissionsOf(info.stx_mode);
    // A folder counts as size 0 instead of the size of its directory data. The creation time is
    // used only when stx_mask says the kernel filled it in.
    return {
        {QStringLiteral("الاسم:"), clean.mid(slash + 1)},
        {QStringLiteral("المجلد:"), QDir::toNativeSeparators(clean.left(slash + 1))},
        {QStringLiteral("النوع:"), kind},
        {QStringLiteral("الحجم:"), QStringLiteral("%1 بايت").arg(QLocale::c().toString(isDir ? 0 : qint64(info.stx_size)))},
        {QStringLiteral("تاريخ الانشاء:"), when((info.stx_mask & STATX_BTIME) ? timeOf(info.stx_btime) : QDateTime())},
        {QStringLiteral("تاريخ التعديل:"), when(timeOf(info.stx_mtime))},
        {QStringLiteral("آخر وصول:"), when(timeOf(info.stx_atime))},
        {QStringLiteral("المالك:"), userName(info.stx_uid) + QLatin1Char(':') + groupName(info.stx_gid)},
        {QStringLiteral("الصلاحيات:"), accessText(p)},
    };
}

} // namespace

QList<Line> of(const QString &path, const QByteArray &localPath)
{
    if (!localPath.isEmpty() && !FileNameBytes::isExact(path, localPath))
        return ofBytes(path, localPath);
    QString clean = path;
    // QFileInfo::fileName() is empty for a path ending in a slash, so a folder's "/a/b/" must
    // become "/a/b" first.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const QFileInfo info(clean);
    if (!info.exists())
        return {{QStringLiteral("الملف:"), QStringLiteral("غير موجود: %1").arg(QDir::toNativeSeparators(path))}};
    QString kind = info.isDir() ? QStringLiteral("مجلد") : QStringLiteral("ملف");
    if (info.isSymLink())
        kind += QStringLiteral(" (اختصار إلى %1)").arg(QDir::toNativeSeparators(info.symLinkTarget()));
    const QString access = accessText(info.permissions());
    return {
        {QStringLiteral("الاسم:"), info.fileName()},
        {QStringLiteral("المجلد:"), QDir::toNativeSeparators(info.absolutePath() + QLatin1Char('/'))},
        {QStringLiteral("النوع:"), kind},
        {QStringLiteral("الحجم:"), QStringLiteral("%1 بايت").arg(QLocale::c().toString(info.isDir() ? 0 : info.size()))},
        {QStringLiteral("تاريخ الانشاء:"), when(info.birthTime())},
        {QStringLiteral("تاريخ التعديل:"), when(info.lastModified())},
        {QStringLiteral("آخر وصول:"), when(info.lastRead())},
        {QStringLiteral("المالك:"), info.owner() + QLatin1Char(':') + info.group()},
        {QStringLiteral("الصلاحيات:"), access},
    };
}

} // namespace FileProperties
