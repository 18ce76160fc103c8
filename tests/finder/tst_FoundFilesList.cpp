/*
 * Feeds made-up hits, not files on disk, to a FoundFilesList and compares what its rows say
 * afterwards. hit() builds a found file, paths() reads the list back as full paths in row order,
 * and a slot ending in _data fills the table whose columns the slot of the same name fetches. The
 * modes run both hit by hit and as one batch, since a search delivers its hits in batches, and
 * signal spies count the model changes a batch causes. Slots that need a list build their own, so
 * they share no state.
 */
#include "FoundFilesList.h"

#include <QtTest>

// The finder's result list: its cell texts and the three ways a search's hits change it.
namespace {

// The fixed UTC time lets rowCells() expect one exact text in the time column, whatever zone the
// machine is in. The localPath field keeps its default; bytesTellFilesApart() sets it by hand.
FoundFile hit(const QString &path, qint64 size = 0)
{
    return FoundFile{path, size, QDateTime(QDate(2024, 3, 9), QTime(13, 5), QTimeZone::utc())};
}

// Left in row order, not sorted, so a comparison with the result also checks where rows were added
// and which of two equal rows went.
QStringList paths(const FoundFilesList &list)
{
    QStringList result;
    for (int row = 0; row < list.rowCount(); ++row)
        result << list.fullPath(row);
    return result;
}

} // namespace

