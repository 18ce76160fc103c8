/*
 * Checks FileCopyRecord from single bytes up to whole files. The first tests turn records into
 * bytes and back, and pin the offsets that a reader of the list depends on. The next ones cover
 * the length limit of a text field and the path a copy ends up under. The last ones write a list
 * file and its count file, read them back, and then damage one or the other. A reader returns an
 * empty optional on failure and can give the reason through an error pointer.
 */
#include "FileCopyRecord.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The 436-byte copy order: byte layout, code page 1256 texts, fields that refuse a text they
// would cut, and the list and count files.
class TestFileCopyRecord : public QObject
{
    Q_OBJECT

    static QByteArray fileBytes(const QString &path)
    {
        // A file that cannot be opened gives the same empty array as an empty file, so compare the
        // result with expected content.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeBytes(const QString &path, const QByteArray &bytes)
    {
        // The file is closed when this helper returns, which puts the bytes on disk before the
        // caller reads them back.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private Q_SLOTS:
    void layout()
    {
        const FileCopyRecord record{1, QStringLiteral("12&3&"), QStringLiteral("/home/u/مسح.jpg"),
                                    QStringLiteral("/srv/FileServer/Ser2")};
        const QByteArray bytes = record.toBytes();
        // The number takes 4 bytes, the key 50, the source 180 and the destination 202, together
        // 436. The fields therefore start at 0, 4, 54 and 234.
        QCOMPARE(bytes.size(), 436);
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData()), 1);
        QCOMPARE(bytes.mid(4, 6), QByteArray("12&3&\0", 6));
        // The Arabic name is one byte per letter in code page 1256.
        QCOMPARE(bytes.mid(54, 16), QByteArray("/home/u/\xe3\xd3\xcd.jpg\0", 16));
        // The text is 20 bytes and its zero makes 21, so the unused rest of the field starts at
        // 234 + 21 = 255.
        QCOMPARE(bytes.mid(234, 21), QByteArray("/srv/FileServer/Ser2\0", 21));
        // Every byte after a text's terminator is zero.
        QCOMPARE(bytes.mid(10, 44), QByteArray(44, '\0'));
        QCOMPARE(bytes.mid(255), QByteArray(436 - 255, '\0'));
        QCOMPARE(FileCopyRecord::fromBytes(bytes), record);

        const FileCopyRecord copyOut{0, QString(), QStringLiteral("/a/b"), QStringLiteral("/c/d")};
        QCOMPARE(qFromLittleEndian<qint32>(copyOut.toBytes().constData()), 0);
        QCOMPARE(copyOut.toBytes().at(4), '\0');
        QCOMPARE(FileCopyRecord::fromBytes(copyOut.toBytes()), copyOut);
        // One byte short of a record gives a default record, not a partly filled one.
        QCOMPARE(FileCopyRecord::fromBytes(QByteArray(435, 'x')), FileCopyRecord());
    }

