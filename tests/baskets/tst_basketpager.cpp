/*
 * Checks which index positions the pager shows for a given number of records. The pager is told
 * that number with every call, so the table tests need no index file: they replay a list of button
 * presses, each with its own count. imagePages looks at the state after the last press. liveUpdate
 * goes on with one tick through takeAppended() and applies the update to a Grid, whose rows must
 * end up equal to the pager's own. The last test takes its counts from the size of a real index
 * file.
 */
#include "BasketIndexRecord.h"
#include "BasketPager.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Positions = QList<qsizetype>;

// Positions from top down to bottom, as an image page shows them.
Positions downFrom(qsizetype top, qsizetype bottom)
{
    Positions positions;
    for (qsizetype position = top; position >= bottom; --position)
        positions.append(position);
    return positions;
}

// Positions in file order.
Positions upFrom(qsizetype first, qsizetype last)
{
    Positions positions;
    for (qsizetype position = first; position <= last; ++position)
        positions.append(position);
    return positions;
}

// A grid as the view keeps it: applies an update the way the view does, so the rows it ends
// with can be compared with what the pager says is shown.
struct Grid
{
    BasketPager::Kind kind;
    Positions rows;

    void apply(const BasketPager::Update &update)
    {
        // Added positions come in file order, so prepending them one by one leaves the last record
        // on top: 30, 31, 32 put above 29 read 32, 31, 30, 29 from the top.
        for (const qsizetype position : update.added) {
            if (kind == BasketPager::Kind::Image)
                rows.prepend(position);
            else
                rows.append(position);
        }
        // In an image basket the bottom holds the oldest rows: 10 rows that gain 3 make 13, and
        // removing 1 drops position 0. In a text basket the newest rows are at the bottom, so the
        // count has to be 0 there.
        rows.resize(rows.size() - update.removedFromBottom);
    }
};

// One press of a page button at the given number of records in the index file.
struct Press
{
    // One of open, newest, oldest, older or newer; press() ends the program on any other word.
    QString button;
    // May grow from one press to the next, as when records arrive while a page is shown.
    qsizetype records = 0;
};

// rowOf() agrees with rows() for every shown position, and finds none for the others.
bool rowsFoundByPosition(const BasketPager &pager, qsizetype records)
{
    // The loop runs one position past each end: valid positions are 0 to records - 1, so -1 and
    // records itself must give -1, which is what indexOf() returns for a value it does not find.
    const Positions rows = pager.rows();
    for (qsizetype position = -1; position <= records; ++position)
        if (pager.rowOf(position) != rows.indexOf(position))
            return false;
    return true;
}

// Returns whether the page changed. Only older and newer can answer false; open, newest and oldest
// always count as a change.
bool press(BasketPager &pager, const Press &step)
{
    if (step.button == QLatin1String("open"))
        pager.open(step.records);
    else if (step.button == QLatin1String("newest"))
        pager.showNewest(step.records);
    else if (step.button == QLatin1String("oldest"))
        pager.showOldest(step.records);
    else if (step.button == QLatin1String("older"))
        return pager.showOlder(step.records);
    else if (step.button == QLatin1String("newer"))
        return pager.showNewer(step.records);
    else
        qFatal("unknown button %s", qPrintable(step.button));
    return true;
}

// Appends the records from up to, but not including, to. Each sequence number equals the record's
// position, which lets a test tell from a record where it was read.
void writeIndex(const QString &path, qsizetype from, qsizetype to)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    for (qsizetype position = from; position < to; ++position)
        file.write(BasketIndexRecord{qint32(position), QStringLiteral("scan\\%1.jpg").arg(position)}.encode());
}

} // namespace

