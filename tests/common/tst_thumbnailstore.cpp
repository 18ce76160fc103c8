#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <fcntl.h>
#include <unistd.h>

#include "Sha256.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

namespace {

constexpr QSize Box = ThumbnailMaker::ThumbnailSize;

QString writePicture(const QString &path, QColor colour, QSize size = QSize(400, 300))
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    picture.save(path, "PNG");
    return path;
}

// A thumbnail no decoder would make of the pictures here.
QImage marked(QColor colour)
{
    QImage image(Box, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(3, 4, qRgb(1, 2, 3));
    return image;
}

bool setModified(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

ThumbnailStore::Version versionOf(const QString &path)
{
    ThumbnailStore::Version version;
    ThumbnailStore::versionOf(path, &version);
    return version;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

// The thumbnails kept on the disk by file version, which the basket and report windows use.
class tst_ThumbnailStore final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Made once: another store on the same folder (another window, a later run) finds it.
    void keptThumbnailIsFoundAfterReopening()
    {
        QTemporaryDir dir;
        const QString picture = writePicture(dir.filePath(QStringLiteral("scan.png")), Qt::darkBlue);
        const QString folder = dir.filePath(QStringLiteral("cache"));
        QImage made;
        {
            ThumbnailStore store(folder);
            made = store.make(picture);
            QCOMPARE(made.size(), Box);
            QVERIFY(QFile::exists(store.entryPath(picture, versionOf(picture), Box)));
        }
        ThumbnailStore again(folder);
        const QImage found = again.find(picture, versionOf(picture), Box);
        QVERIFY(!found.isNull());
        QCOMPARE(found.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));
        // What make() gives is the kept thumbnail, not a new decoding.
        QVERIFY(again.store(picture, versionOf(picture), Box, marked(Qt::red)));
        QCOMPARE(again.make(picture), marked(Qt::red));
        // Another box is another entry.
        QVERIFY(again.find(picture, versionOf(picture), ThumbnailMaker::LargeSize).isNull());
        // The folder is the user's own.
        QCOMPARE(QFile::permissions(folder) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
    }

    // A file of the same path that changed (its size or only its time) is another version:
    // what was kept of the old one is not given for it.
    void changedFileIsMadeAgain_data()
    {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("rewritten, another size") << false;
        QTest::newRow("touched, same size") << true;
    }

    void changedFileIsMadeAgain()
    {
        QFETCH(bool, sameSize);
        QTemporaryDir dir;
        const QString picture = writePicture(dir.filePath(QStringLiteral("scan.png")), Qt::darkBlue);
        QVERIFY(setModified(picture, 1700000000));
        ThumbnailStore store(dir.filePath(QStringLiteral("cache")));
        QVERIFY(store.store(picture, versionOf(picture), Box, marked(Qt::red)));
        QCOMPARE(store.make(picture), marked(Qt::red));

        const qint64 oldSize = versionOf(picture).size;
        if (sameSize)
            QVERIFY(setModified(picture, 1700000100));
        else
            writePicture(picture, Qt::darkGreen, QSize(500, 300));
        QCOMPARE(versionOf(picture).size == oldSize, sameSize);
        QVERIFY(store.find(picture, versionOf(picture), Box).isNull());
        const QImage made = store.make(picture);
        QCOMPARE(made.size(), Box);
        QVERIFY(made != marked(Qt::red));
        QCOMPARE(store.find(picture, versionOf(picture), Box).convertToFormat(QImage::Format_RGB32),
                 made.convertToFormat(QImage::Format_RGB32));
    }

    // An entry is outside bytes: whatever was done to it, it is refused (never a crash, never
    // a wrong picture), removed, and the thumbnail made and kept again.
    void damagedEntryIsMadeAgain_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated") << QStringLiteral("truncate");
        QTest::newRow("empty") << QStringLiteral("empty");
        QTest::newRow("a pixel byte changed") << QStringLiteral("flip");
        QTest::newRow("the digest changed") << QStringLiteral("digest");
        QTest::newRow("another file's entry under its name") << QStringLiteral("foreign");
        QTest::newRow("pixels announced larger, digest right") << QStringLiteral("announce");
        QTest::newRow("garbage of the maximum size") << QStringLiteral("huge");
        QTest::newRow("a link to another file") << QStringLiteral("link");
        QTest::newRow("a pipe") << QStringLiteral("pipe");
    }

    void damagedEntryIsMadeAgain()
    {
        QFETCH(QString, damage);
        QTemporaryDir dir;
        const QString picture = writePicture(dir.filePath(QStringLiteral("scan.png")), Qt::darkBlue);
        const QString other = writePicture(dir.filePath(QStringLiteral("other.png")), Qt::yellow);
        ThumbnailStore store(dir.filePath(QStringLiteral("cache")));
        const ThumbnailStore::Version version = versionOf(picture);
        const QImage made = store.make(picture);
        QVERIFY(store.store(other, versionOf(other), Box, marked(Qt::red)));
        const QString entry = store.entryPath(picture, version, Box);
        QByteArray bytes = bytesOf(entry);
        QVERIFY(bytes.size() > 200);

        if (damage == QLatin1String("truncate")) {
            writeBytes(entry, bytes.left(bytes.size() / 2));
        } else if (damage == QLatin1String("empty")) {
            writeBytes(entry, QByteArray());
        } else if (damage == QLatin1String("flip")) {
            bytes[bytes.size() - 80] = char(bytes.at(bytes.size() - 80) ^ 0x10);
            writeBytes(entry, bytes);
        } else if (damage == QLatin1String("digest")) {
            bytes[bytes.size() - 1] = bytes.at(bytes.size() - 1) == '0' ? '1' : '0';
            writeBytes(entry, bytes);
        } else if (damage == QLatin1String("foreign")) {
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::copy(store.entryPath(other, versionOf(other), Box), entry));
        } else if (damage == QLatin1String("announce")) {
            // The four bytes before the zlib stream announce the inflated size: made huge, and
            // the digest made right again, so that only the size check stands in the way.
            const QByteArray record = bytes.left(bytes.size() - 64);
            const QByteArray packed = qCompress(QByteArray(Box.width() * Box.height() * 4, '\xff'), 6);
            const qsizetype at = record.indexOf(packed.left(4));
            QVERIFY(at > 0);
            QByteArray forged = record;
            forged[at] = '\x7f';
            writeBytes(entry, forged + Sha256::hexOf(forged));
        } else if (damage == QLatin1String("huge")) {
            writeBytes(entry, QByteArray(8 * 1024 * 1024, 'x'));
        } else if (damage == QLatin1String("link")) {
            QVERIFY(QFile::remove(entry));
            QVERIFY(QFile::link(store.entryPath(other, versionOf(other), Box), entry));
        } else if (damage == QLatin1String("pipe")) {
            QVERIFY(QFile::remove(entry));
            QCOMPARE(::mkfifo(QFile::encodeName(entry).constData(), 0600), 0);
        }

        QVERIFY(store.find(picture, version, Box).isNull());
        QVERIFY(!QFileInfo(entry).isSymLink());
        const QImage again = store.make(picture);
        QCOMPARE(again.convertToFormat(QImage::Format_RGB32), made.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(store.find(picture, version, Box).convertToFormat(QImage::Format_RGB32),
                 made.convertToFormat(QImage::Format_RGB32));
        // The other entry (a link's target) is untouched.
        QCOMPARE(store.find(other, versionOf(other), Box), marked(Qt::red));
    }

    // A file that could not be decoded is not kept: it may be a picture still being written.
    void undecodedFileIsNotKept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("half.png"));
        writeBytes(path, QByteArray("\x89PNG\r\n\x1a\n", 8));
        ThumbnailStore store(dir.filePath(QStringLiteral("cache")));
        QCOMPARE(store.make(path).size(), Box);
        QVERIFY(!QFile::exists(store.entryPath(path, versionOf(path), Box)));
    }

    // Past the budget the entries used least recently go, down to three quarters of it; a
    // hit counts as a use.
    void budgetEvictsTheLeastRecentlyUsed()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("cache"));
        QStringList pictures;
        for (int i = 0; i < 10; ++i)
            pictures.append(writePicture(dir.filePath(QStringLiteral("scan%1.png").arg(i)), QColor(20 * i, 0, 0)));
        qint64 entryBytes = 0;
        {
            ThumbnailStore probe(dir.filePath(QStringLiteral("probe")));
            QVERIFY(probe.store(pictures.at(0), versionOf(pictures.at(0)), Box, marked(Qt::red)));
            entryBytes = probe.bytesHeld();
        }
        ThumbnailStore store(folder, entryBytes * 4 + entryBytes / 2); // room for four
        for (int i = 0; i < 4; ++i) {
            QVERIFY(store.store(pictures.at(i), versionOf(pictures.at(i)), Box, marked(Qt::red)));
            // Entry times a second apart, oldest first, as a day of work would leave them.
            QVERIFY(setModified(store.entryPath(pictures.at(i), versionOf(pictures.at(i)), Box), 1700000000 + i));
        }
        // The oldest is used again: it is the newest now.
        QVERIFY(!store.find(pictures.at(0), versionOf(pictures.at(0)), Box).isNull());
        QVERIFY(store.store(pictures.at(4), versionOf(pictures.at(4)), Box, marked(Qt::red)));

        QVERIFY(store.bytesHeld() <= store.budget() / 4 * 3);
        const auto kept = [&](int i) { return !store.find(pictures.at(i), versionOf(pictures.at(i)), Box).isNull(); };
        QVERIFY(kept(4));
        QVERIFY(kept(0));
        QVERIFY(!kept(1));
        QVERIFY(!kept(2));
    }
};

QTEST_GUILESS_MAIN(tst_ThumbnailStore)
#include "tst_thumbnailstore.moc"
