/*
 * Checks which picture stands for an item in the report: an installed icon chosen by item kind and
 * extension, or the item's own file. A temporary application folder is filled with icon files
 * before the other tests run, and they read it through one shared member. One test compares only
 * the paths chosen; the other passes those paths on to the thumbnail maker and compares the
 * finished images, including the cases that end in an empty frame.
 */
#include "ReportIcons.h"
#include "ThumbnailMaker.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The icon pictures as an installation holds them: the case of their names differs from the
// names the icon table uses.
const QStringList InstalledIcons{
    QStringLiteral("ANY.JPG"), QStringLiteral("chm.JPG"), QStringLiteral("DAT.JPG"), QStringLiteral("DLB.JPG"),
    QStringLiteral("exe.JPG"), QStringLiteral("htm.JPG"), QStringLiteral("mdb.JPG"), QStringLiteral("pdf.JPG"),
    QStringLiteral("Text.JPG"), QStringLiteral("word.JPG"), QStringLiteral("xls.JPG"), QStringLiteral("ZIP.JPG"),
    QStringLiteral("FOLDER.JPG"), QStringLiteral("rar.JPG"), QStringLiteral("mht.JPG"), QStringLiteral("pps.JPG"),
    QStringLiteral("ppt.JPG"),
};

// Kinds as the icon table takes them. A folder item gets its icon whatever the extension; for the
// other two the extension decides.
constexpr int FileKind = 1;
constexpr int PictureKind = 2;
constexpr int FolderKind = 3;

} // namespace

