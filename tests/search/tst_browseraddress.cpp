/*
 * Table-driven checks of three rules that work on strings and URLs alone. Each "_data" function
 * fills the rows, and Qt Test runs the function of the same name once per row, with QFETCH reading
 * the columns by name.
 */
#include "BrowserAddress.h"

#include <QTest>

// The browser's decisions: the address a chosen file opens and the file a saved page is
// written to.
class TestBrowserAddress : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chosenPathBecomesAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address");
        QTest::newRow("plain file") << "/home/u/pages/report.htm" << "/home/u/pages/report.htm";
        QTest::newRow("site folder") << "/home/u/www.example.com/index.htm" << "http://www.example.com/index.htm";
        QTest::newRow("www. at the very start") << "www.example.com/a.htm" << "www.example.com/a.htm";
        QTest::newRow("first www. counts") << "/a/www.one.org/www.two.org/p.htm" << "http://www.one.org/www.two.org/p.htm";
        QTest::newRow("www without the dot") << "/home/u/www/page.htm" << "/home/u/www/page.htm";
    }

    void chosenPathBecomesAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, address);
        QCOMPARE(BrowserAddress::fromChosenPath(path), address);
    }

    void addressBecomesUrl_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QUrl>("url");
        // A plain path must come out as a file URL with its space encoded as %20.
        QTest::newRow("file with a space") << "/opt/marqelo/Read me.mht" << QUrl(QStringLiteral("file:///opt/marqelo/Read%20me.mht"));
        QTest::newRow("web address") << "http://www.example.com/index.htm" << QUrl(QStringLiteral("http://www.example.com/index.htm"));
    }

    void addressBecomesUrl()
    {
        QFETCH(QString, address);
        QFETCH(QUrl, url);
        QCOMPARE(BrowserAddress::toUrl(address), url);
    }

    void savedPageGetsHtmAppended_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // The suffix is added whatever the name already ends in, so even "page.htm" becomes
        // "page.htm.htm".
        QTest::newRow("bare name") << "/tmp/x/page" << "/tmp/x/page.htm";
        QTest::newRow("mhtml chosen") << "/tmp/x/page.mhtml" << "/tmp/x/page.mhtml.htm";
        QTest::newRow("htm chosen") << "/tmp/x/page.htm" << "/tmp/x/page.htm.htm";
    }

    void savedPageGetsHtmAppended()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(BrowserAddress::savedPagePath(chosen), saved);
    }
};

QTEST_GUILESS_MAIN(TestBrowserAddress)
#include "tst_browseraddress.moc"
