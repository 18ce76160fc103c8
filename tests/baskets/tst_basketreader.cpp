#include "BasketAnnotation.h"
#include "BasketFixture.h"
#include "BasketPrinting.h"
#include "BasketReader.h"
#include "BasketThumbnailer.h"
#include "ContainedFile.h"
#include "Cp1256.h"

#include <QSignalSpy>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The access time of a file, in nanoseconds; -1 when it cannot be had.
qint64 accessTime(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec;
}

// Sets a file's access time far back, so that any later read shows (the file system updates
// an access time older than a day even under relatime).
bool ageAccessTime(const QString &path)
{
    const struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool link(const QString &target, const QString &linkPath)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) == 0;
}

} // namespace

// Reading a basket's index and texts as the basket window does: what records name, which are
// refused, how text files are read, and what an index that cannot be opened gives.
class TestBasketReader : public QObject
{
    Q_OBJECT

    // Puts what trap names into the basket: links that lead out (relative, absolute, through
    // a chain or a folder), a dangling link, a pipe, a device, or a folder where a file is
    // named. false (with the row skipped) where the system does not let the test make it.
    static bool placeTrap(const BasketFixture &basket, const QString &trap, const QStringList &secrets)
    {
        const QString scan = basket.pathOf(QStringLiteral("scan.jpg"));
        bool made = true;
        if (trap == QLatin1String("link out"))
            made = link(QStringLiteral("../secret.jpg"), scan);
        else if (trap == QLatin1String("link out, absolute"))
            made = link(secrets.at(0), scan);
        else if (trap == QLatin1String("link chain"))
            made = link(QStringLiteral("next.jpg"), scan)
                   && link(QStringLiteral("../secret.jpg"), basket.pathOf(QStringLiteral("next.jpg")));
        else if (trap == QLatin1String("linked folder"))
            made = link(QFileInfo(secrets.at(1)).absolutePath(), basket.pathOf(QStringLiteral("day1")));
        else if (trap == QLatin1String("link to parent"))
            made = link(QStringLiteral(".."), basket.pathOf(QStringLiteral("up")));
        else if (trap == QLatin1String("dangling link"))
            made = link(QStringLiteral("not-yet.jpg"), scan);
        else if (trap == QLatin1String("pipe"))
            made = ::mkfifo(QFile::encodeName(scan).constData(), 0600) == 0;
        else if (trap == QLatin1String("link to pipe"))
            made = ::mkfifo(QFile::encodeName(basket.pathOf(QStringLiteral("pipe"))).constData(), 0600) == 0
                   && link(QStringLiteral("pipe"), scan);
        else if (trap == QLatin1String("link to device"))
            made = link(QStringLiteral("/dev/zero"), scan);
        else if (trap == QLatin1String("folder"))
            made = QDir().mkpath(scan);
        else if (trap == QLatin1String("device")) {
            if (::mknod(QFile::encodeName(scan).constData(), S_IFCHR | 0600, makedev(1, 5)) != 0) {
                QTest::qSkip("device nodes can only be made with CAP_MKNOD", __FILE__, __LINE__);
                return false;
            }
        }
        if (!made)
            QTest::qFail(qPrintable(QStringLiteral("could not place ") + trap), __FILE__, __LINE__);
        return made;
    }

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

    // What a hostile side of the share can leave in a basket besides names that climb: links
    // out of the folder, a path through a linked folder, pipes, devices, names whose code page
    // 1256 bytes decode to control or direction characters. Every such record is refused with
    // a reason, and no file outside the basket is read. "afterListing" rows put the trap in
    // place of a regular file after its record was read, as a capture program's side could
    // between two reads; the file is then never opened either.
    void hostileRecordsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("name");   // the record's name field, as raw bytes
        QTest::addColumn<QString>("trap");      // what else the basket holds (see placeTrap)
        QTest::addColumn<bool>("afterListing");