// The report view's icon table: which items show an icon from COM/ICONS and which their own
// picture, the icons found whatever their case, and the thumbnails that result.
class tst_ReportIcons final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_appDir.isValid());
        QVERIFY(QDir(m_appDir.path()).mkpath(QStringLiteral("COM/ICONS")));
        // Each icon a picture of its own shape, so that a thumbnail shows which icon it came from.
        for (int i = 0; i < InstalledIcons.size(); ++i) {
            // Widths run from 40 to 200 in steps of 10 at one height of 60, so no two icons have
            // the same proportions; "word.JPG" at index 9 is 130 wide.
            QImage icon(40 + 10 * i, 60, QImage::Format_RGB32);
            icon.fill(QColor(30, 30, 30));
            QVERIFY(icon.save(iconsDir().filePath(InstalledIcons.at(i)), "JPEG"));
        }
    }

    void iconForItem_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("installed"); // empty: the stored file is its own picture

        QTest::newRow("folder item whatever its extension") << FolderKind << "DOC" << "FOLDER.JPG";
        QTest::newRow("folder item without extension") << FolderKind << "" << "FOLDER.JPG";
        QTest::newRow("DOC") << FileKind << "DOC" << "word.JPG";
        QTest::newRow("RTF") << FileKind << "RTF" << "word.JPG";
        QTest::newRow("DOCX") << FileKind << "DOCX" << "word.JPG";
        QTest::newRow("TXT") << FileKind << "TXT" << "Text.JPG";
        QTest::newRow("MDB") << FileKind << "MDB" << "mdb.JPG";
        QTest::newRow("HTM") << FileKind << "HTM" << "htm.JPG";
        QTest::newRow("HTML") << FileKind << "HTML" << "htm.JPG";
        QTest::newRow("XLS") << FileKind << "XLS" << "xls.JPG";
        QTest::newRow("XLSX") << FileKind << "XLSX" << "xls.JPG";
        QTest::newRow("PDF") << FileKind << "PDF" << "pdf.JPG";
        // The icon's name need not follow the extension: DLL maps to a file called DLB.
        QTest::newRow("DLL") << FileKind << "DLL" << "DLB.JPG";
        QTest::newRow("ZIP") << FileKind << "ZIP" << "ZIP.JPG";
        QTest::newRow("DAT") << FileKind << "DAT" << "DAT.JPG";
        QTest::newRow("EXE") << FileKind << "EXE" << "exe.JPG";
        QTest::newRow("CHM") << FileKind << "CHM" << "chm.JPG";
        QTest::newRow("RAR") << FileKind << "RAR" << "rar.JPG";
        QTest::newRow("MHT") << FileKind << "MHT" << "mht.JPG";
        QTest::newRow("PPS") << FileKind << "PPS" << "pps.JPG";
        QTest::newRow("PPT") << FileKind << "PPT" << "ppt.JPG";
        QTest::newRow("picture item with a document extension") << PictureKind << "PDF" << "pdf.JPG";
        QTest::newRow("JPG is its own picture") << PictureKind << "JPG" << "";
        QTest::newRow("comparison is exact: docx") << FileKind << "docx" << "";
        QTest::newRow("comparison is exact: DOC with a space") << FileKind << "DOC " << "";
        QTest::newRow("no extension") << FileKind << "" << "";
        // ANY.JPG is installed, yet an extension the table does not know is not given it; the
        // stored file itself becomes the source.
        QTest::newRow("unknown extension") << FileKind << "XYZ" << "";
    }
    void iconForItem()
    {
        QFETCH(int, kind);
        QFETCH(QString, extension);
        QFETCH(QString, installed);
        const ReportIcons icons(m_appDir.path());
        // No file is created at this path. The choice rests on kind and extension, and the path is
        // handed back unchanged when no icon applies.
        const QString stored = m_appDir.filePath(QStringLiteral("FileServer/Ser1/5&1&item"));
        const QString expected = installed.isEmpty() ? QString() : iconsDir().filePath(installed);
        // The expected path carries the installed spelling, "word.JPG", though the table's own
        // name is "word.jpg", so the lookup has to return the name found on disk.
        QCOMPARE(icons.iconPath(kind, extension), expected);
        QCOMPARE(icons.thumbnailSource(kind, extension, stored), installed.isEmpty() ? stored : expected);
        QCOMPARE(ReportIcons::iconName(kind, extension).isEmpty(), installed.isEmpty());
    }

    // What the report grid shows: DOCX the Word icon, JPG its own picture, an unknown file
    // that is no picture the empty frame, and a missing icon the empty frame too.
    void thumbnailsOfItems()
    {
        const ReportIcons icons(m_appDir.path());
        QDir server(m_appDir.path());
        QVERIFY(server.mkpath(QStringLiteral("FileServer/Ser1")));
        QVERIFY(server.cd(QStringLiteral("FileServer/Ser1")));

        const QString docx = server.filePath(QStringLiteral("7&1&letter.docx"));
        writeFile(docx, "PK\x03\x04 not really a document");
        const QString jpg = server.filePath(QStringLiteral("7&2&scan.jpg"));
        QImage scan(300, 100, QImage::Format_RGB32);
        scan.fill(QColor(10, 10, 120));
        QVERIFY(scan.save(jpg, "JPEG"));
        const QString unknown = server.filePath(QStringLiteral("7&3&data.xyz"));
        writeFile(unknown, "just some bytes");

        const QImage empty = ThumbnailMaker::make(QString());
        QCOMPARE(ThumbnailMaker::make(icons.thumbnailSource(FileKind, QStringLiteral("DOCX"), docx)),
                 ThumbnailMaker::make(iconsDir().filePath(QStringLiteral("word.JPG"))));
        // The comparison above would also pass if both sides were empty frames; this rules that
        // out.
        QVERIFY(ThumbnailMaker::make(icons.thumbnailSource(FileKind, QStringLiteral("DOCX"), docx)) != empty);
        QCOMPARE(ThumbnailMaker::make(icons.thumbnailSource(PictureKind, QStringLiteral("JPG"), jpg)),
                 ThumbnailMaker::make(jpg));
        QVERIFY(ThumbnailMaker::make(jpg) != empty);
        QCOMPARE(ThumbnailMaker::make(icons.thumbnailSource(FileKind, QStringLiteral("XYZ"), unknown)), empty);

        QTemporaryDir bare;
        const ReportIcons noIcons(bare.path());
        // With no icon folder to search, the path falls back to the table's own spelling.
        QCOMPARE(noIcons.iconPath(FileKind, QStringLiteral("DOCX")),
                 QDir(bare.path()).filePath(QStringLiteral("COM/ICONS/word.jpg")));
        // There is no icon file to decode here, so the result is the frame alone, the same image
        // as for an empty path.
        QCOMPARE(ThumbnailMaker::make(noIcons.thumbnailSource(FileKind, QStringLiteral("DOCX"), docx)), empty);
    }

private:
    QDir iconsDir() const { return QDir(m_appDir.filePath(QStringLiteral("COM/ICONS"))); }

    // Content given as a literal is taken up to its first zero byte, so test data with zeros needs
    // an explicit length.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), bytes.size());
    }

    // Deleted with its contents when the test object goes; as a member it outlives each test, so
    // files made in one are still there for the next.
    QTemporaryDir m_appDir;
};

QTEST_GUILESS_MAIN(tst_ReportIcons)
#include "tst_reporticons.moc"
