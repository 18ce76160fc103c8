/*
 * Saves and loads SystemSettings in a temporary installation and compares both the values and the
 * raw bytes of the files. Save and load take two folders: the installation, whose COM folder holds
 * the paths file, and the data folder for the other files. init rebuilds both before each test
 * function and data row, and the tests build their damaged or older files with writeFile and
 * inspect results with fileBytes. Besides round trips, they pin the byte layout, the number
 * parsing, and the rule that a refused save leaves the files as they were.
 */
#include "SystemSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

// Reading and writing the system settings against a sandboxed installation folder.
class tst_SystemSettings final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void saveThenLoadGivesSameValues();
    void emptySourcesSaveTenNumberedRecords();
    void kindTextDecidesStoredKind_data();
    void kindTextDecidesStoredKind();
    void startDateWrittenDayMonthYear();
    void volumeNumbers_data();
    void volumeNumbers();
    void volumeLimitAboveSignedRangeStaysUnsigned();
    void dataFilesGoToStartupFolder();
    void freshInstallationLoadsEmpty();
    void damagedFileLoadsWithWarning_data();
    void damagedFileLoadsWithWarning();
    void missingDataFolderWritesNothing();
    void textsThatWouldReadBackChanged_data();
    void textsThatWouldReadBackChanged();
    void resetFreesLock();

private:
    // Returns an empty array when the file can't be opened, so a result of size 0 does not tell a
    // missing file from an empty one.
    QByteArray fileBytes(const QString &path) const;
    // A failed check in here marks the test as failed but returns only from this helper, so the
    // calling test may run on.
    void writeFile(const QString &path, const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_appDir;
    QString m_dataDir;
};

void tst_SystemSettings::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sandbox->isValid());
    m_appDir = m_sandbox->filePath(QStringLiteral("app"));
    m_dataDir = m_appDir + QStringLiteral("/DataBase");
    QVERIFY(QDir().mkpath(m_appDir + QStringLiteral("/COM")));
    QVERIFY(QDir().mkpath(m_dataDir));
}

