#pragma once

#include <QString>

// Which installation folder marqelo runs in. Started from an installation folder, or with
// --home, it runs there as always; started from the desktop's menu (the current folder holds
// no installation) it opens the installation it opened last, and with none remembered asks the
// user (CFirstRunDlg) to create one or to pick one. The installation opened last is kept in the
// user's profile, group "Installation", key "last".
namespace InstallationChoice {

// True when folder is an installation: its COM/pathes.txt is a regular file.
bool isInstallation(const QString &folder);

// Why folder, picked by the user, cannot be opened as an installation; empty when it can.
QString refusal(const QString &folder);

// The installation folder of an installation's paths file named on the command line (a file
// COM/pathes.txt of a folder), as opened from the file manager; empty for any other file.
QString installationOfPathsFile(const QString &path);

struct Decision
{
    QString folder;         // the installation folder to run in; empty when askUser is set
    bool askUser = false;   // no installation here and none remembered: CFirstRunDlg asks
};

// home: the folder of --home or of a paths file named on the command line (empty: none);
// current: the current folder; remembered: the installation opened last (may be empty or gone).
Decision decide(const QString &home, const QString &current, const QString &remembered);

// The installation remembered in the profile file profilePath (empty when none).
QString remembered(const QString &profilePath);
// Remembers folder as the installation opened last; false when the profile cannot be written.
bool remember(const QString &profilePath, const QString &folder);

} // namespace InstallationChoice