        QTest::newRow("link to a file outside") << QByteArray("scan.jpg") << "link out" << false;
        QTest::newRow("link to an absolute path outside") << QByteArray("scan.jpg") << "link out, absolute" << false;
        QTest::newRow("chain of links leading out") << QByteArray("scan.jpg") << "link chain" << false;
        QTest::newRow("path through a linked folder") << QByteArray("day1\\secret.jpg") << "linked folder" << false;
        QTest::newRow("path through a link to the parent") << QByteArray("up\\secret.jpg") << "link to parent" << false;
        QTest::newRow("dangling link") << QByteArray("scan.jpg") << "dangling link" << false;
        QTest::newRow("named pipe") << QByteArray("scan.jpg") << "pipe" << false;
        QTest::newRow("named pipe behind a link inside") << QByteArray("scan.jpg") << "link to pipe" << false;
        QTest::newRow("device through a link") << QByteArray("scan.jpg") << "link to device" << false;
        QTest::newRow("device node") << QByteArray("scan.jpg") << "device" << false;
        QTest::newRow("a folder, not a file") << QByteArray("scan.jpg") << "folder" << false;
        QTest::newRow("climbing name") << QByteArray("..\\secret.jpg") << "" << false;
        QTest::newRow("absolute name") << QByteArray("/secret.jpg") << "" << false;
        QTest::newRow("left-to-right mark (0xFD) hiding a climb")
            << QByteArray("\xFD..\\secret.jpg") << "" << false;
        QTest::newRow("right-to-left mark (0xFE)") << QByteArray("scan\xFE.jpg") << "" << false;
        QTest::newRow("escape (0x1B)") << QByteArray("scan\x1B[2J.jpg") << "" << false;
        QTest::newRow("line feed (0x0A)") << QByteArray("scan\n.jpg") << "" << false;
        QTest::newRow("delete (0x7F)") << QByteArray("scan\x7F.jpg") << "" << false;
        QTest::newRow("file replaced by a link out") << QByteArray("scan.jpg") << "link out" << true;
        QTest::newRow("file replaced by a pipe") << QByteArray("scan.jpg") << "pipe" << true;
        QTest::newRow("folder on the way replaced by a link out") << QByteArray("day1\\secret.jpg")
                                                                  << "linked folder" << true;
    }

    void hostileRecordsAreRefused()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, trap);
        QFETCH(bool, afterListing);
        BasketFixture basket;
        // The files outside: a picture beside the basket folder and one in a folder of its own,
        // both carrying an annotation that must never show.
        const QString outsideFolder = QDir(basket.root()).filePath(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outsideFolder));
        const QStringList secrets{QDir(basket.root()).filePath(QStringLiteral("secret.jpg")),
                                  QDir(outsideFolder).filePath(QStringLiteral("secret.jpg"))};
        for (const QString &secret : secrets) {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(secret, "JPG"));
            QFile file(secret);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = BasketFixture::withAnnotation(file.readAll(), QStringLiteral("OUTSIDE"));
            file.close();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
            file.close();
        }

        QByteArray record(BasketIndexRecord::Size, '\0');
        record.replace(BasketIndexRecord::FileNameOffset, name.size(), name);
        basket.appendBytes(record);
        BasketReader reader(basket.folder(), BasketFixture::IndexName);
        reader.setRetry(2, 1);

        if (afterListing) {
            // A regular file was there when the record was read.
            basket.writePicture(QString::fromLatin1(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
            const auto listed = reader.entries(0, 1);
            QVERIFY(listed && listed->size() == 1);
            QVERIFY2(!listed->constFirst().isRefused(), qPrintable(listed->constFirst().refusal));
            if (name.startsWith("day1"))
                QVERIFY(QDir(basket.pathOf(QStringLiteral("day1"))).removeRecursively());
            else
                QVERIFY(QFile::remove(basket.pathOf(QStringLiteral("scan.jpg"))));
        }
        if (!placeTrap(basket, trap, secrets))
            return; // skipped
        for (const QString &secret : secrets)
            QVERIFY(ageAccessTime(secret));
        QList<qint64> aged;
        for (const QString &secret : secrets)
            aged.append(accessTime(secret));

        BasketEntry entry;
        if (afterListing) {
            // Read before the trap was placed: the reader's entry as the window keeps it.
            entry.position = 0;
            entry.fileName = Cp1256::decode(name);
            entry.path = basket.pathOf(QString::fromLatin1(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
        } else {
            const auto entries = reader.entries(0, 1);
            QVERIFY(entries && entries->size() == 1);
            entry = entries->constFirst();
            QVERIFY2(entry.isRefused(), qPrintable(entry.path));
            QVERIFY(!entry.refusal.isEmpty());
        }
        for (const QString &secret : secrets)
            QVERIFY(entry.path != secret);

        // Each way the basket window reads a record's file gets nothing, and at once.
        QString error;
        QVERIFY(!reader.textOf(entry, &error));
        QVERIFY(!error.isEmpty());
        if (!afterListing)
            QCOMPARE(error, entry.refusal);
        if (afterListing) {
            QVERIFY(!ContainedFile::recheck(entry.path).isEmpty());
            QCOMPARE(BasketAnnotation::read(entry.path), QString());
            BasketThumbnailer thumbnailer;
            QSignalSpy ready(&thumbnailer, &BasketThumbnailer::ready);
            thumbnailer.request(0, entry.path);
            QVERIFY(ready.wait(5000));
            const auto thumbnail = ready.constFirst().constFirst().value<BasketThumbnail>();
            QVERIFY(!thumbnail.decoded);
            QCOMPARE(thumbnail.annotation, QString());
            QVERIFY(thumbnailer.stop(2000));
        }

        // Nothing outside was read: the access times stand, while a read of the file itself
        // does move them (on a file system that keeps them at all).
        for (qsizetype i = 0; i < secrets.size(); ++i) {
            const qint64 after = accessTime(secrets.at(i));
            QFile file(secrets.at(i));
            QVERIFY(file.open(QIODevice::ReadOnly));
            file.readAll();
            file.close();
            if (accessTime(secrets.at(i)) != aged.at(i))
                QVERIFY2(after == aged.at(i), qPrintable(secrets.at(i) + QStringLiteral(" was read")));
        }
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

    void namesInsideTheFolderAreKept_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("relative");
        QTest::newRow("plain") << QByteArray("scan1.jpg") << QStringLiteral("scan1.jpg");
        QTest::newRow("subfolder, backslash") << QByteArray("day1\\scan1.jpg") << QStringLiteral("day1/scan1.jpg");
        // What follows the terminator is not part of the name.
        QTest::newRow("rest after the zero byte") << QByteArray("scan1.jpg\0../../x", 17) << QStringLiteral("scan1.jpg");
        QTest::newRow("392 bytes, no terminator") << QByteArray(392, 'a') << QString(392, QLatin1Char('a'));
        // The zero-width non-joiner (0x9D) belongs in Persian words; it is no control character.
        const QByteArray persian("\xE3\xED\x9D\xCE\xE6\xC7\xE5\xE3.jpg");
        QTest::newRow("persian name with a zero-width non-joiner") << persian << Cp1256::decode(persian);
        // A link that stays inside the basket is followed; the path is the file it leads to.
        QTest::newRow("link inside the basket") << QByteArray("inside-link.jpg") << QStringLiteral("day2/real.jpg");
    }

    void namesInsideTheFolderAreKept()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, relative);
        BasketFixture basket;
        basket.writePicture(QStringLiteral("day2/real.jpg"));
        QVERIFY(link(QStringLiteral("day2/real.jpg"), basket.pathOf(QStringLiteral("inside-link.jpg"))));
        QByteArray record(BasketIndexRecord::Size, '\0');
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
