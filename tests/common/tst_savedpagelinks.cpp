/*
 * Passes small pieces of HTML through SavedPageLinks::moveFolder and compares the whole result, so
 * a change anywhere else in the page fails too. The key is put in front of the folder name where a
 * link starts with that folder, and the name itself keeps the spelling the page used. Rows with
 * unchanged output fix the limits of the match. Pages are handled as bytes, since the same name
 * may appear in several encodings.
 */
#include "SavedPageLinks.h"

#include "Cp1256.h"

#include <QTest>

// The links of a saved page into its "_files" folder, led into the folder's stored name
// (key + name) in every form browsers write them; nothing else of the page changes.
class TestSavedPageLinks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void moveFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("moved");
        const QString arabic = QStringLiteral("\u0635\u0641\u062d\u0629_files"); // صفحة_files

        // The key 12&3& is inserted percent-encoded, each & as %26, which gives 12%263%26.
        QTest::newRow("picture") << "page_files" << QByteArray("<img src=\"page_files/a.png\">")
                                 << QByteArray("<img src=\"12%263%26page_files/a.png\">");
        QTest::newRow("after ./, as the engine writes it")
            << "page_files" << QByteArray("<link href=\"./page_files/s.css\">")
            << QByteArray("<link href=\"./12%263%26page_files/s.css\">");
        QTest::newRow("single quotes and a style")
            << "page_files" << QByteArray("<a href='page_files/b.htm'></a><style>p{background:url(page_files/c.png)}</style>")
            << QByteArray("<a href='12%263%26page_files/b.htm'></a><style>p{background:url(12%263%26page_files/c.png)}</style>");
        // The second name follows a comma with no space, so a comma too must count as the start of
        // a link.
        QTest::newRow("picture sets") << "page_files" << QByteArray("srcset=\"page_files/a.png 1x,page_files/b.png 2x\"")
                                      << QByteArray("srcset=\"12%263%26page_files/a.png 1x,12%263%26page_files/b.png 2x\"");
        // A slash before the name is accepted only as part of "./"; after "x/" the folder is a
        // different one and stays.
        QTest::newRow("another folder of that name") << "page_files" << QByteArray("<img src=\"x/page_files/a.png\">")
                                                     << QByteArray("<img src=\"x/page_files/a.png\">");
        QTest::newRow("a longer name") << "page_files" << QByteArray("<img src=\"mypage_files/a.png\">")
                                       << QByteArray("<img src=\"mypage_files/a.png\">");
        // The name must be followed by a slash, otherwise it is only the beginning of a file name.
        QTest::newRow("no folder after the name") << "page_files" << QByteArray("<img src=\"page_files.png\">")
                                                  << QByteArray("<img src=\"page_files.png\">");
        // One page may mix a plain space and %20; both match, and each keeps its own form.
        QTest::newRow("a space in the name")
            << "my page_files" << QByteArray("<img src=\"my page_files/a.png\"><img src=\"my%20page_files/b.png\">")
            << QByteArray("<img src=\"12%263%26my page_files/a.png\"><img src=\"12%263%26my%20page_files/b.png\">");
        QTest::newRow("Arabic in UTF-8") << arabic << QByteArray("<img src=\"") + arabic.toUtf8() + "/a.png\">"
                                         << QByteArray("<img src=\"12%263%26") + arabic.toUtf8() + "/a.png\">";
        QTest::newRow("Arabic in code page 1256")
            << arabic << QByteArray("<img src=\"") + Cp1256::encode(arabic) + "/a.png\">"
            << QByteArray("<img src=\"12%263%26") + Cp1256::encode(arabic) + "/a.png\">";
        // The references are decimal code points: 1589 is U+0635, the first letter of the name.
        QTest::newRow("Arabic as character references")
            << arabic << QByteArray("<img src=\"./&#1589;&#1601;&#1581;&#1577;_files/a.png\">")
            << QByteArray("<img src=\"./12%263%26&#1589;&#1601;&#1581;&#1577;_files/a.png\">");
        // The escapes stand for UTF-8 bytes, D8 B5 being U+0635, and their hex digits match in
        // either case without being rewritten.
        QTest::newRow("Arabic percent-encoded")
            << arabic << QByteArray("<img src=\"%D8%B5%D9%81%D8%AD%D8%A9_files/a.png\"><img src=\"%d8%b5%d9%81%d8%ad%d8%a9_files/b.png\">")
            << QByteArray("<img src=\"12%263%26%D8%B5%D9%81%D8%AD%D8%A9_files/a.png\"><img src=\"12%263%26%d8%b5%d9%81%d8%ad%d8%a9_files/b.png\">");
    }

    void moveFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, moved);
        QCOMPARE(SavedPageLinks::moveFolder(page, folder, QStringLiteral("12&3&")), moved);
    }
};

QTEST_GUILESS_MAIN(TestSavedPageLinks)
#include "tst_savedpagelinks.moc"
