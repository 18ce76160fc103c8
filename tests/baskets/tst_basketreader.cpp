/*
 * Builds small baskets on disk with BasketFixture and checks what BasketReader makes of them. An
 * index record becomes an entry that holds either a path inside the folder or a refusal, and
 * textOf() then reads the file or passes the reason on. Names are written as raw bytes where the
 * record codec could not produce them. Two further groups, on picture extensions and on the
 * printed picture's place, need no basket at all.
 */
#include "BasketFixture.h"
#include "BasketPrinting.h"
#include "BasketReader.h"

#include <QTest>

// Reading a basket's index and texts as the basket window does: what records name, which are
// refused, how text files are read, and what an index that cannot be opened gives.
class TestBasketReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The rows mix slash and backslash forms, because a backslash separates folders in these names
    // even where the platform treats it as an ordinary character.
    void namesLeavingTheFolderAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name"); // the record's name field, as raw bytes
        QTest::newRow("parent, slash") << QByteArray("../secret.txt");
        QTest::newRow("parent, backslash") << QByteArray("..\\secret.txt");
        QTest::newRow("parent inside the name") << QByteArray("scans\\..\\..\\secret.txt");
        QTest::newRow("absolute") << QByteArray("/etc/passwd");
        QTest::newRow("drive") << QByteArray("C:\\x");
        QTest::newRow("drive, relative") << QByteArray("C:x");
        QTest::newRow("server") << QByteArray("\\\\server\\x");
        QTest::newRow("root backslash") << QByteArray("\\secret.txt");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("the folder itself") << QByteArray(".");
        // The length is given because a plain literal would end at the zero byte: 13 bytes of
        // name, the zero and 9 more make 23. The part before the zero alone decides, and it leads
        // out of the folder.
        QTest::newRow("cut at the zero byte to a parent") << QByteArray("..\\secret.txt\0scan1.jpg", 23);
        // 392 bytes without a terminator whose name climbs out of the folder.
        QByteArray full;
        // Stops at 381 bytes, which is 127 times "../", leaving room for the 10 of the file name.
        // That makes 391, and the padding slash fills the last byte, so no zero ends the field.
        while (full.size() + 3 <= 392 - 10)
            full += "../";
        full += "secret.txt";
        full = full.leftJustified(392, '/');
        QTest::newRow("392 bytes, no terminator") << full.left(392);
    }

    void namesLeavingTheFolderAreRefused()
    {
        // The target really exists one level above the basket, so a name that slipped through
        // would find a readable file. The refusal can then not be mistaken for a missing file.
        QFETCH(QByteArray, name);
        BasketFixture basket;
        const QString secret = QDir(basket.root()).filePath(QStringLiteral("secret.txt"));
        QFile outside(secret);
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("outside the basket");
        outside.close();

        // Starting from zero bytes means that a name shorter than the field is terminated without
        // further work.
        QByteArray record(BasketIndexRecord::Size, '\0');
        // Replaces as many bytes as it inserts, so the record keeps its full size; a changed
        // length would shift the record boundary.
        record.replace(BasketIndexRecord::FileNameOffset, qMin<qsizetype>(name.size(), 392), name.left(392));
        basket.appendBytes(record);

        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        const auto entries = reader.entries(0, 1);
        QVERIFY(entries);
        // A refused record still gives an entry instead of being skipped, so the list keeps one
        // entry per record read.
        QCOMPARE(entries->size(), 1);
        const BasketEntry entry = entries->constFirst();
        QVERIFY2(entry.isRefused(), qPrintable(entry.path));
        QVERIFY(!entry.refusal.isEmpty());
        QString error;
        // Reading a refused entry must fail with the refusal itself as the error, not with a
        // message about opening a file.
        QVERIFY(!reader.textOf(entry, &error));
        QCOMPARE(error, entry.refusal);
    }

    // The refused name stays readable inside the Arabic reason: isolated left to right.
    void refusalKeepsTheNameLeftToRight()
    {
        BasketFixture basket;
        basket.appendRecord(QStringLiteral("..\\..\\DataBase\\SUS.db"));
        const auto entries = BasketReader(basket.folder(), BasketFixture::IndexName).entries(0, 1);
        QVERIFY(entries && entries->size() == 1);
        // U+2066 opens a left-to-right isolate and U+2069 closes it. Without the pair, the dots
        // and backslashes would be reordered by the Arabic text around them.
        const QString isolated = QChar(0x2066) + QStringLiteral("..\\..\\DataBase\\SUS.db") + QChar(0x2069);
        QVERIFY2(entries->constFirst().refusal.contains(isolated), qPrintable(entries->constFirst().refusal));
    }

    // Names come out with forward slashes whatever the record used, and a name may fill its 392
    // bytes without a terminator.
    void namesInsideTheFolderAreKept_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << QByteArray("scan1.jpg") << QStringLiteral("scan1.jpg");
        QTest::newRow("subfolder, backslash") << QByteArray("day1\\scan1.jpg") << QStringLiteral("day1/scan1.jpg");
        // What follows the terminator is not part of the name.
        QTest::newRow("rest after the zero byte") << QByteArray("scan1.jpg\0../../x", 17) << QStringLiteral("scan1.jpg");
        QTest::newRow("392 bytes, no terminator") << QByteArray(392, 'a') << QString(392, QLatin1Char('a'));
    }

    void namesInsideTheFolderAreKept()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, relative);
        BasketFixture basket;
        QByteArray record(BasketIndexRecord::Size, '\0');
        // The name is put in uncut, so rows must stay within 392 bytes; a longer one would make
        // the record outgrow its size.
        record.replace(BasketIndexRecord::FileNameOffset, name.size(), name);
        basket.appendBytes(record);
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        const auto entries = reader.entries(0, 1);
        QVERIFY(entries && entries->size() == 1);
        QCOMPARE(entries->constFirst().path, basket.pathOf(relative));
    }

    // Three records and 150 bytes of a fourth make 1350 bytes, which count as 3. Asking for ten
    // from position 1 gives the two that are there, without an error.
    void countsWholeRecordsOnly()
    {
        BasketFixture basket;
        for (int i = 0; i < 3; ++i)
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        BasketIndexRecord half;
        half.fileName = QStringLiteral("scan3.jpg");
        basket.appendBytes(half.encode().left(150)); // the capture program is still writing it
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        QCOMPARE(reader.recordCount(), std::optional<qsizetype>(3));
        const auto entries = reader.entries(1, 10);
        QVERIFY(entries);
        QCOMPARE(entries->size(), 2);
        QCOMPARE(entries->at(0).position, 1);
        // The fixture numbers its records from 0, so the second entry of this range, at position
        // 2, carries sequence 2.
        QCOMPARE(entries->at(1).sequence, 2);
        QCOMPARE(entries->at(1).shownName(), QStringLiteral("scan2.jpg"));
    }

    void indexThatCannotBeOpenedIsReported_data()
    {
        QTest::addColumn<bool>("asFolder");
        QTest::newRow("missing") << false;
        QTest::newRow("a folder in its place") << true;
    }

    // The fixture creates the folder but no index until something is appended, so the missing case
    // needs no setup. In the other case a folder takes the index's path, which exists but cannot
    // be opened as a file.
    void indexThatCannotBeOpenedIsReported()
    {
        QFETCH(bool, asFolder);
        BasketFixture basket;
        if (asFolder)
            QVERIFY(QDir().mkpath(basket.indexPath()));
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        // Retrying is set low first, since no further try can succeed: nothing creates the index
        // while the test runs.
        reader.setRetry(3, 1);
        QString error;
        QVERIFY(!reader.recordCount(&error));
        QVERIFY2(error.contains(QStringLiteral("فهرس السلة")), qPrintable(error));
        // Cleared so that the check on entries() cannot pass on the message left by recordCount().
        error.clear();
        QVERIFY(!reader.entries(0, 5, &error));
        QVERIFY(!error.isEmpty());
    }

    // The last row holds 9999 letters and a two-byte character, 10001 bytes in all, so the limit
    // leaves half a character. That half must not make the whole text count as invalid UTF-8 and
    // be read in the code page.
    void textContents_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("utf-8") << QStringLiteral("خطاب وارد").toUtf8() << QStringLiteral("خطاب وارد");
        // These bytes are not valid UTF-8, because 0xCE must be followed by a continuation byte
        // and 0xD8 is none. That is what sends the reader to the code page.
        QTest::newRow("code page 1256") << QByteArray("\xce\xd8\xc7\xc8") << QStringLiteral("خطاب");
        QTest::newRow("up to the zero byte") << QByteArray("first\0second", 12) << QStringLiteral("first");
        QTest::newRow("first 10000 bytes") << QByteArray(12000, 'x') << QString(10000, QLatin1Char('x'));
        // A two-byte character cut by the limit is left out, and the text stays UTF-8.
        QTest::newRow("utf-8 cut at the limit") << (QByteArray(9999, 'x') + QStringLiteral("خ").toUtf8())
                                                << QString(9999, QLatin1Char('x'));
    }

    void textContents()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        BasketFixture basket;
        basket.writeFile(QStringLiteral("t1.txt"), bytes);
        basket.appendRecord(QStringLiteral("t1.txt"));
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        const auto entries = reader.entries(0, 1);
        QVERIFY(entries && entries->size() == 1);
        QCOMPARE(reader.textOf(entries->constFirst()), std::optional<QString>(expected));
    }

    // A record can be in the index before its file is there. The failure must not stick to the
    // entry or the reader: once the file is written, the same two give its text.
    void missingTextIsReported()
    {
        BasketFixture basket;
        basket.appendRecord(QStringLiteral("later.txt"));
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        reader.setRetry(2, 1);
        const auto entries = reader.entries(0, 1);
        QVERIFY(entries && entries->size() == 1);
        QString error;
        QVERIFY(!reader.textOf(entries->constFirst(), &error));
        QVERIFY(error.contains(QStringLiteral("later.txt")));
        basket.writeFile(QStringLiteral("later.txt"), "now");
        QCOMPARE(reader.textOf(entries->constFirst()), std::optional<QString>(QStringLiteral("now")));
    }

    // Only the path string is examined, so none of these files exists. Case matters, the last
    // extension decides, and a dot in a folder name does not count.
    void viewerPictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        QTest::newRow("jpg") << QStringLiteral("/b/a.jpg") << true;
        QTest::newRow("JPG") << QStringLiteral("/b/a.JPG") << false;
        QTest::newRow("pdf") << QStringLiteral("/b/a.pdf") << false;
        QTest::newRow("tiff") << QStringLiteral("/b/a.scan.tiff") << true;
        QTest::newRow("no extension") << QStringLiteral("/b.jpg/a") << false;
        QTest::newRow("jbg is not the viewer's") << QStringLiteral("/b/a.jbg") << false;
    }

    void viewerPictures()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        QCOMPARE(BasketReader::isViewerPicture(path), picture);
    }

    // The picture keeps its proportions within 1000 x 1340, the page less the path line. The A4
    // scan at full width would be about 1414 high, so the height decides: 1240 * 1340 / 1754 gives
    // 947, and half of the 53 left over gives x = 26.
    void printedPictureRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("expected");
        // Page 1000 x 1400 at 300 x 300 dpi, the picture below a 60-pixel path line.
        QTest::newRow("square picture fills the width") << QSize(800, 800) << QRect(0, 60, 1000, 1000);
        QTest::newRow("A4 scan fits the room below the path") << QSize(1240, 1754) << QRect(26, 60, 947, 1340);
        QTest::newRow("wide picture fills the width") << QSize(2000, 1000) << QRect(0, 60, 1000, 500);
        QTest::newRow("tall picture fits the height, centred") << QSize(500, 2000) << QRect(332, 60, 335, 1340);
        // A default QSize is invalid, with both sides -1, and has to give an empty rectangle
        // instead of a scaled one.
        QTest::newRow("no pixels") << QSize() << QRect();
    }

    void printedPictureRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QRect, expected);
        // Both resolutions are equal, so the expected sizes follow from the pixel proportions
        // alone.
        QCOMPARE(BasketPrinting::pictureRect(picture, QSizeF(300, 300), QSize(1000, 1400), 60), expected);
    }
};

QTEST_GUILESS_MAIN(TestBasketReader)
#include "tst_basketreader.moc"
