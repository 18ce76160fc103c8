/*
 * Checks how an agency record becomes a fixed block of 288 bytes and how a list of them is written
 * to and read from a file. The first tests compare single records with bytes built by hand, which
 * pins the format independently of the class's own reader. The later ones go through writeAll and
 * readAll, which report trouble through an error text. Each run of a file test makes its own
 * temporary folder, so rows cannot affect one another.
 */
#include "AgencyRecord.h"

#include <QtTest>

namespace {

// Replaces whatever the file held, since WriteOnly without Append truncates. The function must
// return void because QVERIFY and QCOMPARE leave it with a plain return on failure. The file is
// closed when the object goes out of scope, so the caller can read the bytes at once.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QList<AgencyRecord> tenRecords()
{
    QList<AgencyRecord> records;
    for (int i = 1; i <= 10; ++i)
        records.append({i, AgencyRecord::None, QString(), QString()});
    // Rows 1 and 2 replace the plain ones made by the loop but keep their numbers, so the list
    // still runs from 1 to 10. They put Arabic text once in the name and once in the folder.
    records[0] = {1, AgencyRecord::Images, QStringLiteral("السكانر"), QStringLiteral("/srv/scan")};
    records[1] = {2, AgencyRecord::Text, QStringLiteral("Fax"), QStringLiteral("/srv/مجلد الفاكسات")};
    return records;
}

} // namespace

// The 288-byte source records of "Agencies.dat": layout, cuts, and damaged files.
class TestAgencyRecord final : public QObject
{
    Q_OBJECT

private slots:
    void layout()
    {
        const AgencyRecord record{3, AgencyRecord::Images, QStringLiteral("ملف"), QStringLiteral("/scan")};
        const QByteArray bytes = record.toBytes();
        QCOMPARE(bytes.size(), AgencyRecord::Size);
        // Both numbers are 4 bytes, lowest byte first: 3, then 2 for Images. The explicit length
        // of 8 is needed because a plain literal would end at its first zero byte.
        QCOMPARE(bytes.left(8), QByteArray("\x03\0\0\0\x02\0\0\0", 8));
        // The three letters take one byte each in code page 1256, and 77 zeros fill the field of
        // 80. Comparing the whole field also proves the padding.
        QByteArray name("\xE3\xE1\xDD");
        name.append(80 - name.size(), '\0');
        QCOMPARE(bytes.mid(8, 80), name);
        QByteArray folder("/scan");
        folder.append(200 - folder.size(), '\0');
        QCOMPARE(bytes.mid(88), folder);
        QCOMPARE(AgencyRecord::fromBytes(bytes), record);
    }

    void negativeNumberIsSigned()
    {
        const AgencyRecord record{-2, AgencyRecord::File, QString(), QString()};
        // In two's complement -2 is FFFFFFFE, so FE comes first. The literal holds no zero byte
        // and needs no length.
        QCOMPARE(record.toBytes().left(4), QByteArray("\xFE\xFF\xFF\xFF"));
        QCOMPARE(AgencyRecord::fromBytes(record.toBytes()).number, -2);
    }

    void overlongTextsAreCut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("keptName");
        QTest::addColumn<QString>("keptFolder");
        QTest::newRow("name") << QString(100, QLatin1Char('n')) << QStringLiteral("/f")
                              << QString(79, QLatin1Char('n')) << QStringLiteral("/f");
        // Ninety letters are cut to 79, the same as for Latin text, because the limit counts bytes
        // of the code page. In UTF-8 each of these letters would take two bytes and far fewer
        // would fit.
        QTest::newRow("arabic name") << QString(90, QChar(0x0646)) << QStringLiteral("/f")
                                     << QString(79, QChar(0x0646)) << QStringLiteral("/f");
        QTest::newRow("folder") << QStringLiteral("n") << QString(300, QLatin1Char('f'))
                                << QStringLiteral("n") << QString(199, QLatin1Char('f'));
        // The longest texts that survive whole: 79 bytes in a field of 80 and 199 in a field of
        // 200, each leaving one byte for the terminator.
        QTest::newRow("exactly full") << QString(79, QLatin1Char('n')) << QString(199, QLatin1Char('f'))
                                      << QString(79, QLatin1Char('n')) << QString(199, QLatin1Char('f'));
    }
    void overlongTextsAreCut()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, keptName);
        QFETCH(QString, keptFolder);
        const QByteArray bytes = AgencyRecord{1, AgencyRecord::File, name, folder}.toBytes();
        QCOMPARE(bytes.size(), AgencyRecord::Size);
        QCOMPARE(bytes.at(87), '\0');  // the name's terminator, just before the folder
        QCOMPARE(bytes.at(287), '\0'); // the folder's terminator
        const AgencyRecord back = AgencyRecord::fromBytes(bytes);
        QCOMPARE(back.name, keptName);
        QCOMPARE(back.folder, keptFolder);
    }

    void fileRoundTrip_data()
    {
        QTest::addColumn<QList<AgencyRecord>>("records");
        QTest::newRow("ten rows") << tenRecords();
        // An empty list must still empty the old file, leaving 0 bytes.
        QTest::newRow("none") << QList<AgencyRecord>();
    }
    void fileRoundTrip()
    {
        QFETCH(QList<AgencyRecord>, records);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Agencies.dat"));
        // Ten records take 2880 bytes, fewer than the 5000 here, so an overwrite without
        // truncation would show in the size check below.
        writeFile(path, QByteArray(5000, 'o')); // replaced, not appended to
        QString error;
        QVERIFY2(AgencyRecord::writeAll(path, records, &error), qPrintable(error));
        QCOMPARE(QFileInfo(path).size(), qint64(records.size()) * AgencyRecord::Size);

        const QList<AgencyRecord> back = AgencyRecord::readAll(path, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(back, records);
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<bool>("errorExpected");
        QTest::newRow("missing") << QByteArray() << false << false;
        // QByteArray("") is empty but not null, so the test does create a file of 0 bytes. Like a
        // missing file, it reads as no records and no error.
        QTest::newRow("empty") << QByteArray("") << false << false;
        QTest::newRow("partial record") << QByteArray(100, 'x') << false << true;
        // The 581 bytes hold two full records and 5 more bytes. The result must be an empty list
        // with an error, not the first two records.
        QTest::newRow("two records and a bit") << QByteArray(2 * AgencyRecord::Size + 5, 'x') << false << true;
        QTest::newRow("folder in its place") << QByteArray() << true << true;
    }
    void badFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, asFolder);
        QFETCH(bool, errorExpected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Agencies.dat"));
        if (asFolder)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Agencies.dat")));
        else if (!content.isNull())
            writeFile(path, content);

        QString error;
        QVERIFY(AgencyRecord::readAll(path, &error).isEmpty());
        QCOMPARE(!error.isEmpty(), errorExpected);
        if (!content.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), content); // left untouched
        }
    }

    void writeToMissingFolderFails()
    {
        QTemporaryDir dir;
        QString error;
        // The folder "gone" is never created, so writeAll has to return false and give a reason.
        QVERIFY(!AgencyRecord::writeAll(dir.filePath(QStringLiteral("gone/Agencies.dat")), tenRecords(), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAgencyRecord)
#include "tst_agencyrecord.moc"
