/*
 * Checks the paths record both as bytes in memory and as a file on disk. Tests set fields and
 * inspect the raw bytes, or start from hand-made bytes and look at the text read back, so writing
 * and reading are pinned separately. Field values double as byte offsets into the record, which is
 * how the helpers and tests slice out one field or everything around it. The file tests each work
 * in a temporary folder of their own and share no state.
 */
#include "PathsRecord.h"

#include <QtTest>

Q_DECLARE_METATYPE(PathsRecord::Field)

namespace {

QByteArray fieldBytes(const PathsRecord &record, PathsRecord::Field f)
{
    return record.bytes().mid(f, PathsRecord::fieldSize(f));
}

// A field's expected bytes: stored text, "***", then zeros to the end of the field.
QByteArray expectedField(const QByteArray &stored, PathsRecord::Field f)
{
    QByteArray bytes = stored + "***";
    bytes.append(PathsRecord::fieldSize(f) - bytes.size(), '\0');
    return bytes;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A failed check returns from this helper only; the calling test is marked failed but runs on.
    // The file closes when it goes out of scope, so the bytes are written out before the caller
    // reads the path.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

} // namespace

// The 1200-byte paths record: field layout, cuts that never spill, and damaged files that
// read as "not configured".
class TestPathsRecord final : public QObject
{
    Q_OBJECT

private slots:
    void newRecordIsNotConfigured()
    {
        const PathsRecord record;
        QCOMPARE(record.bytes(), QByteArray(PathsRecord::Size, '\0'));
        QVERIFY(!record.isConfigured());
        QCOMPARE(record.field(PathsRecord::DataDir), QString());
    }

    void roundTrip_data()
    {
        QTest::addColumn<PathsRecord::Field>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("data folder") << PathsRecord::DataDir << QStringLiteral("/srv/archive/DataBase");
        QTest::newRow("116-character folder") << PathsRecord::ServerDir << QString(116, QLatin1Char('s'));
        QTest::newRow("arabic folder") << PathsRecord::ScanDir << QStringLiteral("/home/مكتب/السكانر");
        QTest::newRow("third folder 116") << PathsRecord::SpareDir << QString(116, QLatin1Char('t'));
        QTest::newRow("marking") << PathsRecord::Marking << QStringLiteral("برقم الوثيقة و الملف");
        QTest::newRow("356-character marking") << PathsRecord::Marking << QString(356, QLatin1Char('m'));
        QTest::newRow("date") << PathsRecord::StartDate << QStringLiteral("5/3/2007");
        QTest::newRow("empty") << PathsRecord::FaxDir << QString();
    }
    void roundTrip()
    {
        QFETCH(PathsRecord::Field, field);
        QFETCH(QString, text);
        PathsRecord record;
        // A record counts as configured by its first byte, which belongs to DataDir. Filling
        // DataDir first keeps the isConfigured check true for rows that set another field; the
        // DataDir row simply overwrites it.
        record.setField(PathsRecord::DataDir, QStringLiteral("/data"));
        record.setField(field, text);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pathes.txt"));
        QString error;
        QVERIFY2(record.write(path, &error), qPrintable(error));
        QCOMPARE(QFileInfo(path).size(), qint64(PathsRecord::Size));

        const PathsRecord back = PathsRecord::read(path, &error);
        QVERIFY(back.isConfigured());
        QCOMPARE(back.field(field), text);
        QCOMPARE(back.bytes(), record.bytes());
    }

    void exactBytes_data()
    {
        QTest::addColumn<PathsRecord::Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("5 March 2007") << PathsRecord::StartDate
                                      << PathsRecord::formatDate(QDate(2007, 3, 5)) << QByteArray("5/3/2007");
        QTest::newRow("1 January 2008") << PathsRecord::StartDate
                                        << PathsRecord::formatDate(QDate(2008, 1, 1)) << QByteArray("1/1/2008");
        // The three letters become three bytes, one each, because the text is stored in a
        // single-byte code page and not in UTF-8, which would take six.
        QTest::newRow("arabic word") << PathsRecord::ScanDir << QStringLiteral("ملف")
                                     << QByteArray("\xE3\xE1\xDD");
    }
    void exactBytes()
    {
        QFETCH(PathsRecord::Field, field);
        QFETCH(QString, text);
        QFETCH(QByteArray, stored);
        PathsRecord record;
        record.setField(field, text);
        QCOMPARE(fieldBytes(record, field), expectedField(stored, field));
    }