// Which index records the basket view shows: the image basket's pages and buttons, and what
// the live update adds in both kinds of basket.
class tst_BasketPager final : public QObject
{
    Q_OBJECT

private slots:
    void imagePages_data()
    {
        QTest::addColumn<QList<Press>>("presses");
        // The result of the last press only; what earlier presses returned is overwritten.
        QTest::addColumn<bool>("lastChanged");
        QTest::addColumn<Positions>("rows");
        // Whether later ticks add rows to this page. The test also expects canShowNewer() to be
        // the opposite.
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("canShowOlder");

        // An empty page still follows the index, so the first records to arrive can be shown by a
        // tick.
        QTest::newRow("empty index") << QList<Press>{{"open", 0}} << true << Positions{} << true << false;
        QTest::newRow("5 records: all, the last on top")
            << QList<Press>{{"open", 5}} << true << downFrom(4, 0) << true << false;
        QTest::newRow("12 records: one page, nothing older")
            << QList<Press>{{"open", 12}, {"older", 12}} << false << downFrom(11, 0) << true << false;
        QTest::newRow("30 records: newest page")
            << QList<Press>{{"open", 30}} << true << downFrom(29, 18) << true << true;
        QTest::newRow("30 records: older after newest")
            << QList<Press>{{"open", 30}, {"older", 30}} << true << downFrom(17, 6) << false << true;
        // 30 records make pages of 12, 12 and 6 when going down from the newest: 29 to 18, 17 to
        // 6, 5 to 0.
        QTest::newRow("30 records: older twice reaches the first record with 6 rows")
            << QList<Press>{{"open", 30}, {"older", 30}, {"older", 30}} << true << downFrom(5, 0) << false << false;
        QTest::newRow("30 records: older at the first record keeps the page")
            << QList<Press>{{"open", 30}, {"older", 30}, {"older", 30}, {"older", 30}}
            << false << downFrom(5, 0) << false << false;
        QTest::newRow("30 records: oldest")
            << QList<Press>{{"open", 30}, {"oldest", 30}} << true << downFrom(11, 0) << false << false;
        QTest::newRow("30 records: newer after oldest")
            << QList<Press>{{"oldest", 30}, {"newer", 30}} << true << downFrom(23, 12) << false << true;
        // Pages counted from the oldest end differently: 11 to 0, 23 to 12, then 29 to 24 with 6
        // rows. Reaching the last record this way does not make the page follow the index again;
        // the newest button does.
        QTest::newRow("30 records: newer up to the last record")
            << QList<Press>{{"oldest", 30}, {"newer", 30}, {"newer", 30}} << true << downFrom(29, 24) << false << true;
        QTest::newRow("30 records: newer at the last record keeps the page")
            << QList<Press>{{"oldest", 30}, {"newer", 30}, {"newer", 30}, {"newer", 30}}
            << false << downFrom(29, 24) << false << true;
        // Exactly 11 records above the top row: the page ends at the last record, not one past it.
        QTest::newRow("23 records: newer with 11 records above the top row")
            << QList<Press>{{"oldest", 23}, {"newer", 23}} << true << downFrom(22, 12) << false << true;
        QTest::newRow("newest again follows the index")
            << QList<Press>{{"oldest", 30}, {"newer", 30}, {"newest", 30}} << true << downFrom(29, 18) << true << true;
        // The page is worked out from the count given with this press: above top row 11 come 12 to
        // 23, although only 30 records were known before.
        QTest::newRow("newer reaches records that arrived after the page")
            << QList<Press>{{"oldest", 30}, {"newer", 40}} << true << downFrom(23, 12) << false << true;
        // With no top row to go up from, newer starts at position 0.
        QTest::newRow("newer on an empty oldest page shows the first records")
            << QList<Press>{{"oldest", 0}, {"newer", 20}} << true << downFrom(11, 0) << false << false;
    }

    void imagePages()
    {
        QFETCH(QList<Press>, presses);
        QFETCH(bool, lastChanged);
        QFETCH(Positions, rows);
        QFETCH(bool, following);
        QFETCH(bool, canShowOlder);

        BasketPager pager(BasketPager::Kind::Image);
        bool changed = false;
        for (const Press &step : presses)
            changed = press(pager, step);

        QCOMPARE(changed, lastChanged);
        QCOMPARE(pager.rows(), rows);
        QVERIFY(rowsFoundByPosition(pager, presses.constLast().records));
        QCOMPARE(pager.isFollowing(), following);
        QCOMPARE(pager.canShowOlder(), canShowOlder);
        QCOMPARE(pager.canShowNewer(), !following);
        // A page press also brings the seen count up to date: oldest at 30 and then newer at 40
        // leaves 40.
        QCOMPARE(pager.seenCount(), presses.constLast().records);
    }

    void liveUpdate_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<qsizetype>("recordsAtTick");
        // In file order for both kinds of basket, while the rows column is from top to bottom
        // after the update.
        QTest::addColumn<Positions>("added");
        QTest::addColumn<Positions>("rows");

