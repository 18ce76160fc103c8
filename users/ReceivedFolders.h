#pragma once

#include <QString>
#include <QStringList>

// The received-files folders of the users: "USERS/<name>" under the database folder, where
// colleagues' transfers land (TransferFiles), the workspace bar looks for new files and the
// received-files window lists them. A folder is made when its user is added (users dialog,
// setup for MASTER) and, for users added before, when an administrator logs in. A folder is
// made with the permissions the process's umask gives (as any new folder of the share); one
// that is already there is left as it is. A name that cannot name a folder directly under
// USERS, or a USERS/<name> that is a link leading elsewhere, gets no folder.
class ReceivedFolders final
{
public:
    explicit ReceivedFolders(const QString &dataDir);

    // The folder of the user, as transfers name it (not resolved).
    QString folderOf(const QString &name) const;

    struct Outcome
    {
        bool ok = false;      // the folder is there now
        bool created = false; // it was made by this call
        QString message;      // Arabic: what was made, or why it could not be
    };
    // Makes the user's folder (and USERS) when missing.
    Outcome ensure(const QString &name) const;

    struct Summary
    {
        QStringList created;  // names of the users whose folder was made
        QStringList problems; // one Arabic text per folder that could not be made
        QString error;        // USERS could not be read: nothing was tried
    };
    // Makes the missing folder of every user in table USERS.
    Summary ensureAll() const;
    // One line for the status bar about ensureAll()'s work; empty when nothing was made and
    // nothing failed.
    static QString summaryText(const Summary &summary);

private:
    QString m_dataDir;
};
