/*
 * Checks the fixed 400-byte records of an index file that another program appends to while it is
 * being read. Some tests compare encode and decode with bytes laid out by hand; others grow a file
 * in a temporary folder and read it from a given record on. The last group turns a stored name
 * into a path under the basket folder, or into an empty path with a reason. The helpers at the top
 * build the bytes and files these tests use.
 */
#include "BasketIndexRecord.h"

#include <QtTest>

namespace {

// A record as the capture program lays it out: sequence, 4 unread bytes, name field.
QByteArray rawRecord(QByteArray sequence, QByteArray nameField)
{
    nameField.append(BasketIndexRecord::FileNameSize - nameField.size(), '\0');
    return sequence + QByteArray("\xAA\xBB\xCC\xDD") + nameField;
}

// Numbers the records from first on. When a file starts with record 0, a record's sequence equals
// its position, which lets the tests state expected positions as sequences.
QByteArray records(int first, int count)
{
    QByteArray bytes;
    for (int i = first; i < first + count; ++i)
        bytes += BasketIndexRecord{i, QStringLiteral("scan%1.jpg").arg(i)}.encode();
    return bytes;
}

// Creates the file on the first call and adds to its end on later ones, as the capture program
// would. The file is closed on return, so a following readFrom sees all the bytes.
void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Append));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

QList<qint32> sequences(const QList<BasketIndexRecord> &list)
{
    QList<qint32> result;
    for (const BasketIndexRecord &record : list)
        result.append(record.sequence);
    return result;
}

} // namespace