        const int image = int(BasketPager::Kind::Image);
        const int text = int(BasketPager::Kind::Text);
        QTest::newRow("image: three new records on a full page")
            << image << QList<Press>{{"open", 30}} << qsizetype(33) << Positions{30, 31, 32} << downFrom(32, 21);
        QTest::newRow("image: three new records on a short page")
            << image << QList<Press>{{"open", 5}} << qsizetype(8) << Positions{5, 6, 7} << downFrom(7, 0);
        // 10 rows and 3 new ones are one too many for a page of 12, so position 0 leaves and 12 to
        // 1 stay.
        QTest::newRow("image: three new records filling a page past 12")
            << image << QList<Press>{{"open", 10}} << qsizetype(13) << Positions{10, 11, 12} << downFrom(12, 1);
        // 50 - 12 = 38 is the first position worth loading. 30 to 37 are not reported at all,
        // since they would leave the page at once, and all 12 old rows go.
        QTest::newRow("image: more new records than a page loads only the last 12")
            << image << QList<Press>{{"open", 30}} << qsizetype(50) << upFrom(38, 49) << downFrom(49, 38);
        QTest::newRow("image: first records into an empty basket")
            << image << QList<Press>{{"open", 0}} << qsizetype(3) << Positions{0, 1, 2} << downFrom(2, 0);
        QTest::newRow("image: no new record")
            << image << QList<Press>{{"open", 30}} << qsizetype(30) << Positions{} << downFrom(29, 18);
        // The count grew by 3, but a page that does not follow the index must keep its rows, so
        // the update is empty.
        QTest::newRow("image: not followed after oldest")
            << image << QList<Press>{{"open", 30}, {"oldest", 30}} << qsizetype(33) << Positions{} << downFrom(11, 0);
        QTest::newRow("image: not followed after older")
            << image << QList<Press>{{"open", 30}, {"older", 30}} << qsizetype(33) << Positions{} << downFrom(17, 6);
        QTest::newRow("image: followed again after newest")
            << image << QList<Press>{{"oldest", 30}, {"newest", 31}} << qsizetype(34) << Positions{31, 32, 33}
            << downFrom(33, 22);
        // A text basket opens with the last record on top but gets new ones at the bottom, so the
        // order turns after the opening rows.
        QTest::newRow("text: three new records at the bottom in file order")
            << text << QList<Press>{{"open", 5}} << qsizetype(8) << Positions{5, 6, 7}
            << Positions{4, 3, 2, 1, 0, 5, 6, 7};
        QTest::newRow("text: every record is kept")
            << text << QList<Press>{{"open", 20}} << qsizetype(23) << Positions{20, 21, 22}
            << downFrom(19, 0) + Positions{20, 21, 22};
        // The presses must not stop the following either: the tick still adds position 2.
        QTest::newRow("text: page buttons do nothing")
            << text << QList<Press>{{"open", 2}, {"oldest", 2}, {"older", 2}, {"newer", 2}} << qsizetype(3)
            << Positions{2} << Positions{1, 0, 2};
    }

    void liveUpdate()
    {
        QFETCH(int, kind);
        QFETCH(QList<Press>, presses);
        QFETCH(qsizetype, recordsAtTick);
        QFETCH(Positions, added);
        QFETCH(Positions, rows);

        BasketPager pager{BasketPager::Kind(kind)};
        for (const Press &step : presses)
            press(pager, step);
        // Copied before the tick, because takeAppended() changes pager.rows(); a later copy would
        // get the same update twice.
        Grid grid{pager.kind(), pager.rows()};

        const BasketPager::Update update = pager.takeAppended(recordsAtTick);
        QCOMPARE(update.added, added);
        grid.apply(update);
        // Both lists are checked, since rowOf() is only of use to a view whose rows match the
        // pager's.
        QCOMPARE(grid.rows, rows);
        QCOMPARE(pager.rows(), rows);
        QVERIFY(rowsFoundByPosition(pager, recordsAtTick));
        QVERIFY(grid.rows.size() <= BasketPager::PageSize || kind == int(BasketPager::Kind::Text));

        // The same records are not added twice by the next tick.
        QCOMPARE(pager.takeAppended(recordsAtTick), BasketPager::Update{});
    }

    // A tick during which the capture program appended three records and is writing a fourth:
    // the rows added at the top are the three whole records, read at the positions the pager
    // gives, and the fourth comes with the next tick.
    void liveUpdateFromIndexFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString indexPath = dir.filePath(QStringLiteral("index.dat"));
        writeIndex(indexPath, 0, 30);

        // Integer division leaves out a record that is not fully written, and the size is read
        // anew at each call.
        const auto wholeRecords = [&] { return QFileInfo(indexPath).size() / BasketIndexRecord::Size; };
        BasketPager pager(BasketPager::Kind::Image);
        pager.open(wholeRecords());

        writeIndex(indexPath, 30, 34);
        // Cutting 100 bytes, less than one record, shortens only the fourth: 33 whole records
        // remain and the division gives 33.
        QVERIFY(QFile::resize(indexPath, QFileInfo(indexPath).size() - 100));

        const BasketPager::Update update = pager.takeAppended(wholeRecords());
        QString error;
        // Reading starts at the first added position, so record i belongs to added row i. first()
        // needs a list that is not empty, which holds because the opened page follows the index.
        const QList<BasketIndexRecord> records = BasketIndexRecord::readFrom(indexPath, update.added.first(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(records.size(), update.added.size());
        for (qsizetype i = 0; i < records.size(); ++i)
            QCOMPARE(records[i].sequence, update.added[i]);
        QCOMPARE(update.added, (Positions{30, 31, 32}));
        QCOMPARE(update.removedFromBottom, 3);
        QCOMPARE(pager.rows(), downFrom(32, 21));

        // The new record lands behind the cut one, and the resize then trims the file to exactly
        // 34 records. Only the size matters here: the pager gets a count, and position 33 is not
        // read back.
        writeIndex(indexPath, 33, 34);
        QVERIFY(QFile::resize(indexPath, 34 * BasketIndexRecord::Size));
        QCOMPARE(pager.takeAppended(wholeRecords()).added, Positions{33});
    }
};

// Runs without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(tst_BasketPager)
#include "tst_basketpager.moc"
