/*
 * Provides a per-user folder and paths inside it, creating the folder and setting its permissions
 * on each request. A failure at any step yields an empty path and a message, so callers test for
 * an empty result.
 */
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace PrivateFolder {

namespace {

constexpr QFileDevice::Permissions OwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

} // namespace

QString path(QString *error)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
        setError(error, QStringLiteral("لا يوجد مجلد خاص بالمستخدم لحفظ الملفات المؤقتة"));
        return {};
    }
    const QString folder = QDir(base).filePath(QStringLiteral("marqelo"));
    if (!QDir().mkpath(folder)) {
        setError(error, QStringLiteral("تعذر إنشاء المجلد %1").arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    // Narrowed every time: a folder left by an older version (or a stray umask) may be wider.
    const QFileInfo info(folder);
    // The link test comes first because setPermissions follows a link and would change the folder
    // it points to.
    if (info.isSymLink() || !QFile::setPermissions(folder, OwnerOnly)) {
        setError(error, QStringLiteral("تعذر حماية المجلد %1").arg(QDir::toNativeSeparators(folder)));
        return {};
    }
    return folder;
}

QString filePath(const QString &name, QString *error)
{
    const QString folder = path(error);
    // Joining a name to an empty folder would give a path relative to the current folder.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(name);
}

} // namespace PrivateFolder
