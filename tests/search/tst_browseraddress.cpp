/*
 * Table-driven checks of BrowserAddress, LocalPageScope and BrowserSandbox. Each slot whose name
 * ends in _data fills a table, and the slot named without that ending runs once per row and
 * fetches the columns by name, so a column has to be renamed in both places. The address and file
 * name cases are plain comparisons of a result with the expected value. The scope cases build a
 * small tree of files and links in a fresh temporary folder for each row, while the sandbox cases
 * rewrite two environment variables of the process and put them back afterwards.
 */
#include "BrowserAddress.h"
#include "BrowserSandbox.h"
#include "LocalPageScope.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// The browser's decisions: the address a chosen file opens, the file a saved page is written
// to, what a local page may reach, and when the engine may start.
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
        // An absolute path has to become a file URL with its space encoded as %20; a text that
        // already has a scheme, as in the next row, keeps it.
        QTest::newRow("file with a space") << "/opt/marqelo/Read me.mht" << QUrl(QStringLiteral("file:///opt/marqelo/Read%20me.mht"));
        QTest::newRow("web address") << "http://www.example.com/index.htm" << QUrl(QStringLiteral("http://www.example.com/index.htm"));
    }

    void addressBecomesUrl()
    {
        QFETCH(QString, address);
        QFETCH(QUrl, url);
        QCOMPARE(BrowserAddress::toUrl(address), url);
    }

    // ".htm" is appended unless the name typed ends with it (or ".html").
    void savedPageGetsHtmAppended_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("bare name") << "/tmp/x/page" << "/tmp/x/page.htm";
        // ".mhtml" ends with "html" but not with ".html", so it does not count as a page name and
        // still gets ".htm".
        QTest::newRow("mhtml chosen") << "/tmp/x/page.mhtml" << "/tmp/x/page.mhtml.htm";
        QTest::newRow("htm chosen: kept") << "/tmp/x/page.htm" << "/tmp/x/page.htm";
        // The ending is matched without regard to case, and the name keeps the capitals the user
        // typed.
        QTest::newRow("HTML chosen: kept") << "/tmp/x/page.HTML" << "/tmp/x/page.HTML";
        QTest::newRow("htm inside the name") << "/tmp/x/page.htm.bak" << "/tmp/x/page.htm.bak.htm";
    }

    void savedPageGetsHtmAppended()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(BrowserAddress::savedPagePath(chosen), saved);
    }

    void webArchiveIsSavedAsArchive_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("bare name") << "/tmp/x/help" << "/tmp/x/help.mht";
        QTest::newRow("mht chosen") << "/tmp/x/help.mht" << "/tmp/x/help.mht";
        QTest::newRow("MHTML chosen") << "/tmp/x/help.MHTML" << "/tmp/x/help.MHTML";
        // For an archive ".htm" is just part of the name: only ".mht" and ".mhtml" are kept, in
        // either case.
        QTest::newRow("htm chosen") << "/tmp/x/help.htm" << "/tmp/x/help.htm.mht";
    }

    void webArchiveIsSavedAsArchive()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(BrowserAddress::savedPagePath(chosen, true), saved);
    }

    // A page opened from a local file reaches regular files of its own folder and below, found
    // where they really lie; a web archive only itself; neither reaches the network. A window
    // opened on a web address is not held.
    void localPageScope_data()
    {
        QTest::addColumn<QString>("opened"); // relative to the sandbox, or a web address
        QTest::addColumn<QString>("request"); // relative to the sandbox, or a whole URL
        QTest::addColumn<bool>("allowed");
        QTest::newRow("its picture") << "card/page.htm" << "card/page_files/pic.png" << true;
        QTest::newRow("itself") << "card/page.htm" << "card/page.htm" << true;
        QTest::newRow("beside it") << "card/page.htm" << "card/other.htm" << true;
        // outside.txt does exist in the sandbox, so the refusal comes from where the file lies and
        // not from its absence.
        QTest::newRow("climbs out") << "card/page.htm" << "card/../outside.txt" << false;
        QTest::newRow("the system's file") << "card/page.htm" << "file:///etc/passwd" << false;
        // The link itself lies below card, but its target is outside.txt one level above. The
        // target decides.
        QTest::newRow("a link out of the folder") << "card/page.htm" << "card/page_files/out.txt" << false;
        QTest::newRow("a folder listing") << "card/page.htm" << "card/page_files" << false;
        QTest::newRow("missing file") << "card/page.htm" << "card/none.png" << false;
        QTest::newRow("web") << "card/page.htm" << "http://127.0.0.1:8080/x" << false;
        QTest::newRow("websocket") << "card/page.htm" << "ws://127.0.0.1:8080/" << false;
        QTest::newRow("secure websocket") << "card/page.htm" << "wss://127.0.0.1:8080/" << false;
        QTest::newRow("file on another host") << "card/page.htm" << "file://server/share/x" << false;
        // Inline data and the blank page need neither a file nor the network, so a local page may
        // use them.
        QTest::newRow("inline data") << "card/page.htm" << "data:text/plain,x" << true;
        QTest::newRow("blank frame") << "card/page.htm" << "about:blank" << true;
        QTest::newRow("archive: itself") << "card/help.mht" << "card/help.mht" << true;
        QTest::newRow("archive: beside it") << "card/help.mht" << "card/other.htm" << false;
        QTest::newRow("web window") << "http://www.example.com/" << "ws://127.0.0.1:8080/" << true;
        // linked.htm is a link in the sandbox root to card/page.htm. The three rows from here show
        // that both folders count for such a page: the one its target lies in and the one the link
        // lies in.
        QTest::newRow("opened through a link: itself") << "linked.htm" << "linked.htm" << true;
        QTest::newRow("opened through a link: its picture") << "linked.htm" << "card/page_files/pic.png" << true;
        QTest::newRow("opened through a link: beside the link") << "linked.htm" << "outside.txt" << true;
    }

    void localPageScope()
    {
        QFETCH(QString, opened);
        QFETCH(QString, request);
        QFETCH(bool, allowed);
        QTemporaryDir dir;
        // The files stay empty, since only their existence and place matter. Making each parent
        // folder here also creates card/page_files, which the link below needs.
        for (const char *name : {"card/page.htm", "card/other.htm", "card/help.mht", "card/page_files/pic.png", "outside.txt"}) {
            const QString path = dir.filePath(QString::fromLatin1(name));
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // QFile::link takes the target first and the name of the new link second.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")), dir.filePath(QStringLiteral("card/page_files/out.txt"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("card/page.htm")), dir.filePath(QStringLiteral("linked.htm"))));
        // A colon tells a whole URL from a path relative to the sandbox: "data:text/plain,x" is
        // taken as it stands, while "card/page.htm" becomes a file URL inside the temporary
        // folder.
        const auto toUrl = [&](const QString &text) {
            return text.contains(QLatin1Char(':')) ? QUrl(text) : QUrl::fromLocalFile(dir.filePath(text));
        };
        const LocalPageScope scope(toUrl(opened));
        // The expected kind is derived from the opened text, so a new row must open either an http
        // address or a sandbox path, and an archive must end in lower case ".mht".
        QCOMPARE(scope.isLocal(), !opened.startsWith(QLatin1String("http")));
        QCOMPARE(scope.isWebArchive(), opened.endsWith(QLatin1String(".mht")));
        QCOMPARE(scope.allows(toUrl(request)), allowed);
    }

    // The program never turns the engine's sandbox off: as root, browser windows are refused
    // unless whoever started the program turned the sandbox off himself in one of the
    // engine's ways.
    void sandbox_data()
    {
        QTest::addColumn<QByteArray>("disableVariable"); // empty: unset
        QTest::addColumn<QByteArray>("chromiumFlags");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("disabled");
        const QStringList plain{QStringLiteral("marqelo")};
        QTest::newRow("nothing") << QByteArray() << QByteArray() << plain << false;
        QTest::newRow("variable") << QByteArray("1") << QByteArray() << plain << true;
        QTest::newRow("engine flags") << QByteArray() << QByteArray("--disable-gpu --no-sandbox") << plain << true;
        QTest::newRow("other engine flags") << QByteArray() << QByteArray("--disable-gpu") << plain << false;
        // The engine's flags count only after --webEngineArgs; the next row passes the same
        // --no-sandbox without it and expects no effect.
        QTest::newRow("engine arguments")
            << QByteArray() << QByteArray()
            << QStringList{QStringLiteral("marqelo"), QStringLiteral("--webEngineArgs"), QStringLiteral("--no-sandbox")}
            << true;
        QTest::newRow("bare argument, which the engine ignores")
            << QByteArray() << QByteArray() << QStringList{QStringLiteral("marqelo"), QStringLiteral("--no-sandbox")} << false;
    }

    void sandbox()
    {
        QFETCH(QByteArray, disableVariable);
        QFETCH(QByteArray, chromiumFlags);
        QFETCH(QStringList, arguments);
        QFETCH(bool, disabled);
        const QByteArray keptVariable = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        // qgetenv returns an empty array both for an unset variable and for an empty one, so
        // whether it was set is remembered separately.
        const bool hadVariable = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray keptFlags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        // A failing QCOMPARE returns from the slot at once. The guard still runs then, so one
        // row's settings do not reach the next.
        const auto restore = qScopeGuard([&] {
            hadVariable ? qputenv("QTWEBENGINE_DISABLE_SANDBOX", keptVariable) : qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", keptFlags);
        });
        disableVariable.isEmpty() ? qunsetenv("QTWEBENGINE_DISABLE_SANDBOX")
                                  : qputenv("QTWEBENGINE_DISABLE_SANDBOX", disableVariable);
        // Written even when empty, so that flags from the environment the test was started in
        // cannot change the result.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", chromiumFlags);

        QCOMPARE(BrowserSandbox::disabledByUser(arguments), disabled);
        // An empty refusal text means the windows may open. With true as the first argument it is
        // empty exactly when the sandbox was disabled by the user; with false it is empty in both
        // cases.
        QCOMPARE(BrowserSandbox::refusal(true, disabled).isEmpty(), disabled);
        QVERIFY(BrowserSandbox::refusal(false, disabled).isEmpty());
    }
};

// These checks need no widgets, so a main without a GUI application is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestBrowserAddress)
#include "tst_browseraddress.moc"
