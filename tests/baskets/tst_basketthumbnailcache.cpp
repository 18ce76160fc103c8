#include "BasketAnnotation.h"
#include "BasketFixture.h"
#include "BasketThumbnailCache.h"
#include "BasketThumbnailer.h"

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
};

QTEST_GUILESS_MAIN(tst_BasketThumbnailCache)
#include "tst_basketthumbnailcache.moc"