// The 400-byte records of a basket's index file: layout, reading while the capture program
// appends, and the rule that keeps a stored name inside the basket folder.
class TestBasketIndexRecord final : public QObject
{
    Q_OBJECT

private slots:
    void decode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<QString>("fileName");
        // "الفاكس\عمل.jpg" in code page 1256; the bytes after the terminator are not part of it.
        QTest::newRow("arabic name") << rawRecord(QByteArray("\x05\0\0\0", 4),
                                                  QByteArray("\xC7\xE1\xDD\xC7\xDF\xD3\\\xDA\xE3\xE1.jpg\0zz", 17))
                                     << 5 << QStringLiteral("الفاكس\\عمل.jpg");
        // The bytes 10 27 00 00 are 0x2710, or 10000, lowest byte first. A name of 392 bytes
        // leaves no room for a terminator, so decode has to stop at the end of the field.
        QTest::newRow("name fills the field") << rawRecord(QByteArray("\x10\x27\0\0", 4), QByteArray(392, 'a'))
                                              << 10000 << QString(392, QLatin1Char('a'));
        QTest::newRow("negative sequence") << rawRecord(QByteArray("\xFE\xFF\xFF\xFF"), "x.txt")
                                           << -2 << QStringLiteral("x.txt");
        // Only the top bit is set, which is INT_MIN for a signed number. The length of 4 is given
        // because the literal starts with a zero byte.
        QTest::newRow("lowest sequence") << rawRecord(QByteArray("\0\0\0\x80", 4), "x.txt")
                                         << int(INT_MIN) << QStringLiteral("x.txt");
        QTest::newRow("empty name") << rawRecord(QByteArray("\0\0\0\0", 4), QByteArray())
                                    << 0 << QString();
    }
    void decode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, sequence);
        QFETCH(QString, fileName);
        // Guards the test data itself: a row with a wrongly sized field fails here and not as a
        // puzzling decode error.
        QCOMPARE(bytes.size(), BasketIndexRecord::Size);
        const BasketIndexRecord record = BasketIndexRecord::decode(bytes);
        QCOMPARE(record.sequence, sequence);
        QCOMPARE(record.fileName, fileName);
    }

    void encodeMatchesTheLayoutAndCutsLongNames()
    {
        const BasketIndexRecord arabic{-2, QStringLiteral("الفاكس\\عمل.jpg")};
        const QByteArray bytes = arabic.encode();
        // encode writes zeros into the four bytes that decode skips, so the filler from rawRecord
        // is replaced before comparing.
        QCOMPARE(bytes, rawRecord(QByteArray("\xFE\xFF\xFF\xFF"),
                                  QByteArray("\xC7\xE1\xDD\xC7\xDF\xD3\\\xDA\xE3\xE1.jpg"))
                            .replace(4, 4, QByteArray(4, '\0')));
        QCOMPARE(BasketIndexRecord::decode(bytes), arabic);

        // Of 500 letters, one byte each, 391 are kept and the last byte is the terminator. encode
        // thus keeps one byte less than decode accepts, which also reads a name that fills all
        // 392.
        const QByteArray cut = BasketIndexRecord{1, QString(500, QChar(0x0646))}.encode();
        QCOMPARE(cut.size(), BasketIndexRecord::Size);
        QCOMPARE(cut.at(BasketIndexRecord::Size - 1), '\0');
        QCOMPARE(BasketIndexRecord::decode(cut).fileName, QString(391, QChar(0x0646)));
    }

    void partialRecordWaitsForTheRest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.dat"));
        const QByteArray third = records(2, 1);
        // Two full records and 150 of the 400 bytes of a third, as if the writer were caught
        // halfway.
        append(path, records(0, 2) + third.left(150));

        QString error;
        // The unfinished tail is left out without an error, because it is a normal state while the
        // file grows.
        QCOMPARE(sequences(BasketIndexRecord::readFrom(path, 0, &error)), QList<qint32>({0, 1}));
        QVERIFY(error.isEmpty());

        append(path, third.mid(150));
        // Reading resumes at 2, the number of records already received. The third record now
        // appears whole, since the remaining 250 bytes have arrived.
        const QList<BasketIndexRecord> added = BasketIndexRecord::readFrom(path, 2, &error);
        QVERIFY(error.isEmpty());
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first(), (BasketIndexRecord{2, QStringLiteral("scan2.jpg")}));
    }

    void readFromPosition_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<QList<qint32>>("expected");
        QTest::newRow("start") << 0 << QList<qint32>({0, 1, 2, 3, 4});
        QTest::newRow("middle") << 3 << QList<qint32>({3, 4});
        QTest::newRow("last") << 4 << QList<qint32>({4});
        // Starting at or beyond the end gives an empty list and no error, so a reader can keep
        // asking for new records.
        QTest::newRow("all seen") << 5 << QList<qint32>();
        QTest::newRow("past the end") << 9 << QList<qint32>();
    }
    void readFromPosition()
    {
        QFETCH(int, first);
        QFETCH(QList<qint32>, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.dat"));
        append(path, records(0, 5));
        QString error;
        QCOMPARE(sequences(BasketIndexRecord::readFrom(path, first, &error)), expected);
        QVERIFY(error.isEmpty());
    }

    void unreadableFile_data()
    {
        QTest::addColumn<bool>("asFolder");
        // A missing index file is an error here, whereas AgencyRecord::readAll treats a missing
        // file as an empty list.
        QTest::newRow("missing") << false;
        QTest::newRow("folder in its place") << true;
    }
    void unreadableFile()
    {
        QFETCH(bool, asFolder);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("index.dat"));
        if (asFolder)
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("index.dat")));
        QString error;
        QVERIFY(BasketIndexRecord::readFrom(path, 0, &error).isEmpty());
        // The message has to name the file, with the separators of the platform.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    }

    void filePath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: refused
        const QString basket = QStringLiteral("/srv/basket");
        QTest::newRow("plain name") << basket << QStringLiteral("scan1.jpg") << QStringLiteral("/srv/basket/scan1.jpg");
        // Stored names separate folders with a backslash, which must become a slash in the result
        // on any platform.
        QTest::newRow("subfolder") << basket << QStringLiteral("2024\\scan1.jpg") << QStringLiteral("/srv/basket/2024/scan1.jpg");
        QTest::newRow("arabic subfolder") << basket << QStringLiteral("الفاكس\\عمل.jpg") << QStringLiteral("/srv/basket/الفاكس/عمل.jpg");
        QTest::newRow("folder with trailing slash") << QStringLiteral("/srv/basket/") << QStringLiteral("a.jpg") << QStringLiteral("/srv/basket/a.jpg");
        // The "." part and the empty part between the doubled backslashes vanish, leaving a/b.jpg.
        QTest::newRow("dot and doubled separators") << basket << QStringLiteral("a\\.\\\\b.jpg") << QStringLiteral("/srv/basket/a/b.jpg");
        // Only "." and ".." have a special meaning; a check for names that merely begin with two
        // dots would wrongly refuse this one.
        QTest::newRow("three dots is a name") << basket << QStringLiteral("...") << QStringLiteral("/srv/basket/...");
        QTest::newRow("absolute") << basket << QStringLiteral("/etc/passwd") << QString();
        QTest::newRow("root of the drive") << basket << QStringLiteral("\\etc\\passwd") << QString();
        // Outside Windows this would pass as a relative path, so the drive letter has to be
        // refused explicitly.
        QTest::newRow("drive letter") << basket << QStringLiteral("C:\\scan\\a.jpg") << QString();
        QTest::newRow("network share") << basket << QStringLiteral("\\\\server\\share\\a.jpg") << QString();
        QTest::newRow("parent") << basket << QStringLiteral("..\\x") << QString();
        // The first ".." only cancels "a"; the second leaves the basket. Looking at the start of
        // the name alone would miss this.
        QTest::newRow("climbs past the folder") << basket << QStringLiteral("a\\..\\..\\x") << QString();
        QTest::newRow("parent with forward slash") << basket << QStringLiteral("a/../../x") << QString();
        QTest::newRow("empty name") << basket << QString() << QString();
        // A name that resolves to the basket folder names no file in it, and is refused like an
        // empty one.
        QTest::newRow("the folder itself") << basket << QStringLiteral(".") << QString();
        QTest::newRow("no folder") << QString() << QStringLiteral("a.jpg") << QString();
    }
    void filePath()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QString reason;
        const QString path = BasketIndexRecord{0, name}.filePath(folder, &reason);
        QCOMPARE(path, expected);
        // Exactly one of the two is filled: a path on success, or a reason on refusal.
        QCOMPARE(reason.isEmpty(), !expected.isEmpty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The include below it brings in
// the moc output, which a Q_OBJECT class declared in a .cpp file needs in order to link.
QTEST_GUILESS_MAIN(TestBasketIndexRecord)
#include "tst_basketindexrecord.moc"