    // Over-long texts keep maxChars characters and the next field stays byte for byte.
    void overlongTextIsCut_data()
    {
        QTest::addColumn<PathsRecord::Field>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kept");
        // The limit is the field size less 4 bytes: three stars and a closing zero. A 120-byte
        // folder field keeps 120 - 4 = 116 characters, so 84 of these 200 are dropped.
        QTest::newRow("folder") << PathsRecord::DataDir << QString(200, QLatin1Char('d')) << 116;
        QTest::newRow("arabic folder") << PathsRecord::FaxDir << QString(150, QChar(0x0645)) << 116;
        QTest::newRow("third folder") << PathsRecord::SpareDir << QString(300, QLatin1Char('t')) << 116;
        QTest::newRow("marking") << PathsRecord::Marking << QString(500, QLatin1Char('m')) << 356;
        QTest::newRow("date, last field") << PathsRecord::StartDate << QString(200, QLatin1Char('1')) << 116;
        // 115 letters, then a character outside the code page stored as one '?'.
        QTest::newRow("pair at the limit")
            << PathsRecord::ServerDir
            << (QString(115, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600\U0001F600")) << 116;
    }
    void overlongTextIsCut()
    {
        QFETCH(PathsRecord::Field, field);
        QFETCH(QString, text);
        QFETCH(int, kept);
        // Every byte outside the field is non-zero, so a spill would show.
        QByteArray raw(PathsRecord::Size, 'x');
        raw[0] = 'y';
        PathsRecord record = PathsRecord::fromBytes(raw);
        record.setField(field, text);

        QCOMPARE(PathsRecord::maxChars(field), kept);
        const QByteArray bytes = fieldBytes(record, field);
        QCOMPARE(int(bytes.indexOf('*')), kept);
        QCOMPARE(bytes.mid(kept, 4), QByteArray("***\0", 4));
        QCOMPARE(int(record.field(field).size()), kept);
        // The last kept character may be a '?' stored for one the code page lacks, so it is left
        // out of the comparison. In the pair row this compares the 115 letters.
        QVERIFY(text.startsWith(record.field(field).chopped(1)));

        QByteArray outside = record.bytes();
        outside.remove(field, PathsRecord::fieldSize(field));
        QByteArray expected = raw;
        expected.remove(field, PathsRecord::fieldSize(field));
        QCOMPARE(outside, expected);
        QCOMPARE(record.bytes().size(), PathsRecord::Size);
    }

    void firstZeroByteMeansNotConfigured()
    {
        PathsRecord record;
        record.setField(PathsRecord::DataDir, QStringLiteral("/data"));
        record.setField(PathsRecord::ServerDir, QStringLiteral("/server"));
        QByteArray bytes = record.bytes();
        // Only the '/' of "/data" is cleared. That alone makes the record unconfigured, yet
        // reading must not blank the rest: ServerDir still gives its text.
        bytes[0] = '\0';
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pathes.txt"));
        writeFile(path, bytes);

        const PathsRecord back = PathsRecord::read(path);
        QVERIFY(!back.isConfigured());
        QCOMPARE(back.field(PathsRecord::ServerDir), QStringLiteral("/server"));
    }

    // The text of a field ends at its first zero or star, whichever comes first, but counts only
    // if a star stands somewhere inside the field. "/da\0ta***" therefore reads as "/da", while
    // "/data\0" with no star reads as empty.
    void fieldWithoutStarReadsEmpty_data()
    {
        QTest::addColumn<QByteArray>("dataDirBytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("terminated, no star") << QByteArray("/data\0", 6) << QString();
        QTest::newRow("whole field, star only in next field") << QByteArray(120, 'a') << QString();
        QTest::newRow("zero before star") << QByteArray("/da\0ta***", 9) << QStringLiteral("/da");
        QTest::newRow("star ends it") << QByteArray("/data*rest***") << QStringLiteral("/data");
    }
    void fieldWithoutStarReadsEmpty()
    {
        QFETCH(QByteArray, dataDirBytes);
        QFETCH(QString, text);
        PathsRecord record;
        // Puts a star beyond DataDir, so that the row filling all 120 bytes with letters would
        // read wrongly if the search ran past the field's end.
        record.setField(PathsRecord::ServerDir, QStringLiteral("next"));
        QByteArray bytes = record.bytes();
        bytes.replace(0, dataDirBytes.size(), dataDirBytes);
        QCOMPARE(PathsRecord::fromBytes(bytes).field(PathsRecord::DataDir), text);
    }

    void setFieldKeepsEveryOtherByte()
    {
        QByteArray raw(PathsRecord::Size, '\0');
        // Values run from 1 to 251 and repeat every 251 bytes, so no byte is zero and data moved
        // by a whole 120-byte field would not match: byte 0 is 1, byte 120 is 121.
        for (int i = 0; i < raw.size(); ++i)
            raw[i] = char(1 + i % 251);
        PathsRecord record = PathsRecord::fromBytes(raw);
        record.setField(PathsRecord::FaxDir, QStringLiteral("/fax"));

        QCOMPARE(record.field(PathsRecord::FaxDir), QStringLiteral("/fax"));
        QCOMPARE(record.bytes().left(PathsRecord::FaxDir), raw.left(PathsRecord::FaxDir));
        // The slice starts at SpareDir's offset, so it relies on SpareDir lying after FaxDir; if
        // the fields are reordered, these two comparisons must follow.
        QCOMPARE(record.bytes().mid(PathsRecord::SpareDir), raw.mid(PathsRecord::SpareDir));
    }

    void damagedFileReadsNotConfigured_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("missing") << QByteArray() << false;
        // A literal "" is empty but not null, which is what tells a zero-length file from no file
        // at all.
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("short") << QByteArray(100, 'z') << false;
        QTest::newRow("one byte short") << QByteArray(PathsRecord::Size - 1, 'z') << false;
        QTest::newRow("folder in its place") << QByteArray() << true;
    }
    void damagedFileReadsNotConfigured()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pathes.txt"));
        if (asFolder)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("pathes.txt")));
        else if (!content.isNull())
            writeFile(path, content);