QByteArray tst_SystemSettings::fileBytes(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void tst_SystemSettings::writeFile(const QString &path, const QByteArray &bytes) const
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

void tst_SystemSettings::saveThenLoadGivesSameValues()
{
    SystemSettings s;
    s.company = QStringLiteral("شركة الأرشيف الحديث");
    s.dataDir = QStringLiteral("/srv/marqelo/DataBase");
    // The prefix has 13 characters, so 103 letters bring the path to 116. One more is too long for
    // a folder field, as the overflow row further down shows with 117.
    s.serverDir = QStringLiteral("/srv/marqelo/") + QString(116 - 13, QLatin1Char('f')); // fills the field
    s.scanDir = QStringLiteral("/srv/مسح");
    s.faxDir = QStringLiteral("/srv/فاكس");
    s.spareDir = QStringLiteral("/srv/spare");
    s.marking = QStringLiteral("برقم الوثيقة و الملف");
    s.startDate = QDate(2007, 3, 5);
    s.volumeSizeLimit = 650000000;
    s.currentVolume = 7;
    // Fills the first, a middle and the last record and leaves the rest at their defaults. The
    // number is the index plus one, which the loop below expects of all records, filled or not.
    s.sources[0] = {1, QStringLiteral("/srv/scan"), QStringLiteral("السكانر"), QStringLiteral("صور")};
    s.sources[4] = {5, QStringLiteral("/srv/fax"), QStringLiteral("الفاكس"), QStringLiteral("ملف")};
    s.sources[9] = {10, QStringLiteral("/srv/texts"), QStringLiteral("نصوص"), QStringLiteral("نص")};
    QCOMPARE(s.serverDir.size(), 116);

    QString error;
    QVERIFY2(s.save(m_appDir, m_dataDir, &error), qPrintable(error));

    QString warning;
    const SystemSettings loaded = SystemSettings::load(m_appDir, m_dataDir, &warning);
    QCOMPARE(warning, QString());
    QCOMPARE(loaded.company, s.company);
    QCOMPARE(loaded.dataDir, s.dataDir);
    QCOMPARE(loaded.serverDir, s.serverDir);
    QCOMPARE(loaded.scanDir, s.scanDir);
    QCOMPARE(loaded.faxDir, s.faxDir);
    QCOMPARE(loaded.spareDir, s.spareDir);
    QCOMPARE(loaded.marking, s.marking);
    QCOMPARE(loaded.startDate, s.startDate);
    QCOMPARE(loaded.volumeSizeLimit, s.volumeSizeLimit);
    QCOMPARE(loaded.currentVolume, s.currentVolume);
    for (int i = 0; i < SystemSettings::SourceCount; ++i) {
        QCOMPARE(loaded.sources[i].number, i + 1);
        QCOMPARE(loaded.sources[i].folder, s.sources[i].folder);
        QCOMPARE(loaded.sources[i].name, s.sources[i].name);
        QCOMPARE(loaded.sources[i].kind, s.sources[i].kind);
    }

    // The paths file has a fixed size, whatever the length of the texts in it.
    QCOMPARE(fileBytes(m_appDir + QStringLiteral("/COM/pathes.txt")).size(), 1200);
    QCOMPARE(fileBytes(m_dataDir + QStringLiteral("/SCons2.dat")).size(), 560);
    // The existence check is needed beside the size check, because fileBytes gives size 0 for a
    // missing file too.
    QVERIFY(QFile::exists(m_dataDir + QStringLiteral("/SCons.dat")));
    QCOMPARE(fileBytes(m_dataDir + QStringLiteral("/SCons.dat")).size(), 0);
}

void tst_SystemSettings::emptySourcesSaveTenNumberedRecords()
{
    // A longer file from an earlier save must shrink back to exactly ten records.
    writeFile(m_dataDir + QStringLiteral("/Agencies.dat"), QByteArray(12 * 288, '\x01'));

    QString error;
    QVERIFY2(SystemSettings().save(m_appDir, m_dataDir, &error), qPrintable(error));

    const QByteArray bytes = fileBytes(m_dataDir + QStringLiteral("/Agencies.dat"));
    QCOMPARE(bytes.size(), 10 * 288);
    for (int i = 0; i < 10; ++i) {
        // A record starts with two little-endian 32-bit numbers, the source number at 0 and the
        // kind at 4. The name follows at byte 8 and the folder at 88, which leaves 200 bytes up to
        // the record's end at 288.
        const char *record = bytes.constData() + i * 288;
        QCOMPARE(qFromLittleEndian<qint32>(record), i + 1);
        QCOMPARE(qFromLittleEndian<qint32>(record + 4), 0);
        QCOMPARE(record[8], '\0');  // empty name
        QCOMPARE(record[88], '\0'); // empty folder
    }
}

void tst_SystemSettings::kindTextDecidesStoredKind_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint32>("kind");
    QTest::newRow("file") << QStringLiteral("ملف") << 1;
    QTest::newRow("images") << QStringLiteral("صور") << 2;
    QTest::newRow("text") << QStringLiteral("نص") << 3;
    QTest::newRow("empty") << QString() << 0;
    // An unknown word is stored as 0, just like an empty kind, so the stored number cannot tell
    // the two apart.
    QTest::newRow("other word") << QStringLiteral("فيديو") << 0;
    // The word for file only has to occur somewhere in the text: spaces around it and a longer
    // ending still give 1.
    QTest::newRow("contained") << QStringLiteral(" ملفات ") << 1;
}

void tst_SystemSettings::kindTextDecidesStoredKind()
{
    QFETCH(QString, text);
    QFETCH(qint32, kind);

    SystemSettings s;
    s.sources[2].kind = text;
    QString error;
    QVERIFY2(s.save(m_appDir, m_dataDir, &error), qPrintable(error));

    const QByteArray bytes = fileBytes(m_dataDir + QStringLiteral("/Agencies.dat"));
    QCOMPARE(bytes.size(), 10 * 288);
    // Source index 2 begins at 576, so its kind is at byte 580.
    QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 2 * 288 + 4), kind);
}

