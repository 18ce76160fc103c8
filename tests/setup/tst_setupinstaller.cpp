/*
 * Calls SetupInstaller::install without the wizard and checks both the Result it returns and the
 * tree it leaves in a temporary target. Tests that alter the medium first build one of symbolic
 * links, then swap single entries, named by disk folder and number; the others pass the real
 * medium. options() gives a request that is accepted as it stands, so each test changes just the
 * fields it is about.
 */
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "SetupInstaller.h"

#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// The installation steps driven directly, on a copy of the built medium that a test can
// change (a file removed, a file made non-executable) without touching the real one.
class TestSetupInstaller final : public QObject
{
    Q_OBJECT

private:
    // Mirrors the real medium as symbolic links; a test replaces or removes single files.
    static bool linkMedium(const QString &into)
    {
        // Each file keeps its relative path, so Disk2/5 becomes into/Disk2/5; mkpath comes first
        // because link() makes no folders. The closing check on Disk3/3 turns a walk that found no
        // files into a failure.
        const QDir real(qEnvironmentVariable("MARQELO_MEDIUM_DIR"));
        QDirIterator it(real.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString link = into + QLatin1Char('/') + real.relativeFilePath(file);
            if (!QDir().mkpath(QFileInfo(link).path()) || !QFile::link(file, link))
                return false;
        }
        return QDir(into).exists(QStringLiteral("Disk3/3"));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        // Removed first because path may be one of linkMedium's links: opening it for writing
        // would go through the link and change the real medium. For a new file there is nothing to
        // remove, so the result is not checked.
        QFile::remove(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static SetupInstaller::Options options(const QString &medium, const QString &target)
    {
        // The day and month differ, so copyRules can tell their order in the paths file.
        SetupInstaller::Options o;
        o.sourceRoot = medium;
        o.targetRoot = target;
        o.startDate = QDate(2007, 3, 5);
        o.adminPassword = QStringLiteral("s3cret");
        return o;
    }

private Q_SLOTS:
    // A failure here makes Qt Test skip the other tests, so a wrong variable gives this one
    // message.
    void initTestCase()
    {
        QVERIFY2(QDir(qEnvironmentVariable("MARQELO_MEDIUM_DIR")).exists(QStringLiteral("Disk3/3")),
                 "MARQELO_MEDIUM_DIR does not hold a built medium");
    }

    // Existing targets are kept, missing sources are passed over, executables become
    // executable, and the paths file gets the three fields.
    void copyRules()
    {
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        const QString medium = sandbox.filePath(QStringLiteral("medium"));
        const QString target = sandbox.filePath(QStringLiteral("target"));
        QVERIFY(linkMedium(medium));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/COM")));

        // Only the link goes; the real medium keeps its file. The install has to succeed all the
        // same.
        QVERIFY(QFile::remove(medium + QStringLiteral("/Disk2/5")));          // COM/qpth.txt
        // Replaced by a plain file before the permissions are set: setPermissions follows links
        // and would otherwise change the real medium. With no execute bit here, isExecutable()
        // below proves that the install adds it.
        writeFile(medium + QStringLiteral("/Disk1/30"), "#!/bin/sh\n");      // wrindo
        QVERIFY(QFile::setPermissions(medium + QStringLiteral("/Disk1/30"),
                                      QFile::ReadOwner | QFile::WriteOwner));
        writeFile(target + QStringLiteral("/COM/Qua.txt"), "kept");

        const SetupInstaller::Result result =
            SetupInstaller::install(options(medium, target));
        QVERIFY2(result.ok(), qPrintable(result.message));

        QVERIFY(!QFile::exists(target + QStringLiteral("/COM/qpth.txt")));
        QCOMPARE(readFile(target + QStringLiteral("/COM/Qua.txt")), QByteArray("kept"));
        // copied names only what this run put in place, by path under the target. Qua88.txt,
        // absent before, is the counterpart of the kept Qua.txt.
        QVERIFY(!result.copied.contains(QStringLiteral("COM/Qua.txt")));
        QVERIFY(result.copied.contains(QStringLiteral("COM/Qua88.txt")));
        QVERIFY(QFileInfo(target + QStringLiteral("/wrindo")).isExecutable());
        for (const QString &folder : SetupInstaller::folders())
            QVERIFY2(QFileInfo(target + QLatin1Char('/') + folder).isDir(), qPrintable(folder));
        // MASTER can receive files from the first start: his folder is where transfers and
        // the workspace bar look, under the database folder.
        QVERIFY(QFileInfo(target + QStringLiteral("/DataBase/USERS/MASTER")).isDir());

        const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(target));
        QCOMPARE(paths.field(PathsRecord::DataDir), target + QStringLiteral("/DataBase"));
        QCOMPARE(paths.field(PathsRecord::ServerDir), target + QStringLiteral("/FileServer"));
        // Raw bytes are compared because the filling counts too: 8 characters of date, 3 stars and
        // a closing zero make 12. The explicit length keeps that zero in the expected value.
        QCOMPARE(paths.bytes().mid(PathsRecord::StartDate, 12), QByteArray("5/3/2007***\0", 12));
        QCOMPARE(paths.field(PathsRecord::Marking), QStringLiteral("بدون"));
    }

    // A medium whose programs are links to the package's programs (the package's medium)
    // gives an installation that links to them too, so that the package's updates reach it;
    // a link that leads elsewhere, and every data file, is copied as before.
    void packagedProgramsAreLinked()
    {
        QTemporaryDir sandbox;
        QVERIFY(sandbox.isValid());
        const QString medium = sandbox.filePath(QStringLiteral("medium"));
        const QString target = sandbox.filePath(QStringLiteral("target"));
        const QString programs = sandbox.filePath(QStringLiteral("lib/marqelo"));
        QVERIFY(linkMedium(medium));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QDir().mkpath(programs));
        QVERIFY(QDir().mkpath(sandbox.filePath(QStringLiteral("elsewhere"))));
        writeFile(programs + QStringLiteral("/marqelo"), "packaged marqelo");
        writeFile(programs + QStringLiteral("/movrel"), "packaged movrel");
        writeFile(sandbox.filePath(QStringLiteral("elsewhere/wrindo")), "other wrindo");
        // link() does not replace an existing name, so the old entry is removed first.
        const auto relink = [&](const char *entry, const QString &to) {
            QVERIFY(QFile::remove(medium + QLatin1Char('/') + QLatin1String(entry)));
            QVERIFY(QFile::link(to, medium + QLatin1Char('/') + QLatin1String(entry)));
        };
        // Two conditions are told apart: the entry has to be a program, and its link has to lead
        // into linkedPrograms. wrindo fails the second and Disk1/2, installed as Agencies.dat,
        // fails the first, so both are copied.
        relink("Disk1/1", programs + QStringLiteral("/marqelo"));
        relink("Disk2/1", programs + QStringLiteral("/movrel"));
        relink("Disk2/2", programs + QStringLiteral("/movrel")); // movrel2: the same program
        relink("Disk1/30", sandbox.filePath(QStringLiteral("elsewhere/wrindo")));
        relink("Disk1/2", programs + QStringLiteral("/marqelo")); // a data entry: copied

        SetupInstaller::Options o = options(medium, target);
        o.linkedPrograms = programs;
        const SetupInstaller::Result result = SetupInstaller::install(o);
        QVERIFY2(result.ok(), qPrintable(result.message));

        // Each pair is the installed name and the program it ends at. canonicalFilePath() follows
        // the whole chain of links, so only the final file matters. Links are listed in copied as
        // well.
        for (const auto &[name, program] : {std::pair{"marqelo", "marqelo"}, {"COM/movrel", "movrel"}, {"COM/movrel2", "movrel"}}) {
            const QFileInfo installed(target + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(installed.isSymLink(), name);
            QCOMPARE(installed.canonicalFilePath(), QFileInfo(programs + QLatin1Char('/') + QLatin1String(program)).canonicalFilePath());
            QVERIFY(result.copied.contains(QLatin1String(name)));
        }
        // isFile() follows links, so isSymLink() has to be asked too. COM/textpad was not
        // relinked: its entry still leads to the real medium, outside linkedPrograms.
        for (const char *name : {"wrindo", "Agencies.dat", "COM/textpad"}) {
            const QFileInfo installed(target + QLatin1Char('/') + QLatin1String(name));
            QVERIFY2(installed.isFile() && !installed.isSymLink(), name);
        }
        QCOMPARE(readFile(target + QStringLiteral("/wrindo")), QByteArray("other wrindo"));
        QCOMPARE(readFile(target + QStringLiteral("/Agencies.dat")), QByteArray("packaged marqelo"));

        // Installed again: the links are kept as they are.
        QVERIFY(SetupInstaller::install(o).ok());
        QVERIFY(QFileInfo(target + QStringLiteral("/marqelo")).isSymLink());
    }

    // Refusals happen before anything is written into the target.
    void refusals_data()
    {
        QTest::addColumn<QString>("targetName");
        QTest::addColumn<bool>("withMedium");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");

        using O = SetupInstaller::Outcome;
        // refusals() looks for the prefix "absent" to leave the folder unmade.
        QTest::newRow("missing target") << QStringLiteral("absent/Archive") << true
                                        << QStringLiteral("pw") << int(O::TargetMissing);
        QTest::newRow("no medium") << QStringLiteral("target") << false << QStringLiteral("pw")
                                   << int(O::MediumMissing);
        QTest::newRow("no admin password") << QStringLiteral("target") << true << QString()
                                           << int(O::PasswordRequired);
        QTest::newRow("star in path") << QStringLiteral("tar*get") << true
                                      << QStringLiteral("pw") << int(O::TargetUnusable);
        // File systems commonly take names of 120 characters, so the folder can be made and the
        // refusal comes from the installer's own limit.
        QTest::newRow("path too long") << QStringLiteral("t").repeated(120) << true
                                       << QStringLiteral("pw") << int(O::TargetUnusable);
    }

    void refusals()
    {
        QFETCH(QString, targetName);
        QFETCH(bool, withMedium);
        QFETCH(QString, password);
        QFETCH(int, outcome);

        QTemporaryDir sandbox;
        const QString target = sandbox.filePath(targetName);
        if (!targetName.startsWith(QLatin1String("absent")))
            QVERIFY(QDir().mkpath(target));
        SetupInstaller::Options o = options(withMedium ? qEnvironmentVariable("MARQELO_MEDIUM_DIR")
                                                       : sandbox.path(),
                                            target);
        o.adminPassword = password;

        const SetupInstaller::Result result = SetupInstaller::install(o);
        QCOMPARE(int(result.outcome), outcome);
        QVERIFY(!result.message.isEmpty());
        // A missing target leaves no folder to look into, so its exact message is compared; in the
        // other cases the folder was made above and still has to be empty.
        if (result.outcome == SetupInstaller::Outcome::TargetMissing)
            QCOMPARE(result.message, QStringLiteral("المجلد غير موجود"));
        else
            QVERIFY(QDir(target).isEmpty());
    }

    // Once MASTER has a password, installing again over the same folder needs none.
    void reinstallWithoutPassword()
    {
        QTemporaryDir sandbox;
        const QString medium = qEnvironmentVariable("MARQELO_MEDIUM_DIR");
        // The answer depends on the target folder: yes while it is empty, no once an install has
        // stored the password from options().
        QVERIFY(SetupInstaller::adminNeedsPassword(sandbox.path()));
        QVERIFY(SetupInstaller::install(options(medium, sandbox.path())).ok());
        QVERIFY(!SetupInstaller::adminNeedsPassword(sandbox.path()));

        SetupInstaller::Options again = options(medium, sandbox.path());
        again.adminPassword.clear();
        const SetupInstaller::Result result = SetupInstaller::install(again);
        QVERIFY2(result.ok(), qPrintable(result.message));
        // The first install put the files in place and existing targets are kept, so the second
        // run has nothing to copy.
        QVERIFY(result.copied.isEmpty());
    }

    // The visible installation's pacing: three runs of the bar paced 5, 10 and 15 ms, then a
    // 100 ms pause per copy and for each closing step; the bar never leaves 0..80.
    void pacing()
    {
        QTemporaryDir sandbox;
        QMap<int, int> pauses;
        int lowest = 0;
        int highest = 0;
        // pause counts without sleeping, so the test does not wait as long as a visible
        // installation. Both limits start at 0, so lowest stays 0 unless a position was negative.
        SetupInstaller::Feedback feedback;
        feedback.pause = [&](int ms) { ++pauses[ms]; };
        feedback.progress = [&](int position) {
            lowest = qMin(lowest, position);
            highest = qMax(highest, position);
        };
        const SetupInstaller::Result result = SetupInstaller::install(
            options(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), sandbox.path()), feedback);
        QVERIFY2(result.ok(), qPrintable(result.message));

        // Both ends count: positions 0 to 80 are 81 steps with one pause each, so the 5 ms run
        // stands for 405 ms.
        const int runLength = SetupInstaller::ProgressMax + 1;
        QCOMPARE(pauses.value(5), runLength);
        QCOMPARE(pauses.value(10), runLength);
        QCOMPARE(pauses.value(15), runLength);
        // One pause for each row of the copy table and ten for the closing steps: 90 rows would
        // give 100. Adding or removing a closing step changes the 10.
        QCOMPARE(pauses.value(100), int(SetupInstaller::copyTable().size()) + 10);
        QCOMPARE(lowest, 0);
        QCOMPARE(highest, SetupInstaller::ProgressMax);
    }
};

// No widgets are used, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSetupInstaller)
#include "tst_setupinstaller.moc"
