/*
 * Checks InstallationChoice against real folders in one temporary directory that all tests share.
 * initTestCase builds the tree once: two installations, a plain folder, a COM folder without its
 * paths file, and a directory bearing the paths file's name. The data tables refer to these
 * folders by short relative names, which the test bodies turn into full paths before calling the
 * code under test. Files the tests add stay in the tree for the later ones.
 */
#include "InstallationChoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Which installation marqelo runs in when started from the desktop's menu, from a paths file
// opened in the file manager, or from a folder of its own, and the installation remembered.
class TestInstallationChoice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString folder(const QString &name) const { return m_dir.filePath(name); }

    static void makeInstallation(const QString &root)
    {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/COM")));
        QFile paths(root + QStringLiteral("/COM/pathes.txt"));
        QVERIFY(paths.open(QIODevice::WriteOnly));
        paths.write(QByteArray(1200, '\0'));
    }

private Q_SLOTS:
    // Qt Test runs this once, before the other slots, so a folder added here is visible to every
    // row below.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        makeInstallation(folder(QStringLiteral("inst")));
        makeInstallation(folder(QStringLiteral("other")));
        QVERIFY(QDir().mkpath(folder(QStringLiteral("home"))));
        // An installation's COM folder whose paths file is still missing (settings dialog).
        QVERIFY(QDir().mkpath(folder(QStringLiteral("unconfigured/COM"))));
        // A folder named COM/pathes.txt is no paths file.
        QVERIFY(QDir().mkpath(folder(QStringLiteral("odd/COM/pathes.txt"))));
    }

    // An empty string means not given for the first three columns, and no folder chosen for the
    // fourth. The rows walk down the precedence: in the first, home is "other" while current and
    // remembered are both "inst", and "other" must win.
    void decide_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("askUser");
        QTest::newRow("--home wins") << "other" << "inst" << "inst" << "other" << false;
        QTest::newRow("started in an installation") << "" << "inst" << "other" << "inst" << false;
        QTest::newRow("COM without paths file: first run there") << "" << "unconfigured" << "inst" << "unconfigured" << false;
        QTest::newRow("menu start, remembered") << "" << "home" << "inst" << "inst" << false;
        QTest::newRow("menu start, nothing remembered") << "" << "home" << "" << "" << true;
        // "gone" is deliberately absent from initTestCase, so the remembered path leads nowhere
        // and the user has to be asked.
        QTest::newRow("remembered installation gone") << "" << "home" << "gone" << "" << true;
        QTest::newRow("remembered folder is no installation") << "" << "home" << "odd" << "" << true;
    }

    void decide()
    {
        QFETCH(QString, home);
        QFETCH(QString, current);
        QFETCH(QString, remembered);
        QFETCH(QString, folder);
        QFETCH(bool, askUser);
        // Empty names stay empty, since joining them to the temporary directory would turn "not
        // given" into an existing folder. The this-> is needed because the fetched QString folder
        // hides the member function.
        const auto path = [this](const QString &name) { return name.isEmpty() ? name : this->folder(name); };
        const InstallationChoice::Decision decision =
            InstallationChoice::decide(path(home), path(current), path(remembered));
        QCOMPARE(decision.askUser, askUser);
        QCOMPARE(decision.folder, path(folder));
    }

    void pathsFileNamesItsInstallation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("installation");
        QTest::newRow("an installation's paths file") << "inst/COM/pathes.txt" << "inst";
        QTest::newRow("through ..") << "other/../inst/COM/pathes.txt" << "inst";
        QTest::newRow("a folder of that name") << "odd/COM/pathes.txt" << "";
        QTest::newRow("missing") << "home/COM/pathes.txt" << "";
        QTest::newRow("another file of COM") << "inst/COM/CUSR.txt" << "";
    }

    void pathsFileNamesItsInstallation()
    {
        QFETCH(QString, file);
        QFETCH(QString, installation);
        // CUSR.txt is made afresh for each row, so that the last row is turned down for the file's
        // name and not because the file is missing.
        QFile::remove(folder(QStringLiteral("inst/COM/CUSR.txt")));
        QFile(folder(QStringLiteral("inst/COM/CUSR.txt"))).open(QIODevice::WriteOnly);
        const QString found = InstallationChoice::installationOfPathsFile(QDir::cleanPath(folder(file)));
        QCOMPARE(found, installation.isEmpty() ? QString() : folder(installation));
    }

    // The name is right and the file exists, but its parent is "home" and not COM, so no
    // installation is found.
    void pathsFileOutsideACom()
    {
        QFile loose(folder(QStringLiteral("home/pathes.txt")));
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.close();
        QCOMPARE(InstallationChoice::installationOfPathsFile(loose.fileName()), QString());
    }

    void refusalNamesTheFolder()
    {
        QCOMPARE(InstallationChoice::refusal(folder(QStringLiteral("inst"))), QString());
        const QString refusal = InstallationChoice::refusal(folder(QStringLiteral("home")));
        QVERIFY(refusal.contains(QStringLiteral("COM/pathes.txt")));
        QVERIFY(refusal.contains(QDir::toNativeSeparators(folder(QStringLiteral("home")))));
    }

    // Reading before anything is stored gives an empty string, and a second remember replaces the
    // first. The "profile" folder is not created here, so remember has to succeed without it.
    void remembersTheLastInstallation()
    {
        const QString profile = folder(QStringLiteral("profile/marqelo.ini"));
        QCOMPARE(InstallationChoice::remembered(profile), QString());
        QVERIFY(InstallationChoice::remember(profile, folder(QStringLiteral("inst"))));
        QVERIFY(InstallationChoice::remember(profile, folder(QStringLiteral("other"))));
        QCOMPARE(InstallationChoice::remembered(profile), folder(QStringLiteral("other")));
    }
};

QTEST_GUILESS_MAIN(TestInstallationChoice)
#include "tst_installationchoice.moc"