void tst_SystemSettings::startDateWrittenDayMonthYear()
{
    SystemSettings s;
    s.startDate = QDate(2008, 1, 1);
    QString error;
    QVERIFY2(s.save(m_appDir, m_dataDir, &error), qPrintable(error));

    const QByteArray bytes = fileBytes(m_appDir + QStringLiteral("/COM/pathes.txt"));
    QCOMPARE(bytes.size(), 1200);
    // Day and month have no leading zeros, and three stars close the text. That makes 11
    // characters, and a zero byte fills the twelfth. The explicit length keeps the zero in the
    // expected array, where a plain string constructor would stop before it.
    QCOMPARE(bytes.mid(1080, 12), QByteArray("1/1/2008***\0", 12));
}

void tst_SystemSettings::volumeNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("limit");
    QTest::addColumn<qint32>("volume");
    // Each row sends one text through both parsers. The size limit is unsigned and the current
    // volume signed, so the same text can be valid for one and give 0 for the other.
    QTest::newRow("plain") << QStringLiteral("12") << 12u << 12;
    QTest::newRow("spaces") << QStringLiteral(" 42 ") << 42u << 42;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0u << 0;
    // Digits followed by letters are refused as a whole; the leading 12 is not kept.
    QTest::newRow("trailing text") << QStringLiteral("12abc") << 0u << 0;
    QTest::newRow("empty") << QString() << 0u << 0;
    // A negative number does not wrap round to a huge limit: the unsigned parser gives 0 while the
    // signed one keeps -3.
    QTest::newRow("negative") << QStringLiteral("-3") << 0u << -3;
    QTest::newRow("above int") << QStringLiteral("3000000000") << 3000000000u << 0;
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so both parsers give 0.
    QTest::newRow("above uint") << QStringLiteral("5000000000") << 0u << 0;
}

void tst_SystemSettings::volumeNumbers()
{
    QFETCH(QString, text);
    QFETCH(quint32, limit);
    QFETCH(qint32, volume);
    QCOMPARE(SystemSettings::parseVolumeSizeLimit(text), limit);
    QCOMPARE(SystemSettings::parseCurrentVolume(text), volume);
}

void tst_SystemSettings::volumeLimitAboveSignedRangeStaysUnsigned()
{
    SystemSettings s;
    s.volumeSizeLimit = SystemSettings::parseVolumeSizeLimit(QStringLiteral("3000000000"));
    s.currentVolume = SystemSettings::parseCurrentVolume(QStringLiteral("not a number"));
    QString error;
    QVERIFY2(s.save(m_appDir, m_dataDir, &error), qPrintable(error));

    // 3000000000 is B2D05E00 in hexadecimal, stored with the lowest byte first. The length is
    // given because the array starts with a zero byte.
    QCOMPARE(fileBytes(m_dataDir + QStringLiteral("/CDSize.da~")), QByteArray("\x00\x5e\xd0\xb2", 4));
    // The text that is not a number was parsed to 0, which is still written as four bytes.
    QCOMPARE(fileBytes(m_dataDir + QStringLiteral("/CDSer.da")), QByteArray(4, '\0'));
    QCOMPARE(SystemSettings::load(m_appDir, m_dataDir).volumeSizeLimit, 3000000000u);
}

void tst_SystemSettings::dataFilesGoToStartupFolder()
{
    const QString newDataDir = m_sandbox->filePath(QStringLiteral("elsewhere"));
    // The new folder has to exist, so that a save sent to the wrong place would succeed there and
    // leave files for the check to find.
    QVERIFY(QDir().mkpath(newDataDir));

    SystemSettings s;
    // dataDir is only a value to record in the paths file; the folder passed to save decides where
    // the data files go.
    s.dataDir = newDataDir;
    s.company = QStringLiteral("الشركة");
    QString error;
    QVERIFY2(s.save(m_appDir, m_dataDir, &error), qPrintable(error));

    QVERIFY(QDir(newDataDir).isEmpty());
    // The file name doubles as the failure message, so a failing run says which file is absent.
    for (const char *name : {"Agencies.dat", "SCons.dat", "SCons2.dat", "CDSize.da~", "CDSer.da"})
        QVERIFY2(QFile::exists(m_dataDir + QLatin1Char('/') + QLatin1String(name)), name);
    QCOMPARE(SystemSettings::load(m_appDir, m_dataDir).dataDir, newDataDir);
}

