/*
 * Turns a command-line argument into an absolute path and words the user's messages for a path
 * that cannot be opened.
 */
#include "CommandLineFile.h"

#include <QDir>
#include <QFileInfo>

namespace CommandLineFile {

QString absolutePath(const QString &argument, const QString &launchDir)
{
    // An absolute argument ignores launchDir; "../a.png" started from /srv/docs becomes
    // /srv/a.png.
    return QDir::cleanPath(QDir(launchDir).absoluteFilePath(argument));
}

QString problem(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    // Tested first, since a missing path would also fail the two later tests.
    if (!info.exists())
        return QStringLiteral("الملف غير موجود: %1").arg(shown);
    if (!info.isFile())
        return QStringLiteral("ليس ملفاً يمكن فتحه: %1").arg(shown);
    if (!info.isReadable())
        return QStringLiteral("لا يمكن قراءة الملف: %1").arg(shown);
    return {};
}

QString notOpenedMessage(const QString &path)
{
    return QStringLiteral("تعذر فتح الملف %1: لا يوجد برنامج لفتح هذا النوع من الملفات")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace CommandLineFile
