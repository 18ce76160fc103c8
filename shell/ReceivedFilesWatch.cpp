/*
 * Finds new files by comparing each folder listing with the names already seen. The set answers
 * the lookup and the list keeps the order of discovery, so a new name must enter both. firstLook()
 * has to come before look(), or files already there are reported as new.
 */
#include "ReceivedFilesWatch.h"

#include "LeftToRight.h"

#include <QDir>

QString ReceivedFilesWatch::folderOf(const QString &dataDir, const QString &userName)
{
    if (userName.isEmpty() || userName == QLatin1String(".") || userName == QLatin1String("..")
        || userName.contains(QLatin1Char('/')) || userName.contains(QLatin1Char('\\'))
        || userName.contains(QChar(0)))
        return {};
    return QDir(dataDir).filePath(QStringLiteral("USERS/") + userName);
}

QString ReceivedFilesWatch::firstLookMessage(int count)
{
    return QStringLiteral("عدد الملفات المستلمة لديك: %1").arg(count);
}

QString ReceivedFilesWatch::newFileMessage(const QString &fileName)
{
    // The name reads left to right, as a file name does in every window of the program.
    return QStringLiteral("وصلك ملف جديد: %1").arg(leftToRight(fileName));
}

ReceivedFilesWatch::ReceivedFilesWatch(const QString &folder)
    : m_folder(folder)
{
}

QStringList ReceivedFilesWatch::listFolder() const
{
    // QDir takes an empty path as the current directory, so without this test a name refused by
    // folderOf() would list the program's working directory.
    if (m_folder.isEmpty())
        return {};
    // Without QDir::Hidden hidden files are left out; "." and ".." are not files.
    return QDir(m_folder).entryList(QDir::Files, QDir::Name);
}

int ReceivedFilesWatch::firstLook()
{
    const QStringList names = listFolder();
    for (const QString &name : names) {
        if (!m_knownSet.contains(name)) {
            m_knownSet.insert(name);
            m_known.append(name);
        }
    }
    // Counts the whole listing, including names that were already known.
    return int(names.size());
}

QStringList ReceivedFilesWatch::look()
{
    QStringList found;
    const QStringList names = listFolder();
    for (const QString &name : names) {
        if (m_knownSet.contains(name))
            continue;
        m_knownSet.insert(name);
        m_known.append(name);
        found.append(name);
    }
    return found;
}
