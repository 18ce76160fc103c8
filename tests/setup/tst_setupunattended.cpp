#include "AgencyRecord.h"
#include "CUserSet.h"
#include "Database.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "PathsRecord.h"
#include "SetupCommandLine.h"
#include "SetupInstaller.h"
#include "UserLookup.h"
#include "EngineChoice.h"
#include "ServerCluster.h"

#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Runs the built marqelo-setup --unattended on the built medium, as an office
// administrator's script would, and checks the installation it leaves behind.
class TestSetupUnattended final : public QObject
{
    Q_OBJECT

private:
    struct Run
    {
        // Stays -1 when the process did not start, timed out or crashed, so such a run matches
        // neither success (0) nor a usage error (2). Both texts are then empty.
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run runSetup(const QStringList &arguments)
    {
        QProcess process;
        process.setProgram(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-setup"));
        process.setArguments(arguments);
        process.start();
        Run run;
        // The wait is false after 120000 ms, which is two minutes, and also when the program could
        // not be started. A crash counts as finished, so the exit status is checked separately.
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.exitCode = process.exitCode();
        // QProcess has buffered both channels by now. They are decoded as UTF-8 because messages
        // can be Arabic, as missingTarget expects.
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static QStringList installArguments(const QString &target, const QString &date,
                                        const QString &passwordFile)
    {
        // The command line carries only the name of the password file, never the password. The
        // date is passed as text, so a test can choose its form.
        return {QStringLiteral("--unattended"),
                QStringLiteral("--medium"), qEnvironmentVariable("MARQELO_MEDIUM_DIR"),
                QStringLiteral("--target"), target,
                QStringLiteral("--start-date"), date,
                QStringLiteral("--admin-password-file"), passwordFile};
    }

    static QString writePasswordFile(const QTemporaryDir &dir, const QByteArray &content)
    {
        // The file sits in the sandbox, beside the target, so snapshot(target) does not pick it
        // up. A second call replaces the first content, since WriteOnly truncates.
        const QString path = dir.filePath(QStringLiteral("password.txt"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every file under root by relative path, with its bytes.
    static QMap<QString, QByteArray> snapshot(const QString &root)
    {
        // The map is sorted by path, so two snapshots can be compared key by key whatever order
        // the folders were listed in.
        QMap<QString, QByteArray> files;
        // Hidden files are included, so one left behind by an installation would be noticed too.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(root).relativeFilePath(path), readFile(path));
        }
        return files;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/marqelo-setup"))
                     .isExecutable(),
                 "MARQELO_BIN_DIR does not hold marqelo-setup");
        QVERIFY2(QDir(qEnvironmentVariable("MARQELO_MEDIUM_DIR")).exists(QStringLiteral("Disk3/3")),
                 "MARQELO_MEDIUM_DIR does not hold a built medium");
    }

    void freshInstall()
    {
        QTemporaryDir sandbox;
        const QString target = sandbox.filePath(QStringLiteral("Archive"));
        // The target has to exist already; missingTarget shows the refusal otherwise.
        QVERIFY(QDir().mkpath(target));
        const QString secret = QStringLiteral("Kalimat-Sirr-42");
        // Only the first line is the password. The second is there to prove it is left out, which
        // the last verify call below checks.
        const QString passwordFile = writePasswordFile(sandbox, secret.toUtf8() + "\nignored\n");

        const Run run = runSetup(installArguments(target, QStringLiteral("5/3/2007"), passwordFile));
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The password must not be echoed on either channel, even on success.
        QVERIFY(!run.out.contains(secret) && !run.err.contains(secret));

        for (const QString &folder : SetupInstaller::folders())
            QVERIFY2(QFileInfo(target + QLatin1Char('/') + folder).isDir(), qPrintable(folder));

        const QString dataDir = InstallLayout::defaultDataDir(target);
        // SQLite writes this header with the first page, so a database file that was opened but
        // never filled, being empty, would fail here.
        for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
            QVERIFY(readFile(Database::filePath(dataDir, file)).startsWith("SQLite format 3"));

        // Data files, both the copies beside the databases and those of the program folder.
        for (const QString &folder : {dataDir, target}) {
            const QList<AgencyRecord> agencies =
                AgencyRecord::readAll(folder + QStringLiteral("/Agencies.dat"));
            QCOMPARE(agencies.size(), 10);
            QCOMPARE(agencies.first().number, 1);
            QCOMPARE(agencies.last().number, 10);
            QCOMPARE(agencies.last().kind, qint32(AgencyRecord::None));
            // The number 1 as four little-endian bytes. The explicit length keeps the zero bytes,
            // at which a plain string would end.
            QCOMPARE(readFile(folder + QStringLiteral("/CDSer.da")), QByteArray("\x01\0\0\0", 4));
            // Little-endian again: the bytes read as 0x28A00000, that is 40 * 16777216 + 160 *
            // 65536.
            QCOMPARE(readFile(folder + QStringLiteral("/CDSize.da~")),
                     QByteArray("\x00\x00\xA0\x28", 4)); // 681574400
            QCOMPARE(readFile(folder + QStringLiteral("/LK.txt")), QByteArray("A"));
            QCOMPARE(readFile(folder + QStringLiteral("/num.txt")), QByteArray(4, '\0'));
            const QByteArray company = readFile(folder + QStringLiteral("/SCons2.dat"));
            QCOMPARE(company.size(), 560);
            // The eighth byte is the terminating zero, so a longer name that merely begins with
            // the same letters does not pass.
            QVERIFY(company.startsWith(QByteArray("Marqelo\0", 8)));
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/SCons.dat")));
        }
        QCOMPARE(readFile(InstallLayout::rememberedLoginFile(target)), QByteArray(50, '\0'));
        QVERIFY(readFile(target + QStringLiteral("/Read me.mht"))
                    .contains("Content-Type: text/html; charset=\"utf-8\""));
        // TIFF allows both byte orders: II with 42 as "*\0", or MM with 42 as "\0*". Either is
        // accepted.
        QVERIFY(readFile(target + QStringLiteral("/temp.tif")).startsWith(QByteArray("II*\0", 4))
                || readFile(target + QStringLiteral("/temp.tif")).startsWith(QByteArray("MM\0*", 4)));
        // The signature alone would also fit a truncated picture, so the file is decoded as well.
        QVERIFY(!QImage(target + QStringLiteral("/temp.tif")).isNull());
        // U+0627 is the Arabic letter alef. It appears only if the file holds Arabic text that is
        // valid as UTF-8.
        QVERIFY(QString::fromUtf8(readFile(dataDir + QStringLiteral("/1.txt"))).contains(QChar(0x0627)));

        // The mixed upper and lower case matters where the file system tells them apart.
        const QStringList icons = {"ANY", "chm", "DAT", "DLB", "exe", "htm", "mdb", "pdf", "Text",
                                   "word", "xls", "ZIP", "FOLDER", "rar", "mht", "pps", "ppt"};
        for (const QString &icon : icons) {
            const QString file = InstallLayout::iconsDir(target) + QLatin1Char('/') + icon
                + QStringLiteral(".JPG");
            // The JPEG signature is checked on its own because QImage can recognise other formats
            // by content, whatever the file is called.
            QVERIFY2(readFile(file).startsWith("\xFF\xD8\xFF"), qPrintable(file));
            QCOMPARE(QImage(file).size(), QSize(150, 135));
        }

        const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(target));
        QCOMPARE(paths.bytes().size(), PathsRecord::Size);
        QCOMPARE(paths.field(PathsRecord::DataDir), target + QStringLiteral("/DataBase"));
        QCOMPARE(paths.field(PathsRecord::ServerDir), target + QStringLiteral("/FileServer"));
        QCOMPARE(paths.field(PathsRecord::StartDate), QStringLiteral("5/3/2007"));
        // field() returned the date without its padding; the raw bytes show the stars and zero
        // byte that mark its end.
        QCOMPARE(paths.bytes().mid(PathsRecord::StartDate, 12), QByteArray("5/3/2007***\0", 12));
        QCOMPARE(paths.field(PathsRecord::ScanDir), QString());
        // An empty field is not blank: the stars stand at its very start, followed by the zero
        // byte.
        QCOMPARE(paths.bytes().mid(PathsRecord::ScanDir, 4), QByteArray("***\0", 4));

        {
            // The inner block destroys users, and with it its use of the connection, before the
            // connections of this thread are closed below.
            CUserSet users(dataDir);
            QVERIFY(UserLookup::find(users, QStringLiteral("MASTER")));
            // find() leaves the record set on the row it found, so m_password below belongs to
            // MASTER.
            QVERIFY(!users.isEOF());
            // Checked before verify(), so that a password stored as plain text fails with a clear
            // cause.
            QVERIFY(PasswordHash::isHashed(users.m_password));
            QVERIFY(PasswordHash::verify(users.m_password, secret));
            QVERIFY(!PasswordHash::verify(users.m_password, QStringLiteral("ignored")));
        }
        Database::closeThreadConnections();
    }

    // A second installation writes only the start date anew (the folders are the same);
    // every other byte of every file, databases included, stays.
    void secondInstallChangesOnlyThePathsFields()
    {
        QTemporaryDir sandbox;
        const QString target = sandbox.filePath(QStringLiteral("Archive"));
        QVERIFY(QDir().mkpath(target));
        const Run first = runSetup(installArguments(target, QStringLiteral("5/3/2007"),
                                                    writePasswordFile(sandbox, "first\n")));
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));

        const QString pathsName = QStringLiteral("COM/pathes.txt");
        QMap<QString, QByteArray> before = snapshot(target);
        // take() also removes the entry, so the paths file is compared by field further down and
        // the rest byte for byte.
        const QByteArray pathsBefore = before.take(pathsName);

        // Date and password both differ from the first run. As the databases must stay identical,
        // the second password must not replace the first.
        const Run second = runSetup(installArguments(target, QStringLiteral("31/12/2023"),
                                                     writePasswordFile(sandbox, "second\n")));
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));

