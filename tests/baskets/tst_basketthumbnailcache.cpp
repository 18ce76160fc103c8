#include "BasketAnnotation.h"
#include "BasketFixture.h"
#include "BasketThumbnailCache.h"
#include "BasketThumbnailer.h"
#include "ThumbnailStore.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

BasketThumbnail madeOf(const BasketFixture &basket, const QString &name, bool decoded,
                       const QString &annotation = {})
{
    BasketThumbnail thumbnail;
    thumbnail.position = 0;
    thumbnail.path = basket.pathOf(name);
    thumbnail.stamp = BasketFileStamp::of(thumbnail.path);
    thumbnail.thumbnail = QImage(4, 4, QImage::Format_RGB32);
    thumbnail.annotation = annotation;
    thumbnail.decoded = decoded;
    return thumbnail;
}

} // namespace

class tst_BasketThumbnailCache : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A picture that could not be decoded (perhaps still being written) is kept only at its
    // last try; what was decoded, and a file that is no picture, are kept at once.
    void undecodedPicturesAreTriedAgain_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("decoded");
        QTest::addColumn<int>("takes"); // the take that keeps it
        QTest::newRow("decoded picture") << QStringLiteral("scan.jpg") << true << 1;
        QTest::newRow("undecoded picture") << QStringLiteral("scan.jpg") << false << BasketThumbnailCache::Attempts;
        QTest::newRow("undecoded other file") << QStringLiteral("letter.pdf") << false << 1;
    }

    void undecodedPicturesAreTriedAgain()
    {
        QFETCH(QString, name);
        QFETCH(bool, decoded);
        QFETCH(int, takes);
        BasketFixture basket;
        basket.writeFile(name, "bytes");
        BasketThumbnailCache cache;
        const BasketThumbnail thumbnail = madeOf(basket, name, decoded);
        for (int take = 1; take < takes; ++take) {
            QVERIFY(!cache.take(thumbnail));
            QVERIFY(!cache.find(thumbnail.stamp));
        }
        QVERIFY(cache.take(thumbnail));
        QVERIFY(cache.find(thumbnail.stamp));
    }

    // What was made of one version of a file is not given for the next: its annotation is
    // then read from the file as it is now.
    void madeBelongsToItsVersion()
    {
        BasketFixture basket;
        basket.writePicture(QStringLiteral("fax.jpg"), QStringLiteral("FIRST FAX OF THE MORNING"));
        BasketThumbnailCache cache;
        BasketEntry entry;
        entry.path = basket.pathOf(QStringLiteral("fax.jpg"));
        QVERIFY(cache.take(madeOf(basket, QStringLiteral("fax.jpg"), true, QStringLiteral("as made"))));
        QCOMPARE(cache.annotationOf(entry), QStringLiteral("as made"));

        basket.writePicture(QStringLiteral("fax.jpg"), QStringLiteral("SECOND FAX, LONGER THAN THE FIRST ONE"));
        QVERIFY(!cache.find(BasketFileStamp::of(entry.path)));
        QCOMPARE(cache.annotationOf(entry), BasketAnnotation::read(entry.path));
        QVERIFY(cache.annotationOf(entry).startsWith(QStringLiteral("SECOND FAX")));
    }

    // Past the budget, only what the rows on show are for is kept.
    void budgetKeepsTheRowsOnShow()
    {
        BasketFixture basket;
        BasketThumbnailCache cache;
        BasketThumbnail thumbnail = madeOf(basket, QStringLiteral("scan.jpg"), true);
        QSet<BasketFileStamp> shown;
        for (int i = 0; i < BasketThumbnailCache::Budget; ++i) {
            thumbnail.stamp.size = i; // another version each time
            QVERIFY(cache.take(thumbnail));
            if (i % 1000 == 0)
                shown.insert(thumbnail.stamp);
        }
        cache.trim(shown);
        QCOMPARE(cache.size(), BasketThumbnailCache::Budget); // within the budget: nothing goes
        thumbnail.stamp.size = -2;
        QVERIFY(cache.take(thumbnail));
        cache.trim(shown);
        QCOMPARE(cache.size(), shown.size());
        for (const BasketFileStamp &stamp : std::as_const(shown))
            QVERIFY(cache.find(stamp));
    }

    // The thumbnailer takes what the disk store keeps for a file's version (another window or
    // run made it) instead of decoding the picture again, and keeps what it decodes; an entry
    // that does not hold up is decoded and kept anew.
    void thumbnailerUsesTheKeptThumbnails_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("kept entry") << false;
        QTest::newRow("damaged entry") << true;
    }

    void thumbnailerUsesTheKeptThumbnails()
    {
        QFETCH(bool, damaged);
        BasketFixture basket;
        basket.writePicture(QStringLiteral("fax.jpg"), QStringLiteral("MORNING FAX"));
        const QString path = QFileInfo(basket.pathOf(QStringLiteral("fax.jpg"))).canonicalFilePath();
        QTemporaryDir cache;
        ThumbnailStore store(cache.path());
        const BasketFileStamp stamp = BasketFileStamp::of(path);
        const ThumbnailStore::Version version{stamp.size, stamp.modifiedNs};
        const auto thumbnailOf = [&] {
            BasketThumbnailer thumbnailer(nullptr, 1, &store);
            QSignalSpy ready(&thumbnailer, &BasketThumbnailer::ready);
            thumbnailer.request(0, path);
            if (!ready.wait(10000))
                return BasketThumbnail();
            return ready.constFirst().constFirst().value<BasketThumbnail>();
        };

        QImage kept(ThumbnailMaker::ThumbnailSize, QImage::Format_RGB32);
        kept.fill(Qt::red); // no decoder makes this of a dark green picture
        QVERIFY(store.store(path, version, ThumbnailMaker::ThumbnailSize, kept));
        if (damaged) {
            QFile entry(store.entryPath(path, version, ThumbnailMaker::ThumbnailSize));
            QVERIFY(entry.open(QIODevice::ReadWrite));
            QVERIFY(entry.resize(entry.size() - 10));
        }
        const BasketThumbnail first = thumbnailOf();
        QVERIFY(first.decoded);
        QVERIFY(first.annotation.startsWith(QStringLiteral("MORNING FAX"))); // still read from the file
        QCOMPARE(first.thumbnail.convertToFormat(QImage::Format_RGB32) == kept, !damaged);
        // Decoded, it is kept: the next thumbnailer gives the same without decoding.
        const QImage made = store.find(path, version, ThumbnailMaker::ThumbnailSize);
        QCOMPARE(made.convertToFormat(QImage::Format_RGB32), first.thumbnail.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(thumbnailOf().thumbnail.convertToFormat(QImage::Format_RGB32), made);
    }
};

QTEST_GUILESS_MAIN(tst_BasketThumbnailCache)
#include "tst_basketthumbnailcache.moc"
