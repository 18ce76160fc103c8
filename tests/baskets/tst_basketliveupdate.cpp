#include "BasketFixture.h"
#include "BasketLiveUpdate.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

QList<int> sequencesOf(const QList<BasketEntry> &entries)
{
    QList<int> sequences;
    for (const BasketEntry &entry : entries)
        sequences.append(entry.sequence);
    return sequences;
}

QStringList namesOf(const QList<BasketEntry> &entries)
{
    QStringList names;
    for (const BasketEntry &entry : entries)
        names.append(entry.fileName);
    return names;
}

QList<int> range(int from, int to)
{
    QList<int> values;
    for (int value = from; from <= to ? value <= to : value >= to; value += from <= to ? 1 : -1)
        values.append(value);
    return values;
}

// The capture program starts its index anew: records of names, sequence numbers from 0.
void startNewIndex(const BasketFixture &basket, const QStringList &names)
{
    QFile index(basket.indexPath());
    QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < names.size(); ++i) {
        BasketIndexRecord record;
        record.sequence = i;
        record.fileName = names.at(i);
        index.write(record.encode());
    }
}

// The reader as the window has it: one attempt per look, the next tick is the retry.
struct Follower
{
    Follower(const BasketFixture &basket, BasketPager::Kind kind)
        : reader(basket.folder(), BasketFixture::IndexName)
        , live(reader, kind)
    {
        reader.setRetry(1, 0);
    }
    BasketReader reader;
    BasketLiveUpdate live;
};

} // namespace

