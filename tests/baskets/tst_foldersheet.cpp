/*
 * Checks the folder sheet and its background loader against real files in temporary directories.
 * One directory, filled once, plays the application folder with its icons under COM/ICONS; a
 * second is replaced before each test function or data row, so a test may lock or delete files
 * without disturbing the next. The tests of FolderSheet call it directly and compare what it
 * returns and what is left on disk. The loader tests connect a LoadLog first, start the loader,
 * let the event loop run until the finished signal sets the log's done flag, and only then read
 * what was recorded.
 */
#include "FolderSheet.h"
#include "FolderSheetLoader.h"
#include "ThumbnailMaker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The icon pictures as an installation holds them (the case of their names differs from the
// table's), each of its own width so that a thumbnail shows which icon it came from.
const QStringList InstalledIcons{
    QStringLiteral("ANY.JPG"), QStringLiteral("chm.JPG"), QStringLiteral("DAT.JPG"), QStringLiteral("DLB.JPG"),
    QStringLiteral("exe.JPG"), QStringLiteral("htm.JPG"), QStringLiteral("mdb.JPG"), QStringLiteral("pdf.JPG"),
    QStringLiteral("Text.JPG"), QStringLiteral("word.JPG"), QStringLiteral("xls.JPG"), QStringLiteral("ZIP.JPG"),
};

// False when the file can't be opened or fewer bytes were accepted than given. The QFile closes as
// it leaves scope, which flushes the content before the caller looks at the file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writePicture(const QString &path, const char *format, QColor colour)
{
    // The format is passed in, not taken from the suffix, so a name such as "2.PNG" can be chosen
    // for its letter case alone. One flat colour per picture is enough to tell the thumbnails
    // apart.
    QImage picture(80, 40, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, format);
}

// What the loader handed over, in the order it arrived on this thread.
struct LoadLog
{
    QStringList events; // "listed", "pair 0", ..., "finished"
    QStringList names;
    // Starts as true so that a false value can only have come from the listed signal.
    bool folderExists = true;
    QList<QList<QImage>> pairs;
    // Copied from the finished signal: true when the loader ended early because of a stop.
    bool stopped = false;
    // Set last, by the finished signal. The tests wait on it before they read the other fields.
    bool done = false;
};

} // namespace