    void fits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fieldSize");
        QTest::addColumn<bool>("fits");
        QTest::newRow("179 bytes in the source field") << QString(179, QLatin1Char('a')) << 180 << true;
        QTest::newRow("180 bytes leave no room for the zero") << QString(180, QLatin1Char('a')) << 180 << false;
        QTest::newRow("201 bytes of destination") << QString(201, QLatin1Char('d')) << 202 << true;
        QTest::newRow("202 bytes of destination") << QString(202, QLatin1Char('d')) << 202 << false;
        // In UTF-8 these 49 letters would need 98 bytes. They fit a field of 50 only because the
        // length is counted in code page 1256, with one byte left for the zero.
        QTest::newRow("Arabic, one byte a letter") << QString(49, QChar(0x0645)) << 50 << true;
        // The text is far shorter than the field; it is refused because its characters cannot be
        // written in the code page.
        QTest::newRow("outside code page 1256") << QStringLiteral("/home/文件.txt") << 180 << false;
    }

    void fits()
    {
        QFETCH(QString, text);
        QFETCH(int, fieldSize);
        QFETCH(bool, fits);
        QCOMPARE(FileCopyRecord::fitsField(text, fieldSize), fits);
        // What does not fit is cut at a character boundary and never spills over.
        FileCopyRecord record;
        // The text goes into the source field whatever fieldSize the row names, so the rows of 201
        // and 202 letters overrun its 180 bytes too.
        record.source = text;
        record.key = QStringLiteral("k");
        const QByteArray bytes = record.toBytes();
        // This is byte 54 + 180 - 1 = 233, the last of the source field. It must stay zero, and
        // the destination starting at 234 must still read as empty.
        QCOMPARE(bytes.at(FileCopyRecord::SourceOffset + FileCopyRecord::SourceSize - 1), '\0');
        QCOMPARE(FileCopyRecord::fromBytes(bytes).destination, QString());
    }

    void targetPath()
    {
        const FileCopyRecord file{1, QStringLiteral("12&3&"), QStringLiteral("/in/scan.jpg"), QStringLiteral("/srv/Ser2")};
        // For the archive list the destination is a folder, and the stored name is the key
        // followed by the source's file name.
        QCOMPARE(file.targetPath(FileCopyRecord::List::Archive), QStringLiteral("/srv/Ser2/12&3&scan.jpg"));
        const FileCopyRecord folder{1, QString(), QStringLiteral("/in/a_files/"), QStringLiteral("/srv/Ser2")};
        // The slash at the end of the source is dropped before its last part is taken; otherwise
        // the name would be empty.
        QCOMPARE(folder.targetPath(FileCopyRecord::List::Archive), QStringLiteral("/srv/Ser2/a_files"));
        const FileCopyRecord out{0, QString(), QStringLiteral("/srv/Ser2/12&3&scan.jpg"), QStringLiteral("/out/12&3&scan.jpg")};
        // For a copy-out the destination is already the full path, so nothing is appended to it.
        QCOMPARE(out.targetPath(FileCopyRecord::List::CopyOut), QStringLiteral("/out/12&3&scan.jpg"));
    }

    void listFiles()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("filelist.dat"));
        const QString count = dir.filePath(QStringLiteral("num.txt"));
        const QList<FileCopyRecord> records{
            {1, QStringLiteral("1&1&"), QStringLiteral("/a/x.txt"), QStringLiteral("/s/Ser1")},
            {1, QString(), QStringLiteral("/a/x_files"), QStringLiteral("/s/Ser1")},
        };
        QVERIFY(FileCopyRecord::writeList(list, records));
        QVERIFY(FileCopyRecord::writeCount(count, 2));
        QCOMPARE(fileBytes(list).size(), 2 * 436);
        QCOMPARE(fileBytes(count), QByteArray("2"));
        QCOMPARE(FileCopyRecord::readCount(count), std::optional<int>(2));
        QCOMPARE(FileCopyRecord::readList(list, 2), std::optional(records));
        QCOMPARE(FileCopyRecord::readList(list, 1)->size(), 1); // a count below the records reads that many

        QString error;
        // Three records need 1308 bytes and the file holds 872, so the whole list is refused
        // instead of returning the two that are there.
        QVERIFY(!FileCopyRecord::readList(list, 3, &error));
        QVERIFY(error.contains(QStringLiteral("ناقص")));
        QVERIFY(!FileCopyRecord::readList(dir.filePath(QStringLiteral("missing")), 1, &error));

        QVERIFY(!FileCopyRecord::readCount(dir.filePath(QStringLiteral("none.txt")), &error));
        // Even a line ending after the digit makes the count invalid; writeCount() writes the bare
        // number.
        writeBytes(count, "2\r\n");
        // Clears the reason left by the missing file, so that the check below sees only the one
        // from this call.
        error.clear();
        QVERIFY(!FileCopyRecord::readCount(count, &error));
        QVERIFY(!error.isEmpty());
        // An empty count file is an error and is not read as a count of 0.
        writeBytes(count, "");
        QVERIFY(!FileCopyRecord::readCount(count));
    }

    // A count file from outside can name far more orders than its list holds: the list is
    // refused as short, without asking for count x 436 bytes first.
    void hugeCount_data()
    {
        QTest::addColumn<QByteArray>("count");
        // At 436 bytes a record this count would ask for about 43.6 GB.
        QTest::newRow("99999999") << QByteArray("99999999");
        // Multiplied by 436 this no longer fits in an int, so the size check must not be done in
        // 32 bits.
        QTest::newRow("largest int") << QByteArray("2147483647");
    }

    void hugeCount()
    {
        QFETCH(QByteArray, count);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("filelist.dat"));
        const QString countFile = dir.filePath(QStringLiteral("num.txt"));
        QVERIFY(FileCopyRecord::writeList(list, {{1, QStringLiteral("1&1&"), QStringLiteral("/a/x.txt"),
                                                  QStringLiteral("/s/Ser1")}}));
        writeBytes(countFile, count);
        const std::optional<int> n = FileCopyRecord::readCount(countFile);
        // The count is a valid int and is accepted here; only readList(), which can see the file's
        // size, refuses it.
        QVERIFY(n.has_value());
        QString error;
        QVERIFY(!FileCopyRecord::readList(list, *n, &error));
        // The list holds exactly one record, so 436 is both the record size and the length of the
        // file.
        QVERIFY2(error.contains(QStringLiteral("ناقص")) && error.contains(QStringLiteral("436")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestFileCopyRecord)
#include "tst_filecopyrecord.moc"