void tst_SystemSettings::freshInstallationLoadsEmpty()
{
    // Starts with a text, so the empty result proves that load itself clears the warning when
    // there is nothing to report.
    QString warning = QStringLiteral("unset");
    const SystemSettings s = SystemSettings::load(m_appDir, m_dataDir, &warning);
    QCOMPARE(warning, QString());
    QCOMPARE(s.volumeSizeLimit, 0u);
    QCOMPARE(s.currentVolume, 0);
    QCOMPARE(s.dataDir, QString());
    // With no stored date, load still has to supply a valid one, which is why validity is checked
    // and no particular day.
    QVERIFY(s.startDate.isValid());
    QCOMPARE(s.sources, SystemSettings::defaultSources());
    QVERIFY(QDir(m_dataDir).isEmpty());
}

void tst_SystemSettings::damagedFileLoadsWithWarning_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    // 300 bytes are one record of 288 and 12 left over. The one that would fit is not used either:
    // the test expects the default sources.
    QTest::newRow("agencies not whole records") << QStringLiteral("DataBase/Agencies.dat")
                                                << QByteArray(300, 'x');
    // The first field is complete and closed by its stars, but the file has 500 bytes and not
    // 1200. The folder is expected to load empty, so nothing is taken from a file of the wrong
    // length.
    QTest::newRow("paths file truncated") << QStringLiteral("COM/pathes.txt")
                                          << QByteArray("/srv/data***").leftJustified(500, '\0');
}

void tst_SystemSettings::damagedFileLoadsWithWarning()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);

    // A good save first, so the damaged file is the only thing wrong.
    SystemSettings good;
    good.serverDir = QStringLiteral("/srv/files");
    good.sources[0] = {1, QStringLiteral("/srv/scan"), QStringLiteral("سكانر"), QStringLiteral("صور")};
    QString error;
    QVERIFY2(good.save(m_appDir, m_dataDir, &error), qPrintable(error));

    const QString path = m_appDir + QLatin1Char('/') + file;
    writeFile(path, bytes);

    QString warning;
    const SystemSettings loaded = SystemSettings::load(m_appDir, m_dataDir, &warning);
    QVERIFY(!warning.isEmpty());
    QVERIFY2(warning.contains(QDir::toNativeSeparators(path)), qPrintable(warning));
    // Loading must leave the damaged bytes in place; writing defaults over them would destroy what
    // might still be recovered.
    QCOMPARE(fileBytes(path), bytes);
    // The two files fail independently: the branch expects empty paths or default sources for the
    // damaged one and the saved values for the other.
    if (file.startsWith(QLatin1String("COM"))) {
        QCOMPARE(loaded.serverDir, QString());
        QCOMPARE(loaded.dataDir, QString());
        QCOMPARE(loaded.sources, good.sources); // the intact file still reads
    } else {
        QCOMPARE(loaded.sources, SystemSettings::defaultSources());
        QCOMPARE(loaded.serverDir, good.serverDir);
    }
}

void tst_SystemSettings::missingDataFolderWritesNothing()
{
    // A full-size paths file from before must survive byte for byte. The data folder therefore has
    // to prove usable before the paths file is touched.
    const QByteArray oldPaths = QByteArray("/old***").leftJustified(1200, '\0');
    writeFile(m_appDir + QStringLiteral("/COM/pathes.txt"), oldPaths);

    SystemSettings s;
    s.dataDir = QStringLiteral("/new");
    QString error;
    QVERIFY(!s.save(m_appDir, m_sandbox->filePath(QStringLiteral("missing")), &error));
    QVERIFY(error.contains(QStringLiteral("missing")));
    QCOMPARE(fileBytes(m_appDir + QStringLiteral("/COM/pathes.txt")), oldPaths);
}