// The rules of the folder sheet: which files it lists and where they stand, what each cell's
// thumbnail is made from, the files a command acts on, the card rows, the deletion of the
// shown files, and the background loading.
class tst_FolderSheet final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests. If a check fails here, Qt Test runs none of them, so they can
    // rely on the icons being in place.
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        QVERIFY(QDir(m_appDir.path()).mkpath(QStringLiteral("COM/ICONS")));
        for (int i = 0; i < InstalledIcons.size(); ++i) {
            // Widths run from 40 for the first icon to 150 for the twelfth, in steps of 10. The
            // fill is the same for each, so the width is what tells them apart.
            QImage icon(40 + 10 * i, 60, QImage::Format_RGB32);
            icon.fill(QColor(30, 30, 30));
            QVERIFY(icon.save(iconsDir().filePath(InstalledIcons.at(i)), "JPEG"));
        }
    }

    // Qt Test calls this before each test function and again before each data row. Assigning the
    // new directory destroys the previous QTemporaryDir, which removes its folder and content.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
    }

    void listsOrdinaryVisibleFilesByName()
    {
        QDir folder(m_folder->path());
        for (const char *name : {"b.txt", "A.jpg", "c", ".hidden", "ملف.pdf"})
            QVERIFY(writeFile(folder.filePath(QString::fromUtf8(name)), "x"));
        QVERIFY(folder.mkdir(QStringLiteral("sub")));
        // A link that leads to a folder must be left out just like the folder itself, so neither
        // "sub" nor "linked" appears in the expected list.
        QVERIFY(QFile::link(folder.filePath(QStringLiteral("sub")), folder.filePath(QStringLiteral("linked"))));
        QCOMPARE(FolderSheet::listFiles(folder.path()),
                 (QStringList{"A.jpg", "b.txt", "c", QStringLiteral("ملف.pdf")}));
        // A missing folder and a null path both give an empty list, so the list alone can't tell
        // "no folder" from "no files".
        QVERIFY(FolderSheet::listFiles(folder.filePath(QStringLiteral("missing"))).isEmpty());
        QVERIFY(FolderSheet::listFiles(QString()).isEmpty());
    }

    void cellsStandForListingPositions()
    {
        // A pair is a picture row over a name row and holds four files, so the count rounds up: 4
        // files fill one pair, a fifth opens a second.
        QCOMPARE(FolderSheet::pairCount(0), 0);
        QCOMPARE(FolderSheet::pairCount(4), 1);
        QCOMPARE(FolderSheet::pairCount(5), 2);
        // Picture row and name row of a pair stand for the same file.
        QCOMPARE(FolderSheet::fileIndex(2, 0), 4);
        QCOMPARE(FolderSheet::fileIndex(3, 0), 4);
        QCOMPARE(FolderSheet::fileIndex(1, 3), 3);
        // Column 4 lies past the last column. It must give -1 and not run on to index 4, which
        // belongs to the first cell of the next pair.
        QCOMPARE(FolderSheet::fileIndex(0, 4), -1);
        QCOMPARE(FolderSheet::fileIndex(-1, 0), -1);
    }

    void thumbnailSource_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon"); // installed icon; empty: the file itself

        QTest::newRow("jpg") << "scan.jpg" << "";
        QTest::newRow("JPG in upper case is a picture") << "SCAN.JPG" << "";
        QTest::newRow("PNG in upper case is not") << "SCAN.PNG" << "ANY.JPG";
        QTest::newRow("png") << "scan.png" << "";
        QTest::newRow("jpeg is not in the sheet's list") << "scan.jpeg" << "ANY.JPG";
        QTest::newRow("tiff") << "fax.tiff" << "";
        QTest::newRow("doc") << "letter.doc" << "word.JPG";
        QTest::newRow("RTF") << "letter.RTF" << "word.JPG";
        QTest::newRow("docx, as in the report") << "letter.docx" << "word.JPG";
        QTest::newRow("xlsx, as in the report") << "sheet.XLSX" << "xls.JPG";
        QTest::newRow("txt") << "notes.txt" << "Text.JPG";
        QTest::newRow("Pdf in mixed case") << "report.Pdf" << "pdf.JPG";
        QTest::newRow("html") << "page.html" << "htm.JPG";
        QTest::newRow("ocx") << "control.ocx" << "DLB.JPG";
        QTest::newRow("dll") << "lib.dll" << "DLB.JPG";
        QTest::newRow("last extension counts") << "archive.txt.zip" << "ZIP.JPG";
        QTest::newRow("no extension") << "README" << "ANY.JPG";
        // An empty name already means a padding cell, and an empty icon means the file itself, so
        // "-" marks the case where no source at all is expected.
        QTest::newRow("padding cell: nothing") << "" << "-";
    }

    void thumbnailSource()
    {
        QFETCH(QString, name);
        QFETCH(QString, icon);
        // The named files are never created, so the source has to be worked out from the name
        // alone. The expected icon path uses the installed spelling, so "letter.doc" must give
        // "word.JPG" as it stands on disk.
        const FolderSheet sheet(m_appDir.path(), m_folder->path());
        const QString expected = icon == QLatin1String("-") ? QString()
            : icon.isEmpty()                               ? QDir(m_folder->path()).filePath(name)
                                                           : iconsDir().filePath(icon);
        QCOMPARE(sheet.thumbnailSource(name), expected);
    }

    void viewerExtensions_data()
    {
        // This list differs from the one behind thumbnailSource(): "jpeg" counts as a viewer
        // picture here, yet "scan.jpeg" gets the ANY.JPG icon in the sheet.
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("JPG") << "JPG" << true;
        QTest::newRow("jpeg") << "jpeg" << true;
        QTest::newRow("JPEG") << "JPEG" << true;
        QTest::newRow("TIF") << "TIF" << true;
        QTest::newRow("jbg") << "jbg" << true;
        QTest::newRow("PNG is not an entry") << "PNG" << false;
        QTest::newRow("pdf") << "pdf" << false;
        QTest::newRow("empty") << "" << false;
        // An extension has to equal one whole entry. A plain substring search in a joined list
        // would wrongly accept this value and "jp" below.
        QTest::newRow("two entries are not one") << "bmp;gif" << false;
        QTest::newRow("part of an entry") << "jp" << false;
    }

    void viewerExtensions()
    {
        QFETCH(QString, extension);
        QFETCH(bool, viewer);
        QCOMPARE(FolderSheet::isViewerPicture(extension), viewer);
    }

    void chosenFilesFollowSheetOrder()
    {
        // With five names, cell (3, 0) is index 4, "e.jpg", while (1, 1) and (0, 1) are both index
        // 1, "b.jpg". Cell (2, 1) would be index 5, one past the end, and so is padding.
        const QStringList names{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
        // Picture cells of one pair chosen right to left come out in column order.
        QCOMPARE(FolderSheet::filesAt(names, {{0, 2}, {0, 0}}), (QStringList{"a.jpg", "c.jpg"}));
        // A name cell stands for its file; picture and name of one file count once.
        QCOMPARE(FolderSheet::filesAt(names, {{3, 0}, {1, 1}, {0, 1}}), (QStringList{"b.jpg", "e.jpg"}));
        // Padding cells and cells outside the sheet hold no file.
        QVERIFY(FolderSheet::filesAt(names, {{2, 1}, {3, 3}, {8, 0}, {0, 7}}).isEmpty());
    }

    void cardRowsCarryNameFolderAndSize()
    {
        QDir folder(m_folder->path());
        QVERIFY(writeFile(folder.filePath(QStringLiteral("a.jpg")), QByteArray(1234, 'a')));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("ب.pdf")), QByteArray(7, 'b')));
        const FolderSheet sheet(m_appDir.path(), folder.path());
        // The rows keep the order of the names passed in. "gone.jpg" was never written, so it goes
        // to the missing list and gets no row.
        const FolderSheet::CardRows card = sheet.cardRows({"a.jpg", QStringLiteral("ب.pdf"), "gone.jpg"});
        QCOMPARE(card.rows.size(), 2);
        QCOMPARE(card.rows[0].name, QStringLiteral("a.jpg"));
        QCOMPARE(card.rows[0].size, 1234);
        // The source folder ends in a slash, so a file name can be appended to it directly.
        QCOMPARE(card.rows[0].sourceFolder, folder.path() + QLatin1Char('/'));
        QCOMPARE(card.rows[1].name, QStringLiteral("ب.pdf"));
        QCOMPARE(card.rows[1].size, 7);
        QVERIFY(!card.rows[0].archived);
        QVERIFY(card.rows[0].fromOutside && card.rows[1].fromOutside); // checked again when stored
        // A file deleted since the sheet was listed is not handed to the card.
        QCOMPARE(card.missing, QStringList{"gone.jpg"});
    }

    void deleteShownKeepsFolderAndUnseenFiles()
    {
        QDir folder(m_folder->path());
        for (const char *name : {"a.jpg", "b.txt", "locked.pdf", "new.doc"})
            QVERIFY(writeFile(folder.filePath(QLatin1String(name)), "x"));
        // Without write permission the file makes deleteShown() ask its callback first. The answer
        // No keeps the file and lets the run go on.
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("locked.pdf")), QFile::ReadOwner));
        const FolderSheet sheet(m_appDir.path(), folder.path());
        QStringList asked;
        // "new.doc" arrived after the sheet was listed; "gone.txt" was deleted meanwhile.
        const FolderSheet::DeleteOutcome outcome
            = sheet.deleteShown({"a.jpg", "b.txt", "locked.pdf", "gone.txt"}, [&](const QString &question) {
                  asked << question;
                  return CFileOps::Answer::No;
              });
        // "gone.txt" counts neither as deleted nor as failed, since there was nothing left to
        // delete.
        QCOMPARE(outcome.deleted, (QStringList{"a.jpg", "b.txt"}));
        QCOMPARE(outcome.failed.size(), 1);
        // Each failure is the file name, a colon and a reason, so the text can be shown to the
        // user as it is.
        QVERIFY2(outcome.failed[0].startsWith(QStringLiteral("locked.pdf: ")), qPrintable(outcome.failed[0]));
        // Files present in the folder but absent from the names passed in are reported and left
        // alone. Only what the user saw in the sheet may be deleted.
        QCOMPARE(outcome.arrived, QStringList{"new.doc"});
        QVERIFY(!outcome.cancelled);
        // Exactly one question was asked: the writable files go without one.
        QCOMPARE(asked, QStringList{CFileOps::readOnlyQuestion(QStringLiteral("locked.pdf"))});
        QVERIFY(folder.exists());
        QCOMPARE(FolderSheet::listFiles(folder.path()), (QStringList{"locked.pdf", "new.doc"}));
        const QString message = FolderSheetTexts::deleteOutcome(outcome);
        QVERIFY(message.contains(QStringLiteral("locked.pdf")));
        QVERIFY(message.contains(QStringLiteral("new.doc")));
    }

    void deleteShownStopsOnCancel()
    {
        QDir folder(m_folder->path());
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(writeFile(folder.filePath(QLatin1String(name)), "x"));
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("b.txt")), QFile::ReadOwner));
        const FolderSheet sheet(m_appDir.path(), folder.path());
        // "a.txt" is already deleted when the question about "b.txt" is answered with Cancel. That
        // ends the run, so "c.txt" is never tried, and nothing is restored.
        const FolderSheet::DeleteOutcome outcome
            = sheet.deleteShown({"a.txt", "b.txt", "c.txt"}, [](const QString &) { return CFileOps::Answer::Cancel; });
        QVERIFY(outcome.cancelled);
        QCOMPARE(outcome.deleted, QStringList{"a.txt"});
        // Both the file that was asked about and the one not reached are counted as failed.
        QCOMPARE(outcome.failed.size(), 2);
        QCOMPARE(FolderSheet::listFiles(folder.path()), (QStringList{"b.txt", "c.txt"}));
    }

    void receivedFilesDocument_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain name") << "ALI" << true;
        QTest::newRow("Arabic name") << QStringLiteral("علي") << true;
        QTest::newRow("parent folder") << ".." << false;
        QTest::newRow("path out of USERS") << "../COM" << false;
        QTest::newRow("empty") << "" << false;
        // A folder that is a link out of USERS is nobody's received files ("delete all" there
        // would delete whatever it leads to).
        QTest::newRow("folder linked out of USERS") << "LINKED" << false;
    }

    void receivedFilesDocument()
    {
        QFETCH(QString, user);
        QFETCH(bool, accepted);
        const QDir data(m_folder->path());
        // No folder is made for "ALI" or the Arabic name, so a plain name is accepted without its
        // folder existing beforehand.
        QVERIFY(data.mkpath(QStringLiteral("USERS")) && data.mkpath(QStringLiteral("elsewhere")));
        QVERIFY(QFile::link(data.filePath(QStringLiteral("elsewhere")), data.filePath(QStringLiteral("USERS/LINKED"))));
        QString error;
        const auto doc = FolderSheet::receivedFilesDocument(m_folder->path(), user, &error);
        QCOMPARE(doc.has_value(), accepted);
        // The error text is filled exactly when the document is refused, so a caller can show it
        // whenever no value comes back.
        QCOMPARE(error.isEmpty(), accepted);
        if (!doc)
            return;
        QCOMPARE(doc->m_strBasketFolder, QDir(m_folder->path()).filePath(QStringLiteral("USERS/") + user));
        QCOMPARE(doc->m_strBasketTitle, QStringLiteral("Recived Files"));
        QVERIFY(doc->isReceivedFiles());
        // The same path opened as a picked folder doesn't count as received files: what matters is
        // how the document was made, not where it points.
        QVERIFY(!FolderSheet::pickedFolderDocument(doc->m_strBasketFolder).isReceivedFiles());
    }

    // Five files: every name arrives before any thumbnail; the second pair holds the fifth
    // file and three padding cells with no picture.
    void loaderHandsNamesThenPairs()
    {
        QDir folder(m_folder->path());
        QVERIFY(writePicture(folder.filePath(QStringLiteral("1.JPG")), "JPEG", Qt::red));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("2.PNG")), "PNG", Qt::blue));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("3.doc")), "x"));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("4.png")), "PNG", Qt::green));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("5.txt")), "x"));
        FolderSheetLoader loader(m_appDir.path(), folder.path());
        LoadLog log;
        // The log has to be connected before start(), or early signals would be missed.
        follow(loader, log);
        const int pass = loader.start();
        QVERIFY(pass > 0);
        // Runs the event loop while it waits, which is what delivers the loader's queued signals
        // to the log.
        QTRY_VERIFY(log.done);
        // Comes before the pairs are indexed: a failed QCOMPARE leaves the function, so pairs 0
        // and 1 are known to exist below.
        QCOMPARE(log.events, (QStringList{"listed", "pair 0", "pair 1", "finished"}));
        QCOMPARE(log.names, (QStringList{"1.JPG", "2.PNG", "3.doc", "4.png", "5.txt"}));
        QVERIFY(log.folderExists);
        QVERIFY(!log.stopped);
        // Expected images go through ThumbnailMaker as well, so these comparisons test which
        // source was chosen, not how a thumbnail is scaled.
        const QImage any = ThumbnailMaker::make(iconsDir().filePath(QStringLiteral("ANY.JPG")));
        QCOMPARE(log.pairs[0][0], ThumbnailMaker::make(folder.filePath(QStringLiteral("1.JPG"))));
        QCOMPARE(log.pairs[0][1], any);
        QCOMPARE(log.pairs[0][2], ThumbnailMaker::make(iconsDir().filePath(QStringLiteral("word.JPG"))));
        QCOMPARE(log.pairs[0][3], ThumbnailMaker::make(folder.filePath(QStringLiteral("4.png"))));
        QCOMPARE(log.pairs[1][0], ThumbnailMaker::make(iconsDir().filePath(QStringLiteral("Text.JPG"))));
        for (int column = 1; column < 4; ++column)
            QVERIFY(log.pairs[1][column].isNull());
        // Guards against a false pass in which each picture fell back to the ANY.JPG icon.
        QVERIFY(log.pairs[0][0] != any);
    }

    void loaderStopsBeforeAPair()
    {
        QDir folder(m_folder->path());
        for (int i = 0; i < 9; ++i)
            QVERIFY(writeFile(folder.filePath(QStringLiteral("%1.txt").arg(i)), "x"));
        FolderSheetLoader loader(m_appDir.path(), folder.path());
        // Nine files make three pairs, 0 to 2. Stopping at 1 lets pair 0 through and ends before
        // pair 1, while the full list of names has already been sent.
        loader.setStopAt(1);
        LoadLog log;
        follow(loader, log);
        loader.start();
        QTRY_VERIFY(log.done);
        QVERIFY(log.stopped);
        QCOMPARE(log.names.size(), 9);
        QCOMPARE(log.pairs.size(), 1);
        // Once finished has arrived, the loader must no longer report that it is running.
        QVERIFY(!loader.isRunning());
    }

    void loaderOfMissingFolderListsNothing()
    {
        FolderSheetLoader loader(m_appDir.path(), QDir(m_folder->path()).filePath(QStringLiteral("missing")));
        LoadLog log;
        follow(loader, log);
        loader.start();
        QTRY_VERIFY(log.done);
        // Even without a folder both signals arrive, so a receiver can rely on finished to end its
        // waiting.
        QCOMPARE(log.events, (QStringList{"listed", "finished"}));
        QVERIFY(!log.folderExists);
        QVERIFY(log.names.isEmpty());
    }

