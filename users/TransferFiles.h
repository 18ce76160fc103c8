#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// One copy of one file to one user, and how it went.
struct TransferResult
{
    enum class Outcome {
        Copied,        // the file is now in the user's folder
        AlreadyThere,  // a file of that name was there already; it was kept as it was
        SameFile,      // the file already is that file of the user's folder
        NoFolder,      // the user's received-files folder does not exist
        RefusedName,   // the user name cannot name a folder under USERS
        SourceMissing, // the file to send has disappeared
        SourceRefused, // the file to send is no regular file (a link, a pipe, a device, a folder)
        Failed,        // the system refused the copy
    };

    QString user;
    QString file; // the source path as given
    Outcome outcome = Outcome::Failed;
    QString message; // Arabic, for the sender

    bool copied() const { return outcome == Outcome::Copied; }
};

// Hands files to colleagues by copying them into their received-files folders,
// "USERS/<name>" under the database folder. Those folders are made by ReceivedFolders when a
// user is added or an administrator logs in; a transfer never creates one: a missing one is
// reported with its path, and one that is a link out of USERS is no user's folder. A file already in the folder under the same name is never replaced (the
// receiver may have it open or have changed it). A copy is written under a hidden temporary
// name in the receiver's folder, flushed to the disk and only then given its name, without
// replacing: the receiver never sees, archives or deletes a copy still being written. It has
// the permissions any new file of the receiver's folder gets, not the sender's. Copies are spaced
// by a pause so that the receiving workstations notice one new file at a time; the pause is a
// function so the interface can wait without blocking and tests can wait not at all.
class TransferFiles final
{
public:
    static constexpr int PauseMs = 50;
    using Pause = std::function<void(int milliseconds)>;

    explicit TransferFiles(const QString &dataDir);

    // Waits before each copy of transfer(); the default sleeps this thread.
    void setPause(Pause pause) { m_pause = std::move(pause); }

    // The users to offer: every USERS row in table order, the sender included.
    bool loadUserNames(QStringList *names, QString *error) const;

    // Why name cannot name a folder of its own directly under USERS (empty, "." or "..",
    // a path separator, a control character), or an empty text when it can.
    static QString nameProblem(const QString &name);
    // The received-files folder of the user (its canonical path when it exists); empty when
    // nameProblem() refuses the name or the folder is a link that leads elsewhere.
    QString userFolder(const QString &name) const;

    // Copies one file to one user, without pausing.
    TransferResult copy(const QString &file, const QString &user) const;
    // Copies every file to every user (user by user, files in order), pausing before each copy.
    QList<TransferResult> transfer(const QStringList &files, const QStringList &users) const;

    // A text for the sender: how many copies were made, then each copy that was not.
    static QString summary(const QList<TransferResult> &results);

private:
    QString m_dataDir;
    Pause m_pause;
};
