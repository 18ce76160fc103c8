/*
 * Tests the DataFiles readers and writers on real files, in a temporary folder that each test
 * function makes for itself. What a writer produced is read back as raw bytes as well as through
 * its reader, and readers are also given hand-made content that is short, too long or absent.
 * Missing or incomplete data has to show as an empty optional or an empty name, and a failed write
 * as false with an error text.
 */
#include "DataFiles.h"

#include <QtTest>

namespace {

// The checks return from this helper only: a failure is recorded, but the calling test runs on.
// The file is closed on return, so the bytes are on disk before DataFiles opens it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened gives an empty array, just as an empty file does.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The small data files of the database folder: 4-byte numbers, the company block, the empty
// marker and the lock byte.
class TestDataFiles final : public QObject
{
    Q_OBJECT

private slots:
    void numberRoundTrip_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("zero") << 0u << QByteArray(4, '\0');
        QTest::newRow("volume 7") << 7u << QByteArray("\x07\0\0\0", 4);
        QTest::newRow("largest signed") << 2147483647u << QByteArray("\xFF\xFF\xFF\x7F");
        // 3000000000 is 0xB2D05E00, stored lowest byte first as 00 5E D0 B2. It lies above the
        // signed limit of 2147483647, so a signed reading would turn it negative.
        QTest::newRow("3000000000 stays unsigned") << 3000000000u << QByteArray("\x00\x5E\xD0\xB2", 4);
        // Even the value with all bits set is a number, so no value is free to stand for "not
        // readable"; hence the optional.
        QTest::newRow("largest") << 4294967295u << QByteArray("\xFF\xFF\xFF\xFF");
    }
    void numberRoundTrip()
    {
        QFETCH(quint32, value);
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::VolumeSizeFile));
        QString error;
        QVERIFY2(DataFiles::writeNumber(path, value, &error), qPrintable(error));
        // The raw bytes are compared too, because a wrong byte order in both writer and reader
        // would cancel out in the round trip.
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(DataFiles::readNumber(path), std::optional<quint32>(value));
    }

    void numberFromShortFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<std::optional<quint32>>("value");
        QTest::newRow("missing") << QByteArray() << std::optional<quint32>();
        // QByteArray("") is empty but not null, so the test does create a file, unlike in the row
        // above.
        QTest::newRow("empty") << QByteArray("") << std::optional<quint32>();
        // A number needs all four bytes; a short one is refused, not padded with zeros.
        QTest::newRow("three bytes") << QByteArray("\x01\x02\x03") << std::optional<quint32>();
        QTest::newRow("extra bytes ignored") << QByteArray("\x02\0\0\0\x09", 5) << std::optional<quint32>(2);
    }
    void numberFromShortFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<quint32>, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::CurrentVolumeFile));
        if (!content.isNull())
            writeFile(path, content);
        QCOMPARE(DataFiles::readNumber(path), value);
    }

    void company_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kept");
        QTest::newRow("arabic") << QStringLiteral("شركة النور") << QStringLiteral("شركة النور");
        QTest::newRow("empty") << QString() << QString();
        // 559 one-byte characters are the most that is kept, since the last byte of the block
        // stays zero. The next row loses 41 of its 600 letters.
        QTest::newRow("exactly full") << QString(559, QLatin1Char('c')) << QString(559, QLatin1Char('c'));
        QTest::newRow("too long") << QString(600, QChar(0x0634)) << QString(559, QChar(0x0634));
        // The loss is permanent: the sign is written as '?' and is read back as '?'.
        QTest::newRow("two signs the code page lacks") << QStringLiteral("شركة ★ النور ★")
                                                       << QStringLiteral("شركة ? النور ?");
    }
    void company()
    {
        QFETCH(QString, name);
        QFETCH(QString, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::CompanyFile));
        QVERIFY(DataFiles::writeCompany(path, name));
        const QByteArray bytes = readFile(path);
        // The block has its full size whatever the length of the name, the empty name included.
        QCOMPARE(bytes.size(), DataFiles::CompanySize);
        QCOMPARE(bytes.at(DataFiles::CompanySize - 1), '\0');
        QCOMPARE(DataFiles::readCompany(path), kept);
    }

    void companyFromOddFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QByteArray() << QString();
        // Without a zero, the name runs to the end of the file, even when the file is shorter than
        // CompanySize.
        QTest::newRow("short, no zero") << QByteArray("ACME") << QStringLiteral("ACME");
        QTest::newRow("garbage after the zero") << QByteArray("ACME\0\x01\x02", 7) << QStringLiteral("ACME");
    }
    void companyFromOddFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::CompanyFile));
        if (!content.isNull())
            writeFile(path, content);
        QCOMPARE(DataFiles::readCompany(path), name);
    }

    void emptyMarkerIsRecreatedEmpty()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::EmptyMarkerFile));
        // Old content is put there first, so the test shows that writeEmpty() truncates an
        // existing file.
        writeFile(path, QByteArray("left over"));
        QVERIFY(DataFiles::writeEmpty(path));
        // Needed beside the size check, because QFileInfo::size() also returns 0 for a file that
        // does not exist.
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(QFileInfo(path).size(), 0);
    }

    void lockByte_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<std::optional<char>>("value");
        QTest::newRow("missing") << QByteArray() << std::optional<char>();
        QTest::newRow("empty") << QByteArray("") << std::optional<char>();
        QTest::newRow("free") << QByteArray("A") << std::optional<char>('A');
        QTest::newRow("taken") << QByteArray("B") << std::optional<char>('B');
    }
    void lockByte()
    {
        QFETCH(QByteArray, content);
        QFETCH(std::optional<char>, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(DataFiles::LockFile));
        if (!content.isNull())
            writeFile(path, content);
        QCOMPARE(DataFiles::readLockByte(path), value);

        // Runs after each starting state, so the write must create a missing file, fill an empty
        // one and replace an existing byte without adding a second.
        QVERIFY(DataFiles::writeLockByte(path, 'A'));
        QCOMPARE(readFile(path), QByteArray("A"));
        QCOMPARE(DataFiles::readLockByte(path), std::optional<char>('A'));
    }

    void writesIntoMissingFolderFail()
    {
        QTemporaryDir dir;
        const QString gone = dir.filePath(QStringLiteral("gone/"));
        // One string for each writer, so an error text left by one cannot pass for that of
        // another.
        QString e1, e2, e3, e4;
        QVERIFY(!DataFiles::writeNumber(gone + QLatin1String(DataFiles::CurrentVolumeFile), 1, &e1));
        QVERIFY(!DataFiles::writeCompany(gone + QLatin1String(DataFiles::CompanyFile), QStringLiteral("x"), &e2));
        QVERIFY(!DataFiles::writeEmpty(gone + QLatin1String(DataFiles::EmptyMarkerFile), &e3));
        QVERIFY(!DataFiles::writeLockByte(gone + QLatin1String(DataFiles::LockFile), 'A', &e4));
        for (const QString &error : {e1, e2, e3, e4})
            QVERIFY(!error.isEmpty());
        // The writers must not create the folder on their own.
        QVERIFY(!QFileInfo::exists(gone));
    }
};

// Runs with a QCoreApplication, as no window is needed. The .moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestDataFiles)
#include "tst_datafiles.moc"