        QString error;
        const PathsRecord record = PathsRecord::read(path, &error);
        QVERIFY(!record.isConfigured());
        // The fallback is a whole blank record, not the bytes that were there: a file of 1199 'z'
        // would otherwise leave a non-zero first byte and pass as configured.
        QCOMPARE(record.bytes(), QByteArray(PathsRecord::Size, '\0'));
        QVERIFY(!error.isEmpty());
        if (!content.isNull())
            QCOMPARE(QFile(path).size(), qint64(content.size())); // left untouched
    }

    // Reading takes the first 1200 bytes of this 1250-byte file and ignores the rest, so extra
    // length does not make a record unconfigured.
    void longerFileKeepsItsFirstRecord()
    {
        PathsRecord record;
        record.setField(PathsRecord::DataDir, QStringLiteral("/data"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pathes.txt"));
        writeFile(path, record.bytes() + QByteArray(50, 'x'));
        QCOMPARE(PathsRecord::read(path).bytes(), record.bytes());
    }

    void writeReplacesAndFailsCleanly()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pathes.txt"));
        writeFile(path, QByteArray(2000, 'o'));
        PathsRecord record;
        record.setField(PathsRecord::DataDir, QStringLiteral("/data"));
        QVERIFY(record.write(path));
        QCOMPARE(QFileInfo(path).size(), qint64(PathsRecord::Size));

        QString error;
        const QString nowhere = dir.filePath(QStringLiteral("missing/pathes.txt"));
        QVERIFY(!record.write(nowhere, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
    }

    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("no leading zeros") << QStringLiteral("5/3/2007") << QDate(2007, 3, 5);
        QTest::newRow("two digits") << QStringLiteral("25/12/2010") << QDate(2010, 12, 25);
        QTest::newRow("spaces") << QStringLiteral(" 1/1/2008 ") << QDate(2008, 1, 1);
        // Day comes first, then month and year. Parts that name no real day, as 31 February here,
        // give an invalid QDate rather than rolling over into March.
        QTest::newRow("no such day") << QStringLiteral("31/2/2007") << QDate();
        QTest::newRow("two parts") << QStringLiteral("5/3") << QDate();
        QTest::newRow("words") << QStringLiteral("a/b/c") << QDate();
        QTest::newRow("empty") << QString() << QDate();
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(PathsRecord::parseDate(text), date);
        // Formatting undoes parsing only for valid dates and without outer spaces: " 1/1/2008 "
        // parses, then formats back as "1/1/2008".
        if (date.isValid())
            QCOMPARE(PathsRecord::formatDate(date), text.trimmed());
    }

};

QTEST_GUILESS_MAIN(TestPathsRecord)
#include "tst_pathsrecord.moc"