        QMap<QString, QByteArray> after = snapshot(target);
        const QByteArray pathsAfter = after.take(pathsName);
        // Equal key lists mean that no file was added or lost; the loop then compares contents and
        // names the file that differs.
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));

        const int date = PathsRecord::StartDate;
        const int dateSize = PathsRecord::fieldSize(PathsRecord::StartDate);
        QCOMPARE(pathsAfter.size(), PathsRecord::Size);
        // The record is cut around the date: the bytes before it and those after its full field
        // size must be unchanged.
        QCOMPARE(pathsAfter.left(date), pathsBefore.left(date));
        QCOMPARE(pathsAfter.mid(date + dateSize), pathsBefore.mid(date + dateSize));
        // The new date has 10 characters where the old one had 8, so the value must be written
        // with its end mark moved along.
        QCOMPARE(PathsRecord::fromBytes(pathsAfter).field(PathsRecord::StartDate),
                 QStringLiteral("31/12/2023"));
    }

    // A new installation on a database server: engine.ini names it, the schemas are made there
    // by the program's migrations with MASTER's password, and no SQLite file is installed. A
    // second run keeps what the server holds; a folder that already has an SQLite archive is
    // refused (that is a move, not an installation).
    void serverInstall()
    {
        if (!ServerCluster::requested())
            QSKIP("an installation on a server: the PostgreSQL run");
        if (const QString problem = ServerCluster::startIfRequested(); !problem.isEmpty())
            QSKIP(qPrintable(problem));
        const QString database = ServerCluster::newDatabaseName();
        QString error;
        QVERIFY2(ServerCluster::cluster().admin({QStringLiteral("CREATE DATABASE \"%1\"").arg(database)}, &error),
                 qPrintable(error));
        const QString url = QStringLiteral("postgresql://%1@/%2?host=%3")
                                .arg(ServerCluster::Cluster::user(), database, ServerCluster::cluster().socketDir());
        QTemporaryDir sandbox;
        const QString target = sandbox.filePath(QStringLiteral("Archive"));
        QVERIFY(QDir().mkpath(target));
        const QString secret = QStringLiteral("Kalimat-Sirr-42");
        QStringList arguments = installArguments(target, QStringLiteral("5/3/2007"),
                                                 writePasswordFile(sandbox, secret.toUtf8() + "\n"));
        arguments << QStringLiteral("--database-server") << url;
        const Run run = runSetup(arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));

        const QString dataDir = InstallLayout::defaultDataDir(target);
        const std::optional<EngineChoice> choice = EngineChoice::read(dataDir, &error);
        QVERIFY2(choice && choice->isServer(), qPrintable(error));
        QCOMPARE(choice->database(), database);
        QCOMPARE(choice->host(), ServerCluster::cluster().socketDir());
        for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
            QVERIFY2(!QFileInfo::exists(Database::filePath(dataDir, file)), qPrintable(Database::fileName(file)));
        {
            CUserSet users(dataDir);
            QVERIFY2(UserLookup::find(users, QStringLiteral("MASTER")), qPrintable(users.lastError()));
            QVERIFY(!users.isEOF());
            QVERIFY(PasswordHash::isHashed(users.m_password));
            QVERIFY(PasswordHash::verify(users.m_password, secret));
        }
        Database::closeThreadConnections();

        // Again without a password: MASTER has one on the server now.
        arguments = {QStringLiteral("--unattended"), QStringLiteral("--medium"), qEnvironmentVariable("MARQELO_MEDIUM_DIR"),
                     QStringLiteral("--target"), target, QStringLiteral("--start-date"), QStringLiteral("5/3/2007"),
                     QStringLiteral("--database-server"), url};
        const Run second = runSetup(arguments);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));

        // An SQLite installation is not turned into an empty server one.
        QTemporaryDir sqliteSandbox;
        const QString sqliteTarget = sqliteSandbox.filePath(QStringLiteral("Archive"));
        QVERIFY(QDir().mkpath(sqliteTarget));
        const Run sqlite = runSetup(installArguments(sqliteTarget, QStringLiteral("5/3/2007"),
                                                     writePasswordFile(sqliteSandbox, "pw\n")));
        QVERIFY2(sqlite.exitCode == 0, qPrintable(sqlite.err));
        const Run refused = runSetup(installArguments(sqliteTarget, QStringLiteral("5/3/2007"),
                                                      writePasswordFile(sqliteSandbox, "pw\n"))
                                     << QStringLiteral("--database-server") << url);
        QVERIFY(refused.exitCode != 0);
        QVERIFY2(refused.err.contains(QStringLiteral("move-to-postgres")), qPrintable(refused.err));
        QVERIFY(!QFileInfo::exists(EngineChoice::filePath(InstallLayout::defaultDataDir(sqliteTarget))));
    }

    void missingTarget()
    {
        QTemporaryDir sandbox;
        const QString target = sandbox.filePath(QStringLiteral("nowhere"));
        const Run run = runSetup(installArguments(target, QStringLiteral("1/1/2024"),
                                                  writePasswordFile(sandbox, "pw\n")));
        QVERIFY(run.exitCode != 0);
        // The text is checked besides the exit code, because a run that never finished would also
        // give a code other than 0.
        QVERIFY2(run.err.contains(QStringLiteral("المجلد غير موجود")), qPrintable(run.err));
        // A missing target is reported, not created.
        QVERIFY(!QFileInfo::exists(target));
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing but the mode") << QStringList{QStringLiteral("--unattended")};
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("--unattended"), QStringLiteral("--target"),
                           QStringLiteral("/tmp"), QStringLiteral("--start-date"),
                           QStringLiteral("1/1/2024"), QStringLiteral("--colour")};
        QTest::newRow("bad date")
            << QStringList{QStringLiteral("--unattended"), QStringLiteral("--target"),
                           QStringLiteral("/tmp"), QStringLiteral("--start-date"),
                           QStringLiteral("2024-01-01")};
        QTest::newRow("password in the server's address")
            << QStringList{QStringLiteral("--unattended"), QStringLiteral("--target"),
                           QStringLiteral("/tmp"), QStringLiteral("--start-date"),
                           QStringLiteral("1/1/2024"), QStringLiteral("--database-server"),
                           QStringLiteral("postgresql://archive:secret@db.office.lan/marqelo")};
        QTest::newRow("server address without a database")
            << QStringList{QStringLiteral("--unattended"), QStringLiteral("--target"),
                           QStringLiteral("/tmp"), QStringLiteral("--start-date"),
                           QStringLiteral("1/1/2024"), QStringLiteral("--database-server"),
                           QStringLiteral("postgresql://archive@db.office.lan")};
        QTest::newRow("stray argument")
            << QStringList{QStringLiteral("--unattended"), QStringLiteral("--target"),
                           QStringLiteral("/tmp"), QStringLiteral("--start-date"),
                           QStringLiteral("1/1/2024"), QStringLiteral("extra")};
    }

    // Without --medium: the disks beside the setup program, or else the medium the package
    // installed.
    void defaultMedium_data()
    {
        QTest::addColumn<bool>("disksBeside");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("expected");
        QTest::newRow("disks beside the program") << true << "/usr/share/marqelo/medium" << "program";
        QTest::newRow("installed program") << false << "/usr/share/marqelo/medium" << "/usr/share/marqelo/medium";
        QTest::newRow("not installed") << false << "" << "program";
    }

    void defaultMedium()
    {
        QFETCH(bool, disksBeside);
        QFETCH(QString, package);
        QFETCH(QString, expected);
        QTemporaryDir sandbox;
        const QString program = sandbox.filePath(QStringLiteral("program"));
        QVERIFY(QDir().mkpath(disksBeside ? program + QStringLiteral("/Disk1") : program));
        QCOMPARE(SetupCommandLine::defaultMedium(program, package),
                 expected == QLatin1String("program") ? program : expected);
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        const Run run = runSetup(arguments);
        // Code 2 is expected for wrong usage, and the usage text must go to the error channel, not
        // to standard output.
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(QStringLiteral("Usage:")), qPrintable(run.err));
    }
};

// The tests run without a window system: QCoreApplication is enough for QProcess, and QImage needs
// no display.
QTEST_GUILESS_MAIN(TestSetupUnattended)
#include "tst_setupunattended.moc"