class tst_BasketLiveUpdate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A tick takes the records appended since the last look, each once and in file order; an
    // image page keeps its newest PageSize rows and loads none that would leave it at once.
    void tickTakesTheAppendedRecords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("atOpening");
        QTest::addColumn<int>("appended");
        QTest::addColumn<QList<int>>("opened"); // top row first
        QTest::addColumn<QList<int>>("added");  // file order
        QTest::addColumn<qsizetype>("removedFromBottom");
        const int image = int(BasketPager::Kind::Image);
        QTest::newRow("image, page not full") << image << 5 << 3 << range(4, 0) << range(5, 7) << qsizetype(0);
        QTest::newRow("image, page full") << image << 12 << 3 << range(11, 0) << range(12, 14) << qsizetype(3);
        QTest::newRow("image, more than a page") << image << 12 << 20 << range(11, 0) << range(20, 31) << qsizetype(12);
        QTest::newRow("image, empty at opening") << image << 0 << 2 << QList<int>() << range(0, 1) << qsizetype(0);
        QTest::newRow("text") << int(BasketPager::Kind::Text) << 3 << 3 << range(2, 0) << range(3, 5) << qsizetype(0);
    }

    void tickTakesTheAppendedRecords()
    {
        QFETCH(int, kind);
        QFETCH(int, atOpening);
        QFETCH(int, appended);
        QFETCH(QList<int>, opened);
        QFETCH(QList<int>, added);
        QFETCH(qsizetype, removedFromBottom);
        BasketFixture basket;
        for (int i = 0; i < atOpening; ++i)
            basket.appendRecord(QStringLiteral("f%1.jpg").arg(i));
        Follower follower(basket, BasketPager::Kind(kind));
        const BasketLiveUpdate::Change opening = follower.live.open();
        QVERIFY(opening.replaced);
        QCOMPARE(sequencesOf(opening.entries), opened);

        for (int i = atOpening; i < atOpening + appended; ++i)
            basket.appendRecord(QStringLiteral("f%1.jpg").arg(i));
        const std::optional<BasketLiveUpdate::Change> tick = follower.live.tick();
        QVERIFY(tick);
        QVERIFY(!tick->replaced);
        QCOMPARE(sequencesOf(tick->entries), added);
        QCOMPARE(tick->removedFromBottom, removedFromBottom);
        QCOMPARE(follower.live.recordCount(), qsizetype(atOpening + appended));

        const std::optional<BasketLiveUpdate::Change> again = follower.live.tick();
        QVERIFY(again && again->isEmpty());
    }

    // The capture program starts a new index. When the record at the last position seen is
    // another one (or gone), the new index is shown as at opening; when it is the same record
    // again, only the records after it are new (the files' versions tell the rest).
    void newIndexIsShownAsAtOpening_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("newNames");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QStringList>("entries");
        const int image = int(BasketPager::Kind::Image);
        const int text = int(BasketPager::Kind::Text);
        const QStringList fewer{QStringLiteral("fax0.jpg"), QStringLiteral("fax1.jpg")};
        const QStringList more{QStringLiteral("fax0.jpg"), QStringLiteral("fax1.jpg"), QStringLiteral("fax2.jpg"),
                               QStringLiteral("fax3.jpg")};
        const QStringList same{QStringLiteral("scan0.jpg"), QStringLiteral("scan1.jpg"), QStringLiteral("scan2.jpg"),
                               QStringLiteral("scan3.jpg")};
        QTest::newRow("image, fewer records") << image << fewer << true << QStringList{"fax1.jpg", "fax0.jpg"};
        QTest::newRow("image, other names") << image << more << true
                                            << QStringList{"fax3.jpg", "fax2.jpg", "fax1.jpg", "fax0.jpg"};
        QTest::newRow("image, same records and one") << image << same << false << QStringList{"scan3.jpg"};
        QTest::newRow("text, fewer records") << text << fewer << true << QStringList{"fax1.jpg", "fax0.jpg"};
        QTest::newRow("text, other names") << text << more << true
                                           << QStringList{"fax3.jpg", "fax2.jpg", "fax1.jpg", "fax0.jpg"};
    }

    void newIndexIsShownAsAtOpening()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, newNames);
        QFETCH(bool, replaced);
        QFETCH(QStringList, entries);
        BasketFixture basket;
        for (int i = 0; i < 3; ++i)
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        Follower follower(basket, BasketPager::Kind(kind));
        follower.live.open();
        startNewIndex(basket, newNames);
        const std::optional<BasketLiveUpdate::Change> tick = follower.live.tick();
        QVERIFY(tick);
        QCOMPARE(tick->replaced, replaced);
        QCOMPARE(namesOf(tick->entries), entries);
        QCOMPARE(follower.live.pager().seenCount(), newNames.size());
    }

    // An index that cannot be read changes no row and says why; the records that arrived
    // meanwhile come at the first tick that can read it.
    void unreadableIndexIsReadAgain_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(BasketPager::Kind::Image);
        QTest::newRow("text basket") << int(BasketPager::Kind::Text);
    }

    void unreadableIndexIsReadAgain()
    {
        QFETCH(int, kind);
        BasketFixture basket;
        for (int i = 0; i < 3; ++i)
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        Follower follower(basket, BasketPager::Kind(kind));
        follower.live.open();
        const QString kept = basket.indexPath() + QStringLiteral(".kept");
        QVERIFY(QFile::rename(basket.indexPath(), kept));
        QVERIFY(QDir().mkpath(basket.indexPath())); // held: not a file that can be read
        QVERIFY(!follower.live.tick());
        QVERIFY2(follower.live.statusText().contains(QStringLiteral("ستعاد المحاولة")),
                 qPrintable(follower.live.statusText()));
        QVERIFY(!follower.live.showNewest());

        QVERIFY(QDir().rmdir(basket.indexPath()));
        QVERIFY(QFile::rename(kept, basket.indexPath()));
        basket.appendRecord(QStringLiteral("scan3.jpg"));
        const std::optional<BasketLiveUpdate::Change> tick = follower.live.tick();
        QVERIFY(tick);
        QCOMPARE(sequencesOf(tick->entries), QList<int>{3});
        QVERIFY2(!follower.live.statusText().contains(QStringLiteral("ستعاد المحاولة")),
                 qPrintable(follower.live.statusText()));
    }

    // While an older page is shown, new records wait for the newest-page button, and the status line says
    // they came; a text basket has no pages.
    void pagesWaitForNewest()
    {
        BasketFixture basket;
        for (int i = 0; i < 30; ++i)
            basket.appendRecord(QStringLiteral("scan%1.pdf").arg(i));
        Follower follower(basket, BasketPager::Kind::Image);
        follower.live.open();
        const std::optional<BasketLiveUpdate::Change> older = follower.live.showOlder();
        QVERIFY(older && older->replaced);
        QCOMPARE(sequencesOf(older->entries), range(17, 6));
        basket.appendRecord(QStringLiteral("scan30.pdf"));
        const std::optional<BasketLiveUpdate::Change> tick = follower.live.tick();
        QVERIFY(tick && tick->isEmpty());
        QVERIFY2(follower.live.statusText().contains(QStringLiteral("وصلت ملفات جديدة")),
                 qPrintable(follower.live.statusText()));
        // It names the button by its Arabic caption.
        QVERIFY(follower.live.statusText().contains(BasketLiveUpdate::newestCaption()));
        QVERIFY(!follower.live.statusText().contains(QRegularExpression(QStringLiteral("[A-Za-z]"))));
        const std::optional<BasketLiveUpdate::Change> newest = follower.live.showNewest();
        QVERIFY(newest && newest->replaced);
        QCOMPARE(sequencesOf(newest->entries), range(30, 19));
        QCOMPARE(follower.live.statusText(), QStringLiteral("عدد الملفات في السلة: 31"));

        Follower texts(basket, BasketPager::Kind::Text);
        QCOMPARE(texts.live.open().entries.size(), 31);
        QVERIFY(!texts.live.showOlder());
        QVERIFY(!texts.live.showNewest());
        QCOMPARE(texts.live.pager().seenCount(), 31);
    }
};

QTEST_GUILESS_MAIN(tst_BasketLiveUpdate)
#include "tst_basketliveupdate.moc"
