/*
 * Runs the report loader over a small database and file store in a temporary folder and compares
 * what its signals deliver. The loading tests add rows, start a pass, let the event loop run until
 * passFinished arrives, and then look at the collected rows. A loader keeps its position between
 * passes, so the stop and resume tests use one loader and one collector throughout, while the
 * thumbnail store test builds a new loader for each look at the report. The building of stored
 * paths is tested by itself, without a database.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "ReportFixture.h"
#include "ReportIcons.h"
#include "ReportLoader.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

using namespace ReportFixture;

namespace {

// Receives the loader's rows on the test thread, as a window does.
class Collector final : public QObject
{
public:
    // With the collector as context object, signals sent from another thread are queued to the
    // collector's thread, so the lists need no lock. In return nothing arrives unless the test
    // runs its event loop, and the connections end with the collector.
    explicit Collector(ReportLoader *loader)
    {
        connect(loader, &ReportLoader::itemRowLoaded, this, [this](const ReportItemRow &row) {
            items.append(row);
            order.append(QStringLiteral("%1/%2").arg(row.card).arg(row.item));
        });
        // Texts go into the same order list as items, because the two separate lists cannot show
        // how both kinds were interleaved.
        connect(loader, &ReportLoader::textRowLoaded, this, [this](const ReportTextRow &row) {
            texts.append(row);
            order.append(QStringLiteral("%1/%2 text").arg(row.card).arg(row.item));
        });
        // Passes are counted instead of flagged so that a test can wait for its second or third
        // pass on the same loader. The stop flag and the message are overwritten and describe the
        // latest pass only.
        connect(loader, &ReportLoader::passFinished, this, [this](bool wasStopped, const QString &message) {
            ++passes;
            stopped = wasStopped;
            error = message;
        });
    }

    QList<ReportItemRow> items;
    QList<ReportTextRow> texts;
    QStringList order; // "card/item" of every row handed over, texts marked, in arrival order
    int passes = 0;
    bool stopped = false;
    QString error;
};

} // namespace

class TestReportLoader final : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test function and each data row, which deletes the previous
    // folder; the path helpers below therefore must not be used before init() has run.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path(); }
    QString dataDir() const { return root() + QStringLiteral("/data"); }
    QString serverDir() const { return root() + QStringLiteral("/server"); }
    QString appDir() const { return root() + QStringLiteral("/app"); }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(setUp(root()));
    }

    void kindsGoToTheirGrids_data()
    {
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("texts");
        QTest::newRow("only texts") << QList<int>{55, 55, 55} << 0 << 3;
        QTest::newRow("only images") << QList<int>{2, 2} << 2 << 0;
        // Of these five rows 1, 2 and 3 go to the items, 55 to the texts and 44 to neither, which
        // makes 3 items and 1 text.
        QTest::newRow("every kind, markers skipped") << QList<int>{1, 2, 3, 55, 44} << 3 << 1;
    }

    void kindsGoToTheirGrids()
    {
        QFETCH(QList<int>, kinds);
        QFETCH(int, items);
        QFETCH(int, texts);
        // The values are card, item, kind, file name, extension, keywords, notes and text. Cards
        // count up from 10, so five kinds end at card 14; that is where resumeAfter() must stand,
        // even though the kind 44 on that card is handed to no grid.
        for (int i = 0; i < kinds.size(); ++i)
            QVERIFY(addRow(dataDir(), {10 + i, 1, kinds[i], QStringLiteral("f.bin"), QString(),
                                       QStringLiteral("k"), QStringLiteral("n"), QStringLiteral("t%1").arg(i)}));
        ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
        Collector got(&loader);
        QVERIFY(loader.start());
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QCOMPARE(got.error, QString());
        QVERIFY(!got.stopped);
        QCOMPARE(got.items.size(), items);
        QCOMPARE(got.texts.size(), texts);
        // Items and texts are numbered apart, each from 0 and without gaps, so a skipped marker or
        // a row of the other grid uses up no number.
        for (int i = 0; i < got.items.size(); ++i)
            QCOMPARE(got.items[i].slot, i);
        for (int i = 0; i < got.texts.size(); ++i)
            QCOMPARE(got.texts[i].sequence, i);
        // The last row walked, markers included.
        QCOMPARE(loader.resumeAfter().value_or(ReportKey()).card, 10 + int(kinds.size()) - 1);
        // Once the end of the pass has been delivered the loader must count as idle, since other
        // tests call start() again on the same loader right after such a wait.
        QVERIFY(!loader.isRunning());
    }

    // The rows come in query order with the fields each grid column shows.
    void rowFields()
    {
        // The item is added before the text but has the higher item number. The fixture derives
        // its fields from the card number: card 7 gives p7.png, k7 and n7.
        QVERIFY(addPicture(root(), 7, 2));
        QVERIFY(addRow(dataDir(), {7, 1, 55, QString(), QString(), QStringLiteral("عنوان"), QString(),
                                   QStringLiteral("نص البند")}));
        ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
        Collector got(&loader);
        loader.start();
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QCOMPARE(got.items.size(), 1);
        // The file name on the server is card, item and name joined by &, below the folder of the
        // volume: 7, 2 and p7.png become 7&2&p7.png in Ser1.
        QCOMPARE(got.items[0].storedPath, serverDir() + QStringLiteral("/Ser1/7&2&p7.png"));
        QCOMPARE(got.items[0].keywords, QStringLiteral("k7"));
        QCOMPARE(got.items[0].notes, QStringLiteral("n7"));
        QCOMPARE(got.items[0].card, 7);
        QCOMPARE(got.items[0].item, 2);
        QCOMPARE(got.texts.size(), 1);
        QCOMPARE(got.texts[0].keywords, QStringLiteral("عنوان"));
        QCOMPARE(got.texts[0].text, QStringLiteral("نص البند"));
        QCOMPARE(got.texts[0].card, 7);
    }

    void thumbnailSource_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expectedFrom"); // "icon", "own" or "empty"
        QTest::newRow("DOCX shows the Word icon") << 1 << QStringLiteral("a.docx") << QStringLiteral("DOCX") << QStringLiteral("icon");
        QTest::newRow("JPG shows its own picture") << 2 << QStringLiteral("a.jpg") << QStringLiteral("JPG") << QStringLiteral("own");
        QTest::newRow("unknown non-picture: empty frame") << 1 << QStringLiteral("a.xyz") << QStringLiteral("XYZ") << QStringLiteral("empty");
        // A row whose file is gone is still handed over; only its thumbnail is an empty frame.
        QTest::newRow("missing stored file: empty frame") << 2 << QStringLiteral("gone.jpg") << QStringLiteral("JPG") << QStringLiteral("empty");
    }

    void thumbnailSource()
    {
        QFETCH(int, kind);
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        QFETCH(QString, expectedFrom);
        // The icon is blue and the stored picture red, so the comparison tells which of them was
        // used. The icon exists in all cases, which also shows that XYZ does not fall back to it.
        const QString icon = appDir() + QStringLiteral("/COM/ICONS/word.jpg");
        QVERIFY(savePicture(icon, QSize(40, 60), Qt::blue));
        const QString stored = ReportLoader::storedPath(serverDir(), QStringLiteral("Ser1"), 3, 1, fileName);
        // Three situations are set up here: a real picture for a.jpg, no file at all for gone.jpg,
        // and an empty file for the others, so that their thumbnail cannot come from their
        // content.
        if (fileName == QLatin1String("a.jpg"))
            QVERIFY(savePicture(stored, QSize(300, 100), Qt::red));
        else if (fileName != QLatin1String("gone.jpg"))
            QVERIFY(QFile(stored).open(QIODevice::WriteOnly)); // not a picture at all
        QVERIFY(addRow(dataDir(), {3, 1, kind, fileName, extension, QString(), QString(), QString()}));

        ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
        Collector got(&loader);
        loader.start();
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QCOMPARE(got.items.size(), 1);
        const QImage thumbnail = got.items[0].thumbnail;
        QCOMPARE(thumbnail.size(), ThumbnailMaker::ThumbnailSize);
        // The expected image is made by the same ThumbnailMaker functions, so this test is about
        // the choice of the source and not about the scaling.
        const QImage expected = expectedFrom == QLatin1String("icon") ? ThumbnailMaker::make(icon)
                                : expectedFrom == QLatin1String("own") ? ThumbnailMaker::make(stored)
                                                                       : ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize);
        // QImage counts images of different pixel formats as unequal, so both sides are brought to
        // one format first.
        QCOMPARE(thumbnail.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
        // Two blank frames would also compare equal; a pixel that is not white proves that a
        // picture was really drawn.
        if (expectedFrom != QLatin1String("empty"))
            QVERIFY(thumbnail.pixel(75, 67) != qRgb(255, 255, 255));
    }

    // A report opened again shows the thumbnails kept of the stored files' versions, without
    // decoding them; a stored file that changed is decoded (and kept) anew.
    void keptThumbnailsAreShown()
    {
        const QString stored = ReportLoader::storedPath(serverDir(), QStringLiteral("Ser1"), 3, 1, QStringLiteral("a.jpg"));
        QVERIFY(savePicture(stored, QSize(300, 100), Qt::red));
        QVERIFY(addRow(dataDir(), {3, 1, 2, QStringLiteral("a.jpg"), QStringLiteral("JPG"), QString(), QString(), QString()}));
        // The loader gets no store passed in, so the planted entry has to go into the shared one
        // to be found.
        ThumbnailStore &store = ThumbnailStore::shared();
        ThumbnailStore::Version version;
        QVERIFY(ThumbnailStore::versionOf(stored, &version));
        QImage kept(ThumbnailMaker::ThumbnailSize, QImage::Format_RGB32);
        kept.fill(Qt::green); // no decoder makes this of a red picture
        QVERIFY(store.store(stored, version, ThumbnailMaker::ThumbnailSize, kept));
        // Each call builds a new loader and collector, like a report opened again. The QtTest
        // check macros return without a value and cannot be used in a lambda that returns an
        // image; a null image is returned instead, which then fails the caller's comparison.
        const auto thumbnail = [&] {
            ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
            Collector got(&loader);
            loader.start();
            if (!QTest::qWaitFor([&] { return got.passes == 1; }, 30000) || got.items.size() != 1)
                return QImage();
            return got.items[0].thumbnail.convertToFormat(QImage::Format_RGB32);
        };
        // Green can only come from the store, because decoding the stored file would give red.
        QCOMPARE(thumbnail(), kept);

        // Saving the picture 20 pixels wider gives the file another version, so the green entry no
        // longer fits it.
        QVERIFY(savePicture(stored, QSize(320, 100), Qt::red));
        const QImage made = ThumbnailMaker::make(stored).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(thumbnail(), made);
        // The version read earlier belongs to the old file. Looking up the new one shows that the
        // loader itself kept the thumbnail it had just made.
        QVERIFY(ThumbnailStore::versionOf(stored, &version));
        QCOMPARE(store.find(stored, version, ThumbnailMaker::ThumbnailSize).convertToFormat(QImage::Format_RGB32), made);
        // Takes the entry for the file's latest version out of the shared store again.
        QFile::remove(store.entryPath(stored, version, ThumbnailMaker::ThumbnailSize));
    }

    // Stopping before the 11th record and resuming continues there: slots and text numbers go
    // on, nothing is loaded twice.
    void stopAndResume()
    {
        for (int card = 1; card <= 14; ++card)
            QVERIFY(addPicture(root(), card));
        QVERIFY(addRow(dataDir(), {15, 1, 55, QString(), QString(), QStringLiteral("t"), QString(), QStringLiteral("x")}));
        ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
        Collector got(&loader);
        loader.setStopAt(11); // record 0 is the counter row: 10 items, then stop
        QVERIFY(loader.start());
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QVERIFY(got.stopped);
        QCOMPARE(got.items.size(), 10);
        QCOMPARE(got.items.last().card, 10);
        QCOMPARE(loader.resumeAfter().value_or(ReportKey()).card, 10);
        QCOMPARE(loader.itemCount(), 10);

        // A negative value lets the pass run to the end. The collector is not cleared, so
        // afterwards it holds both passes: card 11, the first one after the stop, must get slot
        // 10.
        loader.setStopAt(-1);
        QVERIFY(loader.start());
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 2, 30000);
        QVERIFY(!got.stopped);
        QCOMPARE(got.items.size(), 14);
        for (int i = 0; i < 14; ++i) {
            QCOMPARE(got.items[i].card, i + 1);
            QCOMPARE(got.items[i].slot, i);
        }
        QCOMPARE(got.texts.size(), 1);
        QCOMPARE(got.texts[0].sequence, 0);

        // Resuming at the end finds nothing more.
        QVERIFY(loader.start());
        // A pass that finds no further row still ends with passFinished, so a caller waiting for
        // it is not left hanging.
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 3, 30000);
        QCOMPARE(got.items.size(), 14);
        QVERIFY(loader.stop()); // idle: nothing to wait for
    }

    // Rows that another workstation adds or deletes between Stop and Resume: Resume goes on
    // strictly after the last row handed over, so nothing shows twice and nothing is skipped.
    void resumeAfterChangesMeanwhile_data()
    {
        QTest::addColumn<QList<int>>("deleteCards");
        QTest::addColumn<QList<int>>("addTexts"); // a text row (card, item 1) per entry
        QTest::addColumn<QStringList>("resumed");
        const QStringList rest{"11/1", "12/1", "13/1", "14/1"};
        QTest::newRow("nothing changed") << QList<int>{} << QList<int>{} << rest;
        // Resuming by record number would fail here: without card 5, card 11 moves up to record
        // 10, and going on at record 11 would lose it.
        QTest::newRow("a shown row deleted") << QList<int>{5} << QList<int>{} << rest;
        QTest::newRow("two shown rows deleted") << QList<int>{2, 5} << QList<int>{} << rest;
        // The opposite shift: the added row moves card 10 down to record 11, where resuming by
        // number would show it a second time.
        QTest::newRow("a row added among the shown ones") << QList<int>{} << QList<int>{3} << rest;
        QTest::newRow("a row still to come deleted") << QList<int>{12} << QList<int>{}
                                                     << QStringList{"11/1", "13/1", "14/1"};
        // The added text has the card and item of picture 13 and was written later, so it comes
        // between cards 13 and 14.
        QTest::newRow("a row added still to come") << QList<int>{} << QList<int>{13}
                                                   << QStringList{"11/1", "12/1", "13/1", "13/1 text", "14/1"};
        // Same card and item as the last row shown (texts are numbered apart from files),
        // written later: it follows that row.
        QTest::newRow("a row tied with the last shown") << QList<int>{} << QList<int>{10}
                                                        << QStringList{"10/1 text", "11/1", "12/1", "13/1", "14/1"};
    }

    void resumeAfterChangesMeanwhile()
    {
        QFETCH(QList<int>, deleteCards);
        QFETCH(QList<int>, addTexts);
        QFETCH(QStringList, resumed);
        for (int card = 1; card <= 14; ++card)
            QVERIFY(addPicture(root(), card));
        ReportLoader loader(appDir(), dataDir(), serverDir(), allRows());
        Collector got(&loader);
        loader.setStopAt(11); // record 0 is the counter row: cards 1 to 10, then stop
        QVERIFY(loader.start());
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QVERIFY(got.stopped);
        QCOMPARE(got.order.size(), 10);
        QCOMPARE(got.order.last(), QStringLiteral("10/1"));

        // The rows change while the loader is idle between its passes, through a recordset of its
        // own per card. remove() acts on the current row, hence the check that the query found
        // one.
        for (const int card : deleteCards) {
            CDFSet set(dataDir());
            QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ?"), {card}));
            QVERIFY(!set.isEOF());
            QVERIFY(set.remove());
        }
        for (const int card : addTexts)
            QVERIFY(addRow(dataDir(), {card, 1, 55, QString(), QString(), QStringLiteral("t"), QString(), QStringLiteral("x")}));

        // Only the order list is cleared, so that it shows the resumed pass alone; the items stay,
        // because the slots are checked across both passes.
        got.order.clear();
        loader.setStopAt(-1);
        QVERIFY(loader.start());
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 2, 30000);
        QVERIFY(!got.stopped);
        QCOMPARE(got.error, QString());
        QCOMPARE(got.order, resumed);
        // Slots go on from the stopped pass.
        for (int i = 0; i < got.items.size(); ++i)
            QCOMPARE(got.items[i].slot, i);
    }

    void rejectedQueryLoadsNothing()
    {
        // A valid row is present, so an empty result must come from the rejected query and not
        // from an empty table.
        QVERIFY(addPicture(root(), 1));
        ReportRequest request = allRows();
        request.query = QStringLiteral("SELECT * FROM NOSUCHTABLE");
        ReportLoader loader(appDir(), dataDir(), serverDir(), request);
        Collector got(&loader);
        // The failure is expected as the message of passFinished, so the return value of start()
        // is not looked at here.
        loader.start();
        QTRY_COMPARE_WITH_TIMEOUT(got.passes, 1, 30000);
        QVERIFY(!got.error.isEmpty());
        QVERIFY(got.items.isEmpty());
        // No row was walked, so there is no position to resume from.
        QVERIFY(!loader.resumeAfter());
    }

    void storedPathStaysInsideTheServer_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringLiteral("Ser2") << QStringLiteral("scan.jpg") << QStringLiteral("/srv/Ser2/12&3&scan.jpg");
        // The name always follows the card and item, so two dots become the end of the file name
        // 12&3&.. and no step up to the parent folder. The volume is a path component of its own,
        // which is why the same dots are refused there.
        QTest::newRow("dots in name stay a name") << QStringLiteral("Ser2") << QStringLiteral("..") << QStringLiteral("/srv/Ser2/12&3&..");
        QTest::newRow("volume ..") << QStringLiteral("..") << QStringLiteral("a") << QString();
        QTest::newRow("volume with slash") << QStringLiteral("Ser1/../..") << QStringLiteral("a") << QString();
        QTest::newRow("name with slash") << QStringLiteral("Ser1") << QStringLiteral("x/../../etc") << QString();
        // A backslash is refused as well, although it is an ordinary character in a Unix file
        // name.
        QTest::newRow("name with backslash") << QStringLiteral("Ser1") << QStringLiteral("x\\y") << QString();
    }

    void storedPathStaysInsideTheServer()
    {
        QFETCH(QString, volume);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // A refusal is an empty string, not a corrected path, so callers have to test for it. Only
        // text is compared; /srv need not exist.
        QCOMPARE(ReportLoader::storedPath(QStringLiteral("/srv"), volume, 12, 3, name), expected);
    }
};

// No GUI application is needed: QImage works without one, and queued signals need just the core
// event loop.
QTEST_GUILESS_MAIN(TestReportLoader)
#include "tst_reportloader.moc"
