#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// Watches a user's received-files folder for files that colleagues send him. The first look
// takes every file already there as known; each later look returns the files not seen before,
// once per name for the life of the watch: a file that disappears stays known, so one deleted
// and copied again under the same name is not reported again. Only ordinary visible files
// count (no folders, no hidden files). A missing or unreadable folder simply holds no files.
class ReceivedFilesWatch final
{
public:
    // The received-files folder of a user: "USERS/<name>" under the database folder. Empty
    // when the name could not name a folder of its own there (empty, "." or "..", or holding a
    // path separator), so that nothing outside USERS is ever watched.
    static QString folderOf(const QString &dataDir, const QString &userName);

    // How many files were there at the first look ("you have %d files" in Arabic).
    static QString firstLookMessage(int count);
    // A new file, by its name ("you have new file " and the name, in Arabic).
    static QString newFileMessage(const QString &fileName);

    explicit ReceivedFilesWatch(const QString &folder);

    QString folder() const { return m_folder; }

    // Takes every file now in the folder as known; returns how many there are.
    int firstLook();
    // The names of files not seen before, in the order found; they become known.
    QStringList look();

    // Every name seen so far, in order of discovery.
    QStringList knownFiles() const { return m_known; }

private:
    QStringList listFolder() const;

    QString m_folder;
    QStringList m_known;
    QSet<QString> m_knownSet;
};
