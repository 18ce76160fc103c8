/*
 * Decides which installation folder the program runs in and keeps the last one in an INI profile.
 * decide only looks at folders: it takes the remembered one as an argument and leaves storing to
 * remember. isInstallation is the test that refusal and decide share.
 */
#include "InstallationChoice.h"

#include "InstallLayout.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace InstallationChoice {

namespace {
const QString Group = QStringLiteral("Installation");
const QString LastKey = QStringLiteral("last");
}

bool isInstallation(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(InstallLayout::pathsFile(folder)).isFile();
}

QString refusal(const QString &folder)
{
    if (isInstallation(folder))
        return {};
    return QStringLiteral("المجلد %1 ليس مجلد تثبيت لـ Marqelo: لا يوجد فيه الملف COM/pathes.txt")
        .arg(QDir::toNativeSeparators(folder));
}

QString installationOfPathsFile(const QString &path)
{
    const QFileInfo file(path);
    if (file.fileName() != QLatin1String("pathes.txt") || !file.isFile())
        return {};
    const QDir com = file.absoluteDir();
    if (com.dirName() != QLatin1String("COM"))
        return {};
    // Two steps up from the file: /srv/office/COM/pathes.txt has com as /srv/office/COM, and its
    // parent /srv/office is the installation.
    const QString folder = QFileInfo(com.absolutePath()).absolutePath();
    // The same file, reached through the installation's own layout.
    if (QFileInfo(InstallLayout::pathsFile(folder)).canonicalFilePath() != file.canonicalFilePath())
        return {};
    return folder;
}

Decision decide(const QString &home, const QString &current, const QString &remembered)
{
    // An explicit folder, and a folder with an installation's COM folder, keep their first-run
    // handling (the settings dialog fills in a missing or empty paths file).
    if (!home.isEmpty())
        return {home, false};
    if (isInstallation(current) || QFileInfo(InstallLayout::comDir(current)).isDir())
        return {current, false};
    // The remembered folder may have been moved or emptied since, so it needs the paths file
    // itself; a bare COM folder is enough only for the current folder.
    if (isInstallation(remembered))
        return {remembered, false};
    return {QString(), true};
}

QString remembered(const QString &profilePath)
{
    QSettings profile(profilePath, QSettings::IniFormat);
    return profile.value(Group + QLatin1Char('/') + LastKey).toString();
}

bool remember(const QString &profilePath, const QString &folder)
{
    QSettings profile(profilePath, QSettings::IniFormat);
    profile.setValue(Group + QLatin1Char('/') + LastKey, folder);
    // QSettings delays its writes; without sync the status could not yet tell that the file was
    // not writable.
    profile.sync();
    return profile.status() == QSettings::NoError;
}

} // namespace InstallationChoice
