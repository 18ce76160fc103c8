/*
 * Runs the AttachmentPicking functions on real files in one temporary folder that all test
 * functions share. Each test writes its files first and then builds grid rows from them, because
 * sizes and contents are taken from disk. Duplicate checks get a picked path, the rows already in
 * the grid and a card number, and are judged by their messages and by the indexes of identical
 * rows. The remaining tests check the wording of the messages and the name, source folder and size
 * of rows made for web pages and folders.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "AttachmentPicking.h"
#include "CardFiles.h"

// The decisions behind the attachment grid's pick commands: duplicate messages with their
// exact texts, web-page sizes and folder rows.
class tst_AttachmentPicking final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Creates or overwrites a sandbox file. The local QFile closes on return, so the bytes are on
    // disk before a row is built from the file.
    void write(const QString &name, const QByteArray &bytes)
    {
        // Opening a QFile for writing does not create missing folders, so nested names such as
        // "old/scan.jpg" need this first.
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A row not yet archived for the file at name (relative to the sandbox).
    AttachmentRow pickedRow(const QString &name) const { return AttachmentPicking::fileRow(path(name)); }

private Q_SLOTS:
    // Qt Test runs this before the other tests and skips them all if it fails, so none works
    // without a sandbox.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void duplicates_data()
    {
        QTest::addColumn<QByteArray>("earlier");     // bytes of the row already in the grid
        QTest::addColumn<QByteArray>("picked");      // bytes of the picked file of the same name
        QTest::addColumn<bool>("sameSize");          // expect the same-name-and-size message first
        QTest::addColumn<bool>("identical");         // expect the row painted, else the different-file message
        QTest::newRow("identical") << QByteArray("same bytes") << QByteArray("same bytes") << true << true;
        // Both are ten bytes long and differ only in the first letter, so the size message must
        // appear and the contents alone rule the row out as identical.
        QTest::newRow("same size, other bytes") << QByteArray("same bytes") << QByteArray("Same bytes") << true << false;
        QTest::newRow("other size") << QByteArray("same bytes") << QByteArray("longer bytes") << false << false;
        // Two zero-length files count as the same size and as identical.
        QTest::newRow("both empty") << QByteArray() << QByteArray() << true << true;
    }

    // The row already in the grid is the second one (number 2): the message names it.
    void duplicates()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QByteArray, picked);
        QFETCH(bool, sameSize);
        QFETCH(bool, identical);
        write(QStringLiteral("old/scan.jpg"), earlier);
        write(QStringLiteral("new/scan.jpg"), picked);
        // Same bytes as the picked file under another name: it must give neither a message nor an
        // identical row.
        write(QStringLiteral("old/other.jpg"), picked);
        const QList<AttachmentRow> rows{pickedRow(QStringLiteral("old/other.jpg")),
                                        pickedRow(QStringLiteral("old/scan.jpg"))};
        const QString u = path(QStringLiteral("new/scan.jpg"));
        const QString f = path(QStringLiteral("old/scan.jpg"));

        // Neither row is archived, so no stored name has to be formed and card number 0 will do.
        const AttachmentPicking::DuplicateCheck check = AttachmentPicking::checkDuplicates(u, rows, 0);
        QStringList expected;
        if (sameSize)
            expected << AttachmentPicking::sameSizeMessage(u, f);
        if (!identical)
            expected << AttachmentPicking::differentFileMessage(u, 2);
        QCOMPARE(check.messages, expected);
        // Indexes count from 0 while the number in a message counts from 1: the row at index 1 is
        // called 2 in the text.
        QCOMPARE(check.identicalRows, identical ? QList<int>{1} : QList<int>{});
    }

    // The messages are Arabic, with the paths read left to right inside them (isolated, so
    // that a right-to-left line keeps their slashes in place) and the row's number.
    void messagesAreArabicWithPathsLeftToRight()
    {
        const QString picked = QStringLiteral("/office/fax/فاكس_4.jpg");
        const QString existing = QStringLiteral("/srv/Ser1/7&2&فاكس_4.jpg");
        const QString same = AttachmentPicking::sameSizeMessage(picked, existing);
        // U+2066 opens a left-to-right isolate and U+2069 closes it; each path must sit directly
        // between the two.
        QVERIFY2(same.contains(QChar(0x2066) + picked + QChar(0x2069))
                     && same.contains(QChar(0x2066) + existing + QChar(0x2069)),
                 qPrintable(same));
        const QString other = AttachmentPicking::differentFileMessage(picked, 3);
        QVERIFY(other.contains(QChar(0x2066) + picked + QChar(0x2069)));
        QVERIFY(other.contains(QStringLiteral("السطر 3")));
        for (const QString &text : {same, other}) {
            QString outside = text;
            // Once the isolated paths are cut out, any Latin letter left belongs to the message
            // itself. The second removal changes nothing in the different-file text, which names
            // only the picked path.
            outside.remove(QChar(0x2066) + picked + QChar(0x2069)).remove(QChar(0x2066) + existing + QChar(0x2069));
            static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
            QVERIFY2(!outside.contains(latin), qPrintable(text));
        }
    }

    // Names are compared exactly; every row of the name is checked; an archived row is
    // compared through its stored name for the card.
    void duplicatesAgainstSeveralRows()
    {
        write(QStringLiteral("a/Report.doc"), "x");
        write(QStringLiteral("a/report.doc"), "report");
        // A stored name is card number, item number and file name joined by "&": card 12, item 3.
        write(QStringLiteral("Ser2/12&3&report.doc"), "report");
        write(QStringLiteral("b/report.doc"), "report");
        AttachmentRow archived;
        archived.archived = true;
        archived.name = QStringLiteral("report.doc");
        archived.storedFolder = path(QStringLiteral("Ser2"));
        archived.itemNumber = 3;
        const QList<AttachmentRow> rows{pickedRow(QStringLiteral("a/Report.doc")), archived,
                                        pickedRow(QStringLiteral("a/report.doc"))};
        const QString u = path(QStringLiteral("b/report.doc"));

        const AttachmentPicking::DuplicateCheck check = AttachmentPicking::checkDuplicates(u, rows, 12);
        // Messages follow the order of the rows. "Report.doc" at index 0 differs in case and adds
        // nothing, and identical files add no different-file message.
        QCOMPARE(check.messages, (QStringList{AttachmentPicking::sameSizeMessage(u, path(QStringLiteral("Ser2/12&3&report.doc"))),
                                              AttachmentPicking::sameSizeMessage(u, path(QStringLiteral("a/report.doc")))}));
        QCOMPARE(check.identicalRows, (QList<int>{1, 2}));

        // For another card the stored name is another file, which is missing.
        const AttachmentPicking::DuplicateCheck otherCard = AttachmentPicking::checkDuplicates(u, rows, 13);
        // With card 13 the archived row points to "13&3&report.doc", which was never written, so
        // row 2 is reported as a different file. The unarchived row at index 2 does not depend on
        // the card and stays identical.
        QCOMPARE(otherCard.messages.first(), AttachmentPicking::differentFileMessage(u, 2));
        QCOMPARE(otherCard.identicalRows, QList<int>{2});
    }

    void webPageSize_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("companion");
        QTest::addColumn<bool>("combined");
        QTest::newRow("htm") << "page.htm" << "page_files" << true;
        QTest::newRow("html") << "news.html" << "news_files" << true;
        QTest::newRow("dots before") << "a.b.htm" << "a.b_files" << true;
        QTest::newRow("no folder") << "lone.htm" << "" << false;
        // The extension is matched as written, so "HTM" gets no companion folder even though
        // "caps_files" exists.
        QTest::newRow("upper case") << "caps.HTM" << "caps_files" << false;
        QTest::newRow("other type") << "text.txt" << "text_files" << false;
        QTest::newRow("no dot") << "htm" << "htm_files" << false;
        // Only what follows the last dot counts as the extension; here that is empty, despite the
        // ".htm" before it.
        QTest::newRow("ends with a dot") << "trail.htm." << "trail.htm_files" << false;
        QTest::newRow("ends with a dot, short") << "dot." << "dot_files" << false;
        // Nothing stands before the dot, so the existing "_files" folder is not taken as a
        // companion.
        QTest::newRow("begins with the dot") << ".htm" << "_files" << false;
    }

    void webPageSize()
    {
        QFETCH(QString, file);
        QFETCH(QString, companion);
        QFETCH(bool, combined);
        // A folder for each data row keeps the files of one case away from the others in the
        // shared sandbox.
        const QString folder = QStringLiteral("web-") + QString::fromLatin1(QTest::currentDataTag()) + '/';
        write(folder + file, QByteArray(100, 'h'));
        if (!companion.isEmpty()) {
            write(folder + companion + "/style.css", QByteArray(30, 'c'));
            // Lies one level deeper, so the expected total holds only if subfolders are counted:
            // 100 + 30 + 7 = 137.
            write(folder + companion + "/img/logo.png", QByteArray(7, 'p'));
        }

        const AttachmentRow row = pickedRow(folder + file);
        QCOMPARE(row.name, file);
        QCOMPARE(row.sourceFolder, path(folder));
        QCOMPARE(row.size, combined ? qint64(137) : qint64(100));
        // The companion path is empty whenever the size is the page's alone, so both results must
        // agree on whether the folder belongs to the page.
        QCOMPARE(AttachmentPicking::companionFolder(path(folder + file)),
                 combined ? path(folder + companion) : QString());
        QVERIFY(!row.archived);
        QVERIFY(!row.withIcon);
    }

    void folderRow_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("plain") << "";
        // The slash must not leave the row with an empty name or move its source folder down a
        // level; both spellings give the same row.
        QTest::newRow("trailing slash") << "/";
    }

    void folderRow()
    {
        QFETCH(QString, suffix);
        write(QStringLiteral("tree/contracts/a.pdf"), QByteArray(40, 'a'));
        write(QStringLiteral("tree/contracts/sub/b.pdf"), QByteArray(2, 'b'));
        const AttachmentRow row = AttachmentPicking::folderRow(path(QStringLiteral("tree/contracts")) + suffix);
        QCOMPARE(row.name, QStringLiteral("contracts"));
        QCOMPARE(row.sourceFolder, path(QStringLiteral("tree")) + '/');
        // 40 bytes directly inside plus 2 in "sub".
        QCOMPARE(row.size, qint64(42));
        QVERIFY(row.folderRow);
        QVERIFY(row.withIcon);
        QVERIFY(!row.archived);
    }
};

QTEST_GUILESS_MAIN(tst_AttachmentPicking)
#include "tst_attachmentpicking.moc"
