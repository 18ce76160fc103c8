#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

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

    // A copy is only ever seen whole: the receiver's folder never holds the file under its
    // own name while it is being written (the folder's events name it only when it is moved
    // or linked into place, never when it is written to), what is written is hidden from the
    // bar's watch, and the copy has the permissions of a new file there, not the sender's.
    void receiverNeverSeesAPartialCopy()
    {
        const QString big = QDir(m_dir->path()).filePath(QStringLiteral("scan 600.pdf"));
        {
            QFile file(big);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray block(1 << 20, 'p');
            for (int i = 0; i < 8; ++i)
                QCOMPARE(file.write(block), block.size());
        }
        QVERIFY(::chmod(QFile::encodeName(big).constData(), 0700) == 0); // the sender's own bits
        const QString folder = ReceivedFilesWatch::folderOf(m_dir->path(), QStringLiteral("ALI"));
        ReceivedFilesWatch watch(folder);
        watch.firstLook();

        const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        QVERIFY(events >= 0);
        const auto closeEvents = qScopeGuard([events] { ::close(events); });
        QVERIFY(::inotify_add_watch(events, QFile::encodeName(folder).constData(),
                                    IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) >= 0);
        TransferFiles transfer(m_dir->path());
        transfer.setPause({});
        const TransferResult result = transfer.copy(big, QStringLiteral("ALI"));
        QVERIFY2(result.copied(), qPrintable(result.message));

        QList<QPair<QString, quint32>> seen;
        alignas(struct inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = ::read(events, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<const struct inotify_event *>(at);
                seen.append({QFile::decodeName(event->len ? event->name : ""), event->mask});
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        QVERIFY(!seen.isEmpty());
        bool arrived = false;
        for (const auto &[name, mask] : std::as_const(seen)) {
            if (name == QLatin1String("scan 600.pdf")) {
                QVERIFY2(!(mask & (IN_MODIFY | IN_CLOSE_WRITE)), "written to under its own name");
                arrived = arrived || (mask & (IN_MOVED_TO | IN_CREATE));
            } else {
                QVERIFY2(name.startsWith(QLatin1Char('.')), qPrintable(name)); // hidden while written
            }
        }
        QVERIFY(arrived);
        QCOMPARE(watch.look(), QStringList{QStringLiteral("scan 600.pdf")});
        const QString copy = QDir(folder).filePath(QStringLiteral("scan 600.pdf"));
        QCOMPARE(QFileInfo(copy).size(), qint64(8) << 20);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(copy).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0666 & ~mask);
        // Nothing is left behind, hidden or not.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("scan 600.pdf")});
        // And a copy still under its hidden name is never announced.
        QFile part(QDir(folder).filePath(QStringLiteral(".marqelo-transfer-00000000000000ab.part")));
        QVERIFY(part.open(QIODevice::WriteOnly));
        QVERIFY(watch.look().isEmpty());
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
