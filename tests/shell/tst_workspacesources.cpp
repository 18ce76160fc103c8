/*
 * Covers the way from a stored source record to the view it opens. The load tests write
 * "Agencies.dat" into a temporary folder and compare the grid rows that WorkspaceSources::load
 * builds from it and from the index files on disk. The openRequest tests need no files: they pass
 * the texts a row shows, including the Arabic kind name, and check the view, basket kind and
 * fields of the request.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AgencyRecord.h"
#include "WorkspaceSources.h"

using View = SourceOpenRequest::View;

// The basket sources of "Agencies.dat" and what a double-click on one opens.
class tst_WorkspaceSources final : public QObject
{
    Q_OBJECT

private:
    // Creates an empty file, closed when the function returns. A failed QVERIFY leaves just this
    // helper: the test is marked as failed, but its caller runs on.
    static void touch(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void loadReadsTheRecordsWithTheirIndexFiles()
    {
        QTemporaryDir data;
        QTemporaryDir scans;
        QVERIFY(data.isValid() && scans.isValid());
        // Two index files, created out of order and in different letter case, among entries that
        // must be skipped: a hidden file, another extension and a folder whose name ends in
        // ".idx".
        touch(scans.filePath(QStringLiteral("b.idx")));
        touch(scans.filePath(QStringLiteral("a.IDX")));
        touch(scans.filePath(QStringLiteral(".hidden.idx")));
        touch(scans.filePath(QStringLiteral("page.tif")));
        QVERIFY(QDir(scans.path()).mkdir(QStringLiteral("folder.idx")));

        QList<AgencyRecord> records;
        records.append({0, AgencyRecord::Images, QStringLiteral("الماسح"), scans.path()});
        // A source whose folder does not exist still gets its row, with no index files and no
        // error.
        records.append({1, AgencyRecord::Text, QStringLiteral("نصوص"), data.filePath(QStringLiteral("missing"))});
        // A record without a kind keeps its place as an empty row, so later rows are not shifted.
        records.append({2, AgencyRecord::None, QString(), QString()});
        // Adds records 3 to 11, twelve in all, so load has to drop the last two.
        for (int i = 3; i < 12; ++i) // more than the grid's ten rows
            records.append({i, AgencyRecord::File, QStringLiteral("s%1").arg(i), QString()});
        QVERIFY(AgencyRecord::writeAll(data.filePath(QStringLiteral("Agencies.dat")), records));

        QString error;
        const QList<SourceRow> rows = WorkspaceSources::load(data.path(), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(rows.size(), 10);
        // The index files come sorted by name, and the extension matches in either case.
        QCOMPARE(rows.at(0), (SourceRow{0, scans.path(), {"a.IDX", "b.idx"}, "الماسح", "صور"}));
        QCOMPARE(rows.at(1), (SourceRow{1, records.at(1).folder, {}, "نصوص", "نص"}));
        QCOMPARE(rows.at(2), (SourceRow{2, QString(), {}, QString(), QString()}));
        QCOMPARE(rows.at(9).kindText, QStringLiteral("ملف"));
    }

    void missingOrDamagedFile()
    {
        QTemporaryDir data;
        QString error;
        // No file at all is a normal start: no rows and no message.
        QVERIFY(WorkspaceSources::load(data.path(), &error).isEmpty());
        QVERIFY(error.isEmpty());

        QFile damaged(data.filePath(QStringLiteral("Agencies.dat")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // Five bytes longer than AgencyRecord::Size, so the content does not fit one record.
        damaged.write(QByteArray(AgencyRecord::Size + 5, 'x'));
        // Closing flushes the bytes, so that load reads the full damaged content.
        damaged.close();
        QVERIFY(WorkspaceSources::load(data.path(), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        QCOMPARE(damaged.size(), AgencyRecord::Size + 5); // left as it was
    }

    void openRequest_data()
    {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("basketKind");
        // The view travels as an int to match the column type; the test casts the result in the
        // same way.
        QTest::newRow("images basket") << "a.idx" << "صور" << int(View::Basket) << 5;
        QTest::newRow("file basket") << "a.idx" << "ملف" << int(View::Basket) << 5;
        QTest::newRow("text basket") << "a.idx" << "نص" << int(View::Basket) << 7;
        // The same kind without an index opens the received-files view instead, and the basket
        // kind is then 0.
        QTest::newRow("text without index: folder view") << "" << "نص" << int(View::ReceivedFiles) << 0;
        QTest::newRow("no kind: nothing") << "a.idx" << "" << int(View::None) << 0;
    }
    void openRequest()
    {
        QFETCH(QString, index);
        QFETCH(QString, kind);
        QFETCH(int, view);
        QFETCH(int, basketKind);
        const SourceOpenRequest request =
            WorkspaceSources::openRequest(QStringLiteral("/scans"), index, QStringLiteral("Scanner"), kind);
        QCOMPARE(int(request.view), view);
        QCOMPARE(request.basketKind, basketKind);
        // For a request that opens nothing, title, folder and index are left unchecked.
        if (request.view != View::None) {
            QCOMPARE(request.title, QStringLiteral("Scanner"));
            QCOMPARE(request.folder, QStringLiteral("/scans"));
            // An empty index is passed on as the word "non", so the receiver of a request never
            // gets an empty index here.
            QCOMPARE(request.index, index.isEmpty() ? QStringLiteral("non") : index);
        }
        // Without a folder nothing opens, whatever the index and kind of the data row.
        QCOMPARE(int(WorkspaceSources::openRequest(QString(), index, QStringLiteral("x"), kind).view),
                 int(View::None));
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceSources)
#include "tst_workspacesources.moc"