class tst_FoundFilesList : public QObject
{
    Q_OBJECT

private slots:
    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // The casts are needed: a bare 0 is an int, and test data must have exactly the type its
        // column was declared with.
        QTest::newRow("empty") << qint64(0) << "0 B";
        QTest::newRow("just under ten kilobytes") << qint64(10239) << "10239 B";
        QTest::newRow("exactly ten kilobytes") << qint64(10240) << "10 KB";
        // 11263 bytes are 10.999 KB, and the fraction is dropped rather than rounded up to 11.
        QTest::newRow("whole kilobytes, rounded down") << qint64(10240 + 1023) << "10 KB";
        // Starting from a qint64 keeps the product in 64 bits: 5368709120 bytes, which divided by
        // 1024 gives 5242880. As int arithmetic it would overflow.
        QTest::newRow("beyond 4 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5242880 KB";
    }
    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(FoundFilesList::sizeText(bytes), text);
    }

    // The last-write time is shown in UTC, whatever the zone it was read in.
    void timeText_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("text");
        QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 9), QTime(13, 5), QTimeZone::utc()) << "09-03-2024 01:05 PM";
        // 02:30 at three hours ahead of UTC is 23:30 on the day before, so the date must change
        // along with the hour.
        QTest::newRow("given in UTC+3") << QDateTime(QDate(2024, 3, 9), QTime(2, 30), QTimeZone(3 * 3600))
                                        << "08-03-2024 11:30 PM";
        // Hour 0 reads as 12 AM on the twelve-hour clock, not as 00.
        QTest::newRow("midnight") << QDateTime(QDate(2024, 12, 31), QTime(0, 0), QTimeZone::utc()) << "31-12-2024 12:00 AM";
        // A default QDateTime is invalid and must give an empty cell.
        QTest::newRow("unknown") << QDateTime() << "";
    }
    void timeText()
    {
        QFETCH(QDateTime, time);
        QFETCH(QString, text);
        QCOMPARE(FoundFilesList::timeText(time), text);
    }

    void rowCells()
    {
        FoundFilesList list;
        QVERIFY(list.apply(FoundFilesList::ListMode::Replace, hit(QStringLiteral("/home/a/doc.txt"), 10240)));
        QVERIFY(list.apply(FoundFilesList::ListMode::Replace, hit(QStringLiteral("/home/a/sub/"))));
        // data() without a role asks for the display role, the text a view would paint.
        const auto cell = [&list](int row, int column) { return list.index(row, column).data().toString(); };
        QCOMPARE(cell(0, FoundFilesList::NameColumn), QStringLiteral("doc.txt"));
        QCOMPARE(cell(0, FoundFilesList::FolderColumn), QStringLiteral("/home/a/"));
        QCOMPARE(cell(0, FoundFilesList::SizeColumn), QStringLiteral("10 KB"));
        QCOMPARE(cell(0, FoundFilesList::ModifiedColumn), QStringLiteral("09-03-2024 01:05 PM"));
        // A found folder: its name keeps the "/", so folder + name is the found path.
        QCOMPARE(cell(1, FoundFilesList::NameColumn), QStringLiteral("sub/"));
        QCOMPARE(cell(1, FoundFilesList::FolderColumn), QStringLiteral("/home/a/"));
        QCOMPARE(paths(list), (QStringList{"/home/a/doc.txt", "/home/a/sub/"}));
    }

    void listModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("hits");
        QTest::addColumn<QStringList>("expected");
        // "/d/a.txt" stands here twice so that the remove cases can tell the first matching row
        // from the second.
        const QStringList start{"/d/a.txt", "/d/b.txt", "/d/a.txt"};
        // The mode travels as a number and is cast in listModes(): 0 is Replace, 1 Add, 2 Remove.
        // Replace keeps the rows already there, so emptying the list before a new search is not
        // the work of apply().
        QTest::newRow("replace appends every hit") << 0 << QStringList{"/d/a.txt", "/d/c.txt"}
                                                   << QStringList{"/d/a.txt", "/d/b.txt", "/d/a.txt", "/d/a.txt", "/d/c.txt"};
        // "/d/c.txt" comes twice in the same batch: the first one is added, and the second must
        // already be found in the list.
        QTest::newRow("add appends only new paths") << 1 << QStringList{"/d/a.txt", "/d/c.txt", "/d/c.txt"}
                                                    << QStringList{"/d/a.txt", "/d/b.txt", "/d/a.txt", "/d/c.txt"};
        QTest::newRow("add: a name differing in case is another file")
            << 1 << QStringList{"/d/A.txt"} << QStringList{"/d/a.txt", "/d/b.txt", "/d/a.txt", "/d/A.txt"};
        // Traced: the hit a.txt takes row 0 and leaves b, a; the hit b.txt leaves a; x.txt matches
        // nothing and is passed over.
        QTest::newRow("remove deletes the first row of each hit")
            << 2 << QStringList{"/d/a.txt", "/d/b.txt", "/d/x.txt"} << QStringList{"/d/a.txt"};
        QTest::newRow("remove twice takes both rows") << 2 << QStringList{"/d/a.txt", "/d/a.txt"} << QStringList{"/d/b.txt"};
    }
    void listModes()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, hits);
        QFETCH(QStringList, expected);
        // Hit by hit, and as one batch of a search's hand-over.
        FoundFilesList list;
        FoundFilesList batched;
        QList<FoundFile> start;
        for (const char *path : {"/d/a.txt", "/d/b.txt", "/d/a.txt"}) {
            list.apply(FoundFilesList::ListMode::Replace, hit(QString::fromLatin1(path)));
            start << hit(QString::fromLatin1(path));
        }
        batched.apply(FoundFilesList::ListMode::Replace, start);
        QList<FoundFile> batch;
        for (const QString &path : hits) {
            list.apply(static_cast<FoundFilesList::ListMode>(mode), hit(path));
            batch << hit(path);
        }
        // Created after the starting rows are in, so it counts only the insertions of the batch
        // under test.
        QSignalSpy inserted(&batched, &QAbstractItemModel::rowsInserted);
        batched.apply(static_cast<FoundFilesList::ListMode>(mode), batch);
        QCOMPARE(paths(list), expected);
        QCOMPARE(paths(batched), expected);
        QVERIFY(inserted.size() <= 1);
    }

    // A search's batch of Remove hits on a long list: the right rows go, the others keep their
    // order, and the list changes in one step (one removal for a run of neighbouring rows, one
    // rebuild for rows spread over it), not once per row.
    void removalsInOneStep_data()
    {
        QTest::addColumn<QList<int>>("removed"); // row numbers of a 1,000-row list, in hit order
        QTest::addColumn<bool>("oneRun");
        // Rows 200 to 455, 256 neighbours in rising order.
        QList<int> run;
        for (int i = 200; i < 456; ++i)
            run << i;
        // Rows 999, 996 and so on down to 0: 334 rows, no two of them neighbours, with the hits
        // running against the list's order.
        QList<int> spread;
        for (int i = 999; i >= 0; i -= 3)
            spread << i;
        QTest::newRow("a run of neighbouring rows") << run << true;
        QTest::newRow("rows spread over the list, hits in another order") << spread << false;
        QTest::newRow("the first and the last row") << QList<int>{999, 0} << false;
        QTest::newRow("one row") << QList<int>{500} << true;
    }
    void removalsInOneStep()
    {
        QFETCH(QList<int>, removed);
        QFETCH(bool, oneRun);
        // The row number is part of the name, so the paths are unique; row 123 is
        // "/d/f3/doc-123.txt".
        const auto pathOf = [](int i) { return QStringLiteral("/d/f%1/doc-%2.txt").arg(i % 10).arg(i); };
        FoundFilesList list;
        QList<FoundFile> all;
        for (int i = 0; i < 1000; ++i)
            all << hit(pathOf(i));
        list.apply(FoundFilesList::ListMode::Replace, all);
        QList<FoundFile> hits;
        for (const int i : std::as_const(removed))
            hits << hit(pathOf(i));
        // A hit the list doesn't hold must neither remove a row nor split a run into two steps.
        hits << hit(QStringLiteral("/d/not-listed.txt"));

        QSignalSpy rowsRemoved(&list, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&list, &QAbstractItemModel::modelReset);
        list.apply(FoundFilesList::ListMode::Remove, hits);
        // The sum proves a single change; the next check tells which kind it was.
        QCOMPARE(rowsRemoved.size() + reset.size(), 1);
        QCOMPARE(rowsRemoved.size(), oneRun ? 1 : 0);
        QStringList expected;
        for (int i = 0; i < 1000; ++i) {
            if (!removed.contains(i))
                expected << pathOf(i);
        }
        QCOMPARE(paths(list), expected);
        // The index follows: Add finds the removed paths missing and the kept ones there.
        list.apply(FoundFilesList::ListMode::Add, all);
        QCOMPARE(list.rowCount(), 1000);
    }

    // Two names that read alike but are other bytes (one in code page 1256) are two files.
    void bytesTellFilesApart()
    {
        FoundFilesList list;
        FoundFile utf8 = hit(QStringLiteral("/d/عقد.txt"));
        FoundFile legacy = utf8;
        legacy.localPath = "/d/\xda\xde\xcf.txt";
        // Replace takes both, giving two rows with the same shown path but different bytes.
        list.apply(FoundFilesList::ListMode::Replace, QList<FoundFile>{utf8, legacy});
        QVERIFY(!list.apply(FoundFilesList::ListMode::Add, legacy));
        // Must take the second row although the first reads the same; the checks below show that
        // the UTF-8 one stayed.
        QVERIFY(list.apply(FoundFilesList::ListMode::Remove, legacy));
        QCOMPARE(list.rowCount(), 1);
        QVERIFY(list.isTextPath(0));
        QCOMPARE(list.localPath(0), utf8.path.toUtf8());
    }

    // Add after Remove: the removed path counts as new again.
    void removedPathsCanComeBack()
    {
        FoundFilesList list;
        list.apply(FoundFilesList::ListMode::Replace, hit(QStringLiteral("/d/a.txt")));
        QVERIFY(list.apply(FoundFilesList::ListMode::Remove, hit(QStringLiteral("/d/a.txt"))));
        QVERIFY(!list.apply(FoundFilesList::ListMode::Remove, hit(QStringLiteral("/d/a.txt"))));
        QVERIFY(list.apply(FoundFilesList::ListMode::Add, hit(QStringLiteral("/d/a.txt"))));
        list.clear();
        QCOMPARE(list.rowCount(), 0);
        // True only if clear() also forgot the path, not just the row.
        QVERIFY(list.apply(FoundFilesList::ListMode::Add, hit(QStringLiteral("/d/a.txt"))));
    }
};

// A Qt application without a GUI is enough, as the model is read directly and no window is shown.
QTEST_GUILESS_MAIN(tst_FoundFilesList)
#include "tst_FoundFilesList.moc"
