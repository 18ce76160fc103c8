/*
 * Builds the paths of fixed entries below an installation folder as text alone; nothing here
 * checks that they exist or creates them.
 */
#pragma once

#include <QDir>
#include <QString>

// Names of the installation folder tree, joined with the native separator.
namespace InstallLayout {

inline QString join(const QString &folder, const QString &name)
{
    // cleanPath folds a doubled slash, so "/opt/app/" and "COM" give "/opt/app/COM". An empty
    // folder would give "/COM", at the root.
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}

inline QString comDir(const QString &appDir) { return join(appDir, QStringLiteral("COM")); }
inline QString pathsFile(const QString &appDir) { return join(appDir, QStringLiteral("COM/pathes.txt")); }
inline QString rememberedLoginFile(const QString &appDir) { return join(appDir, QStringLiteral("COM/CUSR.txt")); }
inline QString iconsDir(const QString &appDir) { return join(appDir, QStringLiteral("COM/ICONS")); }
inline QString defaultDataDir(const QString &appDir) { return join(appDir, QStringLiteral("DataBase")); }
inline QString defaultServerDir(const QString &appDir) { return join(appDir, QStringLiteral("FileServer")); }

} // namespace InstallLayout
