/*
 * Checks that a file sent by TransferFiles is noticed by the ReceivedFilesWatch of the receiver.
 * Each test starts with new user folders and one letter to send. A watch must take its first look
 * before the transfer, because that look sets what counts as already there; later looks return
 * just the names that are new since then.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ReceivedFilesWatch.h"
#include "TransferFiles.h"

// What the receivers' workspace bars see of transfers: the watch of each received-files folder
// against the files the transfer puts there.
class tst_transferalerts final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test. Assigning the new folder deletes the previous one with its copies, so
    // no test sees files sent by another.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir data(m_dir->path());
        for (const char *name : {"MASTER", "ALI", "OMAR", "HUDA"})
            QVERIFY(data.mkpath(QStringLiteral("USERS/") + QLatin1String(name)));
        m_file = data.filePath(QStringLiteral("letter.txt"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("text") == 4);
    }

    void eachOfThreeReceiversIsAlertedOnce()
    {
        const QStringList users{"ALI", "OMAR", "HUDA"};
        // Held by pointer, so the watches stay in place while the vector grows.
        std::vector<std::unique_ptr<ReceivedFilesWatch>> watches;
        for (const QString &user : users) {
            watches.push_back(std::make_unique<ReceivedFilesWatch>(
                ReceivedFilesWatch::folderOf(m_dir->path(), user)));
            // Taken before the transfer; a later first look would count the letter as an old file
            // and the alert would be missed.
            QCOMPARE(watches.back()->firstLook(), 0);
        }
        TransferFiles transfer(m_dir->path());
        transfer.setPause({});
        transfer.transfer({m_file}, users);
        for (const auto &watch : watches)
            QCOMPARE(watch->look(), QStringList{QStringLiteral("letter.txt")});

        // The same file again: the first copies stay and nobody is alerted a second time.
        transfer.transfer({m_file}, users);
        for (const auto &watch : watches)
            QVERIFY(watch->look().isEmpty());
    }

    void sendingToOneselfAlertsOnesOwnBar()
    {
        ReceivedFilesWatch own(ReceivedFilesWatch::folderOf(m_dir->path(), QStringLiteral("MASTER")));
        // Watches a user who is sent nothing, to show that the alert stays with the receiver.
        ReceivedFilesWatch other(ReceivedFilesWatch::folderOf(m_dir->path(), QStringLiteral("ALI")));
        own.firstLook();
        other.firstLook();
        TransferFiles transfer(m_dir->path());
        transfer.setPause({});
        QVERIFY(transfer.copy(m_file, QStringLiteral("MASTER")).copied());
        QCOMPARE(own.look(), QStringList{QStringLiteral("letter.txt")});
        QVERIFY(other.look().isEmpty());
    }

    // The folder the transfer writes to is the folder the receiver's bar watches.
    void transferAndWatchAgreeOnTheFolder()
    {
        const TransferFiles transfer(m_dir->path());
        // The name ".." is refused by folderOf with an empty path, so the transfer side must give
        // an empty path too. Cleaning the path keeps differences in notation from failing the
        // comparison.
        for (const QString &user : {QStringLiteral("ALI"), QStringLiteral("علي"), QStringLiteral("..")})
            QCOMPARE(QDir::cleanPath(ReceivedFilesWatch::folderOf(m_dir->path(), user)),
                     transfer.userFolder(user));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
};

QTEST_GUILESS_MAIN(tst_transferalerts)
#include "tst_transferalerts.moc"
