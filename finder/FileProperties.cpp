/*
 * Builds the label and value pairs describing one path. The path is first freed of trailing
 * slashes, then a single QFileInfo supplies the values, with small helpers turning times and
 * permission flags into text. A path that does not exist gives one pair instead of the full set.
 */
#include "FileProperties.h"

#include "DateText.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace FileProperties {

namespace {

// An invalid time, such as a creation time the file system does not record, reads as unknown
// instead of an empty value.
QString when(const QDateTime &time)
{
    if (!time.isValid())
        return QStringLiteral("غير معروف");
    const QDateTime local = time.toLocalTime();
    return DateText::format(local.date()) + QLatin1Char(' ') + local.time().toString(QStringLiteral("hh:mm:ss"));
}

// Gives nine characters in the order of ls, a dash for each missing right: mode 0640 becomes
// "rw-r-----".
QString permissions(QFileDevice::Permissions p)
{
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

} // namespace

QList<Line> of(const QString &path)
{
    QString clean = path;
    // QFileInfo gives an empty fileName for a path ending in a slash, so "/a/b/" is looked up as
    // "/a/b". The size test keeps the root "/" intact.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    const QFileInfo info(clean);
    // exists() follows links, so a link whose target is gone is also reported as missing.
    if (!info.exists())
        return {{QStringLiteral("الملف:"), QStringLiteral("غير موجود: %1").arg(QDir::toNativeSeparators(path))}};
    QString kind = info.isDir() ? QStringLiteral("مجلد") : QStringLiteral("ملف");
    // isDir() follows the link too: a link to a folder reads as a folder, with the target added
    // here.
    if (info.isSymLink())
        kind += QStringLiteral(" (اختصار إلى %1)").arg(QDir::toNativeSeparators(info.symLinkTarget()));
    QString access = permissions(info.permissions());
    // Read-only as the finder counts it: the mode gives nobody write permission (whoever runs
    // the program, the system's administrator included, who may write anyway).
    if (!(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther)))
        access += QStringLiteral(" (للقراءة فقط)");
    // A folder's size is given as 0, not the size of its directory entry.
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