void tst_SystemSettings::textsThatWouldReadBackChanged_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    const QString chinese = QStringLiteral("/srv/档案");
    // A star marks the end of a text in the paths file, so this path would come back as /srv/a.
    QTest::newRow("star ends a paths field") << "server" << QStringLiteral("/srv/a*b") << true;
    QTest::newRow("outside code page 1256") << "scan" << chinese << true;
    QTest::newRow("emoji in the data folder") << "data" << QStringLiteral("/srv/\U0001F4C1") << true;
    QTest::newRow("star in the marking text") << "marking" << QStringLiteral("نص * اختياري") << true;
    // One character more than the 116 that the round-trip test stores.
    QTest::newRow("folder field overflows") << "fax" << QString(117, QLatin1Char('f')) << true;
    QTest::newRow("source folder outside code page") << "source" << chinese << true;
    // The folder starts at byte 88 of a 288-byte record, so 200 letters use up all the space and
    // leave no room for the closing zero.
    QTest::newRow("source folder overflows") << "source" << QString(200, QLatin1Char('s')) << true;
    // Source folders end with a zero byte, so a star is kept.
    QTest::newRow("star in a source folder") << "source" << QStringLiteral("/srv/a*b") << false;
    QTest::newRow("Arabic and French letters") << "scan" << QStringLiteral("/srv/مسح/été") << false;
}

// A folder that would come back different is refused with a message naming it, and nothing
// is written: the installation keeps finding its folders where they were.
void tst_SystemSettings::textsThatWouldReadBackChanged()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, refused);

    SystemSettings s;
    s.dataDir = QStringLiteral("/srv/DataBase");
    s.serverDir = QStringLiteral("/srv/FileServer");
    // Picks the member that receives the text. Any name not listed, source included, ends up at
    // the folder of source index 2, so a row for another field needs a branch of its own here.
    QString *target = field == QLatin1String("server") ? &s.serverDir
        : field == QLatin1String("scan")               ? &s.scanDir
        : field == QLatin1String("data")               ? &s.dataDir
        : field == QLatin1String("marking")            ? &s.marking
        : field == QLatin1String("fax")                ? &s.faxDir
                                                       : &s.sources[2].folder;
    *target = text;

    QString error;
    QCOMPARE(s.save(m_appDir, m_dataDir, &error), !refused);
    if (refused) {
        // The message must quote the refused text itself, so the user can see which entry to
        // change.
        QVERIFY2(error.contains(text), qPrintable(error));
        // All texts have to be checked before the first file is opened for writing, or a refusal
        // could leave some files new and others old.
        QVERIFY(!QFile::exists(m_appDir + QStringLiteral("/COM/pathes.txt")));
        QVERIFY(QDir(m_dataDir).isEmpty());
        return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const SystemSettings loaded = SystemSettings::load(m_appDir, m_dataDir);
    // The accepted rows use only the source and scan fields. An accepted row for another field
    // would need its own comparison here.
    QCOMPARE(field == QLatin1String("source") ? loaded.sources[2].folder : loaded.scanDir, text);
}

void tst_SystemSettings::resetFreesLock()
{
    const QString lock = m_dataDir + QStringLiteral("/LK.txt");
    // The lock starts at B, so finding A afterwards proves that the reset wrote the file and
    // replaced the old letter.
    writeFile(lock, "B");
    QString error;
    QVERIFY2(SystemSettings::resetLock(m_dataDir, &error), qPrintable(error));
    QCOMPARE(fileBytes(lock), QByteArray("A"));

    // In a folder that does not exist the reset must return false and give a reason, not report
    // the lock as free.
    QVERIFY(!SystemSettings::resetLock(m_sandbox->filePath(QStringLiteral("missing")), &error));
    QVERIFY(!error.isEmpty());
}

// The settings are handled without any window, so a core application will do. The moc include
// below is needed because the class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(tst_SystemSettings)
#include "tst_systemsettings.moc"
