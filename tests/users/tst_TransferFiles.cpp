/*
 * Runs TransferFiles against a real folder tree and checks both the outcome it reports and what
 * lies on disk afterwards. Before each test init() builds a new installation with user folders and
 * one file to send, so a test is free to remove, overwrite or replace them. The tests get their
 * TransferFiles from transfer(), which records the pauses between copies, and look for the
 * delivered file at the path received() gives. Refusals are table-driven: bad names, and sources
 * or user folders that lead elsewhere, must yield a reason and leave the folders as they were.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "TransferFiles.h"
#include "UserFixture.h"

using Outcome = TransferResult::Outcome;

// Copies between received-files folders of a sandboxed installation. USERS holds MASTER, ALI,
// OMAR and HUDA; each has a prepared folder except HUDA. The file sent lies in a folder of
// the sender's own.
class tst_TransferFiles final : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test and again before each data row, so a row that swaps ALI's
    // folder for a link or adds a pipe to outbox cannot disturb the next one.
    void init()
    {
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        // MASTER is not added here although the listing test expects it first; it has to come with
        // the fixture.
        for (const char *name : {"ALI", "OMAR", "HUDA"})
            QVERIFY(m_fixture->addUser({QString::fromLatin1(name), PasswordHash::hash("pw")}));
        QDir data(m_fixture->dataDir());
        for (const char *name : {"MASTER", "ALI", "OMAR"})
            QVERIFY(data.mkpath(QStringLiteral("USERS/") + QLatin1String(name)));
        // The folder lies beside USERS, so the refused name "../outbox" would reach a folder that
        // really exists.
        QVERIFY(data.mkpath(QStringLiteral("outbox")));
        // The name has Arabic letters and a space; received() spells the same name, so both must
        // change together.
        m_file = data.filePath(QStringLiteral("outbox/تقرير 1.pdf"));
        QVERIFY(write(m_file, "first"));
        // One test object serves all tests, so pauses recorded by an earlier one would otherwise
        // still be counted.
        m_pauses.clear();
    }

    void listsEveryUserInTableOrder()
    {
        QStringList names;
        QString error;
        QVERIFY2(transfer().loadUserNames(&names, &error), qPrintable(error));
        // HUDA stands last, after OMAR, so a list sorted by name would fail here.
        QCOMPARE(names, (QStringList{"MASTER", "ALI", "OMAR", "HUDA"}));
    }

    void threeUsersGetThreeCopiesFiftyMillisecondsApart()
    {
        // init() leaves HUDA without a folder; all three copies can succeed only once it is made.
        QVERIFY(QDir(m_fixture->dataDir()).mkpath(QStringLiteral("USERS/HUDA")));
        const QList<TransferResult> results =
            transfer().transfer({m_file}, {QStringLiteral("ALI"), QStringLiteral("OMAR"), QStringLiteral("HUDA")});
        QCOMPARE(results.size(), 3);
        for (const TransferResult &result : results) {
            QVERIFY2(result.copied(), qPrintable(result.message));
            QCOMPARE(read(received(result.user)), QByteArray("first"));
        }
        // Three entries for three users: a pause belongs to each copy, not just to the gaps
        // between them. The recorder does not sleep, so the test checks the requested lengths and
        // not elapsed time.
        QCOMPARE(m_pauses, (QList<int>{50, 50, 50}));
        QVERIFY(QFile::exists(m_file)); // the sender keeps his file
    }

    void secondTransferKeepsTheFirstCopy()
    {
        QVERIFY(transfer().copy(m_file, QStringLiteral("ALI")).copied());
        // The source now differs from the delivered copy, so an overwrite would show as "second"
        // when ALI's file is read below.
        QVERIFY(write(m_file, "second"));
        const TransferResult again = transfer().copy(m_file, QStringLiteral("ALI"));
        QCOMPARE(again.outcome, Outcome::AlreadyThere);
        QVERIFY(again.message.contains(QStringLiteral("ALI")));
        QCOMPARE(read(received(QStringLiteral("ALI"))), QByteArray("first"));
        // A count of one also rules out that the second transfer was stored beside the first under
        // another name.
        QCOMPARE(QDir(m_fixture->dataDir() + QStringLiteral("/USERS/ALI")).entryList(QDir::Files).size(), 1);
    }

    void missingFolderIsReportedAndNotCreated()
    {
        // HUDA comes before ALI so that the failure happens first; a run that stopped there would
        // not deliver ALI's copy.
        const QList<TransferResult> results =
            transfer().transfer({m_file}, {QStringLiteral("HUDA"), QStringLiteral("ALI")});
        QCOMPARE(results.at(0).outcome, Outcome::NoFolder);
        QVERIFY(results.at(0).message.contains(QStringLiteral("HUDA")));
        // The folder is named, left to right, for whoever has to make it.
        const QString folder = QDir::cleanPath(QFileInfo(m_fixture->dataDir()).canonicalFilePath()
                                               + QStringLiteral("/USERS/HUDA"));
        // U+2066 and U+2069 are Unicode's left-to-right isolate and its closing mark, which keep
        // the parts of a path in order inside right-to-left text. The expected path is resolved
        // from the data folder and USERS/HUDA is appended afterwards, because canonicalFilePath()
        // returns an empty string for a folder that does not exist.
        QVERIFY2(results.at(0).message.contains(QChar(0x2066) + folder + QChar(0x2069)),
                 qPrintable(results.at(0).message));
        QVERIFY(!QFileInfo::exists(m_fixture->dataDir() + QStringLiteral("/USERS/HUDA")));
        QVERIFY(results.at(1).copied()); // the other users still receive the file
        QVERIFY(TransferFiles::summary(results).contains(results.at(0).message));
    }

    void fileAlreadyInTheFolderIsLeftAlone()
    {
        // Sending a received file back to oneself: the source is the destination.
        const QString own = received(QStringLiteral("MASTER"));
        QVERIFY(write(own, "mine"));
        // The extra "/./" makes this path differ as text from the destination, so comparing
        // strings would not reveal that both are one file. SameFile is expected rather than
        // AlreadyThere, though a file of that name is indeed there.
        const TransferResult result =
            transfer().copy(m_fixture->dataDir() + QStringLiteral("/USERS/./MASTER/تقرير 1.pdf"),
                            QStringLiteral("MASTER"));
        QCOMPARE(result.outcome, Outcome::SameFile);
        QCOMPARE(read(own), QByteArray("mine"));
    }

    void toOneselfCopiesIntoOnesOwnFolder()
    {
        QVERIFY(transfer().copy(m_file, QStringLiteral("MASTER")).copied());
        QCOMPARE(read(received(QStringLiteral("MASTER"))), QByteArray("first"));
    }

    void missingSourceIsReported()
    {
        QVERIFY(QFile::remove(m_file));
        const TransferResult result = transfer().copy(m_file, QStringLiteral("ALI"));
        QCOMPARE(result.outcome, Outcome::SourceMissing);
        QVERIFY(QDir(m_fixture->dataDir() + QStringLiteral("/USERS/ALI")).isEmpty());
    }

    // Only a regular file is sent, and only into a folder of USERS: a pipe (which held the
    // sender), a device, a link or a folder is refused with a reason, and a user folder that
    // is a link out of USERS receives nothing.
    void whatLeadsElsewhereIsNotSent_data()
    {
        QTest::addColumn<QString>("trap");
        // An int column needs no metatype for Outcome; the test casts the result in the same way
        // before comparing.
        QTest::addColumn<int>("outcome");
        QTest::newRow("named pipe") << "pipe" << int(Outcome::SourceRefused);
        QTest::newRow("device") << "device" << int(Outcome::SourceRefused);
        QTest::newRow("link to a file") << "link" << int(Outcome::SourceRefused);
        QTest::newRow("folder") << "folder" << int(Outcome::SourceRefused);
        QTest::newRow("user folder is a link out") << "linked user folder" << int(Outcome::RefusedName);
    }

    void whatLeadsElsewhereIsNotSent()
    {
        QFETCH(QString, trap);
        QFETCH(int, outcome);
        QDir data(m_fixture->dataDir());
        QString source = m_file;
        const QString elsewhere = data.filePath(QStringLiteral("elsewhere"));
        QVERIFY(data.mkpath(QStringLiteral("elsewhere")));
        if (trap == QLatin1String("pipe")) {
            source = data.filePath(QStringLiteral("outbox/pipe.pdf"));
            // Nobody opens the pipe for writing, so a plain blocking open for reading would wait
            // without end. The refusal has to come before such an open.
            QCOMPARE(::mkfifo(QFile::encodeName(source).constData(), 0600), 0);
        } else if (trap == QLatin1String("device")) {
            // Reading this device never reaches an end, so a copy loop running until end of file
            // would not finish.
            source = QStringLiteral("/dev/zero");
        } else if (trap == QLatin1String("link")) {
            source = data.filePath(QStringLiteral("outbox/link.pdf"));
            QVERIFY(QFile::link(m_file, source));
        } else if (trap == QLatin1String("folder")) {
            source = data.filePath(QStringLiteral("outbox"));
        } else {
            // The real folder must go first, since QFile::link() does not replace an existing
            // entry. The link's target exists, so a copy that followed it would succeed and leave
            // a file in elsewhere.
            QVERIFY(QDir(data.filePath(QStringLiteral("USERS/ALI"))).removeRecursively());
            QVERIFY(QFile::link(elsewhere, data.filePath(QStringLiteral("USERS/ALI"))));
        }
        const TransferResult result = transfer().copy(source, QStringLiteral("ALI"));
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY(!result.message.isEmpty());
        // Just the linked folder makes userFolder() come back empty; in the other rows ALI's
        // folder is in order and the source is at fault.
        QVERIFY(transfer().userFolder(QStringLiteral("ALI")).isEmpty() == (trap == QLatin1String("linked user folder")));
        // Hidden and System widen the check to dot files and, on Unix, to pipes, devices and
        // broken links, so a trap that was itself recreated at the destination would be noticed.
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
        const QDir ali(data.filePath(QStringLiteral("USERS/ALI")));
        QVERIFY(ali.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    }

    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("parent path") << QStringLiteral("../outbox");
        QTest::newRow("nested") << QStringLiteral("ALI/sub");
        QTest::newRow("absolute") << QStringLiteral("/tmp");
        QTest::newRow("backslash") << QStringLiteral("..\\outbox");
        // QString keeps the NUL as a character, while a C file function stops at it and would see
        // "ALI", a folder that exists.
        QTest::newRow("nul") << QStringLiteral("ALI") + QChar(0);
        QTest::newRow("newline") << QStringLiteral("ALI\n");
    }

    // The three entry points must agree: nameProblem() gives a reason, userFolder() gives no path,
    // and copy() refuses before anything is written.
    void unsafeNamesAreRefused()
    {
        QFETCH(QString, name);
        QVERIFY(!TransferFiles::nameProblem(name).isEmpty());
        QVERIFY(transfer().userFolder(name).isEmpty());
        const TransferResult result = transfer().copy(m_file, name);
        QCOMPARE(result.outcome, Outcome::RefusedName);
        QVERIFY(!result.message.isEmpty());
        // Nothing landed beside the source or anywhere under the database folder's other folders.
        QCOMPARE(QDir(m_fixture->dataDir() + QStringLiteral("/outbox")).entryList(QDir::Files).size(), 1);
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/تقرير 1.pdf")));
    }

    void plainNamesAreAccepted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("latin") << QStringLiteral("ALI");
        QTest::newRow("arabic") << QStringLiteral("علي");
        // Two dots within a name do not climb; ".." is refused as a whole name, not wherever it
        // occurs.
        QTest::newRow("dots inside") << QStringLiteral("A..B");
        QTest::newRow("space inside") << QStringLiteral("ALI OMAR");
    }

    void plainNamesAreAccepted()
    {
        QFETCH(QString, name);
        QCOMPARE(TransferFiles::nameProblem(name), QString());
        // Of these names only ALI has a folder, so a path comes back for a folder still to be
        // made. An empty result therefore does not mean that the folder is missing.
        QCOMPARE(transfer().userFolder(name),
                 QDir::cleanPath(m_fixture->dataDir() + QStringLiteral("/USERS/") + name));
    }

private:
    TransferFiles transfer()
    {
        TransferFiles files(m_fixture->dataDir());
        // The callback holds this, so the returned object must not outlive the test object.
        files.setPause([this](int milliseconds) { m_pauses.append(milliseconds); });
        return files;
    }

    QString received(const QString &user) const
    {
        return m_fixture->dataDir() + QStringLiteral("/USERS/") + user + QStringLiteral("/تقرير 1.pdf");
    }

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // Truncate removes the old content, so a shorter text leaves no tail of a longer one; a
        // partial write counts as failure.
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    static QByteArray read(const QString &path)
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, which then fails the comparison with the
        // expected bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<UserFixture> m_fixture;
    QString m_file;
    QList<int> m_pauses;
};

QTEST_GUILESS_MAIN(tst_TransferFiles)
#include "tst_TransferFiles.moc"
