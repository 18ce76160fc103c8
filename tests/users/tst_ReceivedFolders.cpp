#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "ReceivedFolders.h"
#include "TransferFiles.h"
#include "UserFixture.h"

// The received-files folders under the database folder of a sandboxed installation whose
// USERS table holds MASTER, ALI and OMAR, and which has no USERS folder yet (as a new
// installation of an earlier release).
class tst_ReceivedFolders final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        for (const char *name : {"ALI", "OMAR"})
            QVERIFY(m_fixture->addUser({QString::fromLatin1(name), PasswordHash::hash("pw")}));
    }

    // The folder a transfer copies into, made with USERS when missing; a transfer then
    // reaches it. Made a second time it is left as it is, with what it holds.
    void ensureMakesTheFolderTransfersUse()
    {
        const ReceivedFolders folders(m_fixture->dataDir());
        const ReceivedFolders::Outcome made = folders.ensure(QStringLiteral("ALI"));
        QVERIFY2(made.ok && made.created, qPrintable(made.message));
        const QString folder = users() + QStringLiteral("/ALI");
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(folders.folderOf(QStringLiteral("ALI")), folder);
        QVERIFY(made.message.contains(QStringLiteral("USERS")));

        QFile file(m_fixture->dataDir() + QStringLiteral("/letter.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        QVERIFY(TransferFiles(m_fixture->dataDir()).copy(file.fileName(), QStringLiteral("ALI")).copied());

        const ReceivedFolders::Outcome again = folders.ensure(QStringLiteral("ALI"));
        QVERIFY(again.ok);
        QVERIFY(!again.created);
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("letter.txt")});
    }

    // Names that cannot name a folder of USERS, and a place taken by a link out of USERS,
    // get no folder and say why; nothing is made outside USERS.
    void refusedPlacesGetNoFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::newRow("climbs out") << ".." << false;
        QTest::newRow("separator") << "A/B" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("link out of USERS") << "OMAR" << true;
    }
    void refusedPlacesGetNoFolder()
    {
        QFETCH(QString, name);
        QFETCH(bool, link);
        QTemporaryDir elsewhere;
        QVERIFY(QDir().mkpath(users()));
        if (link)
            QVERIFY(QFile::link(elsewhere.path(), users() + QLatin1Char('/') + name));
        const ReceivedFolders::Outcome outcome = ReceivedFolders(m_fixture->dataDir()).ensure(name);
        QVERIFY(!outcome.ok);
        QVERIFY(!outcome.created);
        QVERIFY(!outcome.message.isEmpty());
        QVERIFY(QDir(elsewhere.path()).isEmpty());
        QCOMPARE(QDir(m_fixture->dataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("USERS")});
    }

    // An installation whose users have no folders gets the missing ones at once; a folder
    // already there stays, and the status text names the users whose folder was made.
    void ensureAllMakesTheMissingFolders()
    {
        QVERIFY(QDir().mkpath(users() + QStringLiteral("/OMAR")));
        const ReceivedFolders::Summary summary = ReceivedFolders(m_fixture->dataDir()).ensureAll();
        QVERIFY2(summary.error.isEmpty() && summary.problems.isEmpty(), qPrintable(summary.error));
        QCOMPARE(summary.created, (QStringList{QStringLiteral("MASTER"), QStringLiteral("ALI")}));
        for (const char *name : {"MASTER", "ALI", "OMAR"})
            QVERIFY(QFileInfo(users() + QLatin1Char('/') + QLatin1String(name)).isDir());
        const QString text = ReceivedFolders::summaryText(summary);
        QVERIFY(text.contains(QStringLiteral("MASTER")) && text.contains(QStringLiteral("ALI")));
        QVERIFY(!text.contains(QStringLiteral("OMAR")));

        const ReceivedFolders::Summary second = ReceivedFolders(m_fixture->dataDir()).ensureAll();
        QVERIFY(second.created.isEmpty());
        QVERIFY(ReceivedFolders::summaryText(second).isEmpty());
    }

    // The folder gets what the umask leaves, as any new folder of the share.
    void folderTakesTheUmask()
    {
        const mode_t before = ::umask(002);
        const ReceivedFolders::Outcome outcome = ReceivedFolders(m_fixture->dataDir()).ensure(QStringLiteral("ALI"));
        ::umask(before);
        QVERIFY(outcome.ok);
        struct stat st = {};
        QVERIFY(::stat(QFile::encodeName(users() + QStringLiteral("/ALI")).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 0777), 0775);
    }

private:
    QString users() const { return QDir::cleanPath(m_fixture->dataDir() + QStringLiteral("/USERS")); }

    std::unique_ptr<UserFixture> m_fixture;
};

QTEST_GUILESS_MAIN(tst_ReceivedFolders)
#include "tst_ReceivedFolders.moc"