private:
    QDir iconsDir() const { return QDir(m_appDir.filePath(QStringLiteral("COM/ICONS"))); }

    // Records the loader's signals as they arrive on this thread (queued).
    void follow(FolderSheetLoader &loader, LoadLog &log)
    {
        // Each lambda holds a reference to the log, so the log must stay alive until finished has
        // been delivered. Passing this as context runs them on the test's own thread, so the log
        // needs no lock.
        connect(&loader, &FolderSheetLoader::listed, this, [&log](int, const QStringList &names, bool exists) {
            log.events << QStringLiteral("listed");
            log.names = names;
            log.folderExists = exists;
        });
        connect(&loader, &FolderSheetLoader::pairLoaded, this, [&log](int, int pair, const QList<QImage> &images) {
            log.events << QStringLiteral("pair %1").arg(pair);
            log.pairs.append(images);
        });
        connect(&loader, &FolderSheetLoader::finished, this, [&log](int, bool stopped) {
            log.events << QStringLiteral("finished");
            log.stopped = stopped;
            log.done = true;
        });
    }

    // Shared by the tests and only read after initTestCase() has filled it.
    QTemporaryDir m_appDir;
    // Held by pointer so that init() can swap in a fresh directory.
    std::unique_ptr<QTemporaryDir> m_folder;
};

// Provides a QCoreApplication, whose event loop the loader tests need; QImage works without a GUI
// application. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_FolderSheet)
#include "tst_foldersheet.moc"
