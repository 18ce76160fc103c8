/*
 * Checks the static CardFiles functions for folder size, file comparison and file extension
 * against answers worked out by hand. The slots that need files build them in their own temporary
 * folder through the shared write helper, and the extension slot runs once for each data row. No
 * state passes between slots, so their order does not matter.
 */
#include "CardFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Folder sizes skip dot-folders; comparisons run over the first file's size; extensions
// follow the last dot.
class TestCardFiles : public QObject
{
    Q_OBJECT

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Opening a file for writing does not create missing folders, so the parent chain is made
        // first.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private Q_SLOTS:
    void folderSize()
    {
        QTemporaryDir dir;
        write(dir.filePath(QStringLiteral("a.txt")), QByteArray(100, 'a'));
        write(dir.filePath(QStringLiteral("sub/b.bin")), QByteArray(250, 'b'));
        write(dir.filePath(QStringLiteral("sub/deeper/c")), QByteArray(7, 'c'));
        write(dir.filePath(QStringLiteral(".hidden/d")), QByteArray(1000, 'd'));
        write(dir.filePath(QStringLiteral(".dotfile")), QByteArray(3, 'e')); // files count, dot or not
        // The 1000 bytes under .hidden stay out of the sum, which leaves 360.
        QCOMPARE(CardFiles::FolderSize(dir.path()), qint64(100 + 250 + 7 + 3));
        QCOMPARE(CardFiles::FolderSize(dir.filePath(QStringLiteral("missing"))), qint64(0));
    }

    void compareFiles()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b")),
                      c = dir.filePath(QStringLiteral("c")), longer = dir.filePath(QStringLiteral("l"));
        const QByteArray big(200000, 'x');
        write(a, big);
        write(b, big);
        QByteArray changed = big;
        // The change sits far into the file, so comparing only the beginning would not find it.
        changed[150000] = 'y';
        write(c, changed);
        write(longer, big + "tail");
        QVERIFY(CardFiles::CompareFiles(a, b));
        QVERIFY(!CardFiles::CompareFiles(a, c));
        QVERIFY(CardFiles::CompareFiles(a, longer)); // compared over the size of the first
        // With the longer file first, its four extra bytes belong to the compared range, so the
        // order of the arguments matters.
        QVERIFY(!CardFiles::CompareFiles(longer, a));
        QVERIFY(!CardFiles::CompareFiles(a, dir.filePath(QStringLiteral("missing"))));
    }

    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("plain") << "photo.PNG" << "PNG";
        QTest::newRow("last dot") << "a.tar.gz" << "gz";
        QTest::newRow("none") << "README" << "";
        // A dot in first place starts no extension.
        QTest::newRow("leading dot") << ".profile" << "";
        QTest::newRow("trailing dot") << "name." << "";
        QTest::newRow("arabic") << "تقرير.docx" << "docx";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QCOMPARE(CardFiles::extensionOf(name), extension);
    }
};

QTEST_GUILESS_MAIN(TestCardFiles)
#include "tst_cardfiles.moc"
