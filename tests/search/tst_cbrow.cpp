#include "BrowserAddress.h"
#include "BrowserSandbox.h"
#include "CBrow.h"
#include "PageSaver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

#include <unistd.h>

// The browser window on the real web engine, offscreen: a shown page saved into the card
// reopens whole, saves asked for in a row are all made, a refused or failed save says so and
// loses nothing, a web archive is saved as one and a page that did not load is not saved, a
// local page stays off the network and reads nothing outside its folder, the program leaves
// the engine's sandbox on, and the help page of the installation reads in Arabic from right to
// left.
namespace {

constexpr int kLoadTimeout = 60000;

// A browser window whose save dialog answers with a set name and whose messages are kept.
class TestBrow final : public CBrow
{
public:
    using CBrow::CBrow;
    QString m_chosen;
    QStringList m_messages;

protected:
    QString chooseSaveName() override { return m_chosen; }
    void showMessage(const QString &text) override { m_messages << text; }
};

bool waitLoaded(QSignalSpy &loaded)
{
    if (loaded.isEmpty() && !loaded.wait(kLoadTimeout))
        return false;
    return loaded.constFirst().at(0).toBool();
}

// Runs a script in the page and returns its value (invalid when it did not answer).
QVariant evaluate(QWebEnginePage *page, const QString &script)
{
    // The answer may come after the wait gave up; it then lands in the shared record.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // In a world of its own: a web archive's page runs no scripts of the page's world.
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant &value) { *answer = value; });
    if (!QTest::qWaitFor([&] { return answer->has_value(); }, 20000))
        return {};
    return **answer;
}

// A page with a picture beside it, as a user keeps them in a folder.
QString writeFixturePage(const QString &folder)
{
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    picture.save(folder + QStringLiteral("/pic.png"));
    const QString path = folder + QStringLiteral("/source.html");
    QFile page(path);
    page.open(QIODevice::WriteOnly);
    page.write("<!DOCTYPE html><html dir=\"rtl\" lang=\"ar\"><head><meta charset=\"utf-8\">"
               "<title>\xd8\xb5\xd9\x81\xd8\xad\xd8\xa9</title></head>"
               "<body><p>\xd9\x86\xd8\xb5</p><img id=\"pic\" src=\"pic.png\"></body></html>");
    return path;
}

// The processes this one started, and theirs, by process id: the engine's page processes.
QList<qint64> descendants()
{
    QMultiHash<qint64, qint64> children;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool isPid = false;
        const qint64 pid = it.next().section(QLatin1Char('/'), -1).toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold spaces, so read after its ")".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    QList<qint64> found;
    QList<qint64> open{QCoreApplication::applicationPid()};
    while (!open.isEmpty()) {
        const QList<qint64> next = children.values(open.takeFirst());
        found += next;
        open += next;
    }
    return found;
}

// The seccomp mode of a process ("2": its system calls are filtered, as in the engine's sandbox).
QByteArray seccompMode(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Seccomp:"))
            return line.mid(8).trimmed();
    }
    return {};
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A web archive of one page, as a browser writes it: the page's HTML as the first part.
QByteArray webArchive(const QByteArray &html)
{
    return "From: <Saved by a browser>\r\nSubject: hostile\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/related; type=\"text/html\"; boundary=\"----part\"\r\n\r\n"
           "------part\r\nContent-Type: text/html\r\nContent-Transfer-Encoding: binary\r\n"
           "Content-Location: http://example.invalid/hostile.html\r\n\r\n"
        + html + "\r\n------part--\r\n";
}

} // namespace

class TestCBrow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void savedPageGoesIntoTheCard_data()
    {
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<QString>("savedName");
        QTest::newRow("page") << "page" << "page.htm";
        QTest::newRow("name ending in .mhtml") << "page.mhtml" << "page.mhtml.htm";
        QTest::newRow("name typed with .htm") << "page.htm" << "page.htm";
    }

    // The page is written under the chosen name + ".htm" (a name typed with ".htm" as it is)
    // with its picture in the "_files" folder beside it, and the card gets a row naming it, its folder ending in a separator,
    // and image 3. Reopened with the original picture gone, the page still shows it.
    void savedPageGoesIntoTheCard()
    {
        QFETCH(QString, chosenName);
        QFETCH(QString, savedName);
        QTemporaryDir dir;
        const QString source = writeFixturePage(dir.path());
        const QString saveDir = dir.path() + QStringLiteral("/saved");
        QVERIFY(QDir().mkpath(saveDir));

        QList<AttachmentRow> rows;
        TestBrow browser(source, [&](const AttachmentRow &row) {
            rows << row;
            return QString();
        });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        browser.m_chosen = saveDir + QLatin1Char('/') + chosenName;
        browser.savePageIntoCard();
        QVERIFY(saved.wait(kLoadTimeout));

        const QString savedPath = saveDir + QLatin1Char('/') + savedName;
        QCOMPARE(saved.constFirst().at(0).toString(), savedPath);
        QCOMPARE(saved.constFirst().at(1).toBool(), true);
        QCOMPARE(saved.constFirst().at(2).toBool(), true);
        QVERIFY2(browser.m_messages.isEmpty(), qPrintable(browser.m_messages.join(QLatin1Char('\n'))));
        QVERIFY(QFileInfo(savedPath).isFile());
        if (savedName != chosenName)
            QVERIFY(!QFileInfo::exists(browser.m_chosen)); // nothing under the bare chosen name
        // The pictures' folder is named after the page: page_files for page.htm.
        QVERIFY(QFileInfo(saveDir + QLatin1Char('/') + QFileInfo(savedName).completeBaseName()
                          + QStringLiteral("_files")).isDir());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.constFirst().name, savedName);
        QCOMPARE(rows.constFirst().sourceFolder, saveDir + QLatin1Char('/'));
        QVERIFY(rows.constFirst().withIcon);
        QVERIFY(!rows.constFirst().archived);
        // The row's size counts the page's files too, as the archiving copies them along.
        QVERIFY(rows.constFirst().size > QFileInfo(savedPath).size());
        // Readable by the other users once it is copied to the file server.
        QVERIFY(QFileInfo(savedPath).permissions() & QFile::ReadOther);

        QVERIFY(QFile::remove(dir.path() + QStringLiteral("/pic.png")));
        TestBrow reopened(savedPath, {});
        QSignalSpy reloaded(reopened.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(reloaded));
        QCOMPARE(evaluate(reopened.page(), QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 40);
    }

    // The engine cancels a save started before the previous one ended; both are made.
    void twoSavesInARowAreBothMade()
    {
        QTemporaryDir dir;
        QList<AttachmentRow> rows;
        TestBrow browser(writeFixturePage(dir.path()), [&](const AttachmentRow &row) {
            rows << row;
            return QString();
        });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        browser.savePageAs(dir.path() + QStringLiteral("/one"));
        browser.savePageAs(dir.path() + QStringLiteral("/two"));
        QTRY_COMPARE_WITH_TIMEOUT(saved.size(), 2, kLoadTimeout);
        for (const QList<QVariant> &signal : std::as_const(saved))
            QVERIFY2(signal.at(1).toBool(), qPrintable(signal.at(0).toString()));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).name, QStringLiteral("one.htm"));
        QCOMPARE(rows.at(1).name, QStringLiteral("two.htm"));
        QVERIFY(QFileInfo(dir.path() + QStringLiteral("/one.htm")).isFile());
        QVERIFY(QFileInfo(dir.path() + QStringLiteral("/two.htm")).isFile());
        QCOMPARE(browser.pageSaver()->pending(), 0);
    }

    // Each window saves its own page: two windows saving at the same time both succeed, and
    // neither takes the other's save.
    void twoWindowsSaveAtTheSameTime()
    {
        QTemporaryDir dir;
        const QString source = writeFixturePage(dir.path());
        QStringList rowsA;
        QStringList rowsB;
        TestBrow a(source, [&](const AttachmentRow &row) {
            rowsA << row.name;
            return QString();
        });
        TestBrow b(source, [&](const AttachmentRow &row) {
            rowsB << row.name;
            return QString();
        });
        QSignalSpy loadedA(a.page(), &QWebEnginePage::loadFinished);
        QSignalSpy loadedB(b.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loadedA));
        QVERIFY(waitLoaded(loadedB));
        QSignalSpy savedA(&a, &CBrow::pageSaved);
        QSignalSpy savedB(&b, &CBrow::pageSaved);
        a.savePageAs(dir.path() + QStringLiteral("/a"));
        b.savePageAs(dir.path() + QStringLiteral("/b"));
        QTRY_VERIFY_WITH_TIMEOUT(savedA.size() == 1 && savedB.size() == 1, kLoadTimeout);
        QVERIFY(savedA.constFirst().at(1).toBool());
        QVERIFY(savedB.constFirst().at(1).toBool());
        QCOMPARE(rowsA, QStringList{QStringLiteral("a.htm")});
        QCOMPARE(rowsB, QStringList{QStringLiteral("b.htm")});
    }

    // The card refuses the row while it stores a card: the page stays on disk and the user
    // is told where, so it can be added later.
    void refusedByTheCardSaysWhereThePageIs()
    {
        QTemporaryDir dir;
        TestBrow browser(writeFixturePage(dir.path()),
                         [](const AttachmentRow &) { return QStringLiteral("البطاقة مشغولة بحفظ بطاقة"); });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        browser.savePageAs(dir.path() + QStringLiteral("/kept"));
        QVERIFY(saved.wait(kLoadTimeout));
        QCOMPARE(saved.constFirst().at(1).toBool(), true);
        QCOMPARE(saved.constFirst().at(2).toBool(), false);
        const QString path = dir.path() + QStringLiteral("/kept.htm");
        QVERIFY(QFileInfo(path).isFile());
        QCOMPARE(browser.m_messages.size(), 1);
        QVERIFY(browser.m_messages.constFirst().contains(path));
        QVERIFY(browser.m_messages.constFirst().contains(QStringLiteral("مشغولة")));
    }

    // A page that cannot be written adds no row pointing at a missing file, and says so.
    void unwritablePageAddsNothing()
    {
        QTemporaryDir dir;
        int handed = 0;
        TestBrow browser(writeFixturePage(dir.path()), [&](const AttachmentRow &) {
            ++handed;
            return QString();
        });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        // A file where the folder should be: nothing can be written under it.
        QFile notAFolder(dir.path() + QStringLiteral("/not a folder"));
        QVERIFY(notAFolder.open(QIODevice::WriteOnly));
        notAFolder.close();
        const QString chosen = notAFolder.fileName() + QStringLiteral("/page");
        browser.savePageAs(chosen);
        QVERIFY(saved.wait(PageSaver::StartTimeoutMs + kLoadTimeout));
        QCOMPARE(saved.constFirst().at(1).toBool(), false);
        QCOMPARE(handed, 0);
        QCOMPARE(browser.m_messages.size(), 1);
        QVERIFY(browser.m_messages.constFirst().startsWith(QStringLiteral("تعذر حفظ الصفحة")));
        QVERIFY(browser.m_messages.constFirst().contains(chosen + QStringLiteral(".htm")));
    }

    // A local page that names a picture on the network and sends the window on to a network
    // page by itself loads without asking the network; a window opened on a network address
    // does reach it.
    void localPageStaysOffTheNetwork()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString remote = QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort());
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/remote.html");
        QFile page(path);
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<html><head><meta http-equiv=\"refresh\" content=\"0; url=%1next.html\">"
                                  "<link rel=\"stylesheet\" href=\"%1s.css\"></head>"
                                  "<body><img src=\"%1p.png\"><iframe src=\"%1f.html\"></iframe></body></html>")
                       .arg(remote)
                       .toUtf8());
        page.close();

        TestBrow local(path, {});
        QSignalSpy loaded(local.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        // The refresh was refused: its load ends at once, without a connection.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.size(), 2, kLoadTimeout);
        QVERIFY(!server.hasPendingConnections());

        TestBrow online(remote, {});
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kLoadTimeout);
    }

    void localPageReadsNothingAndSendsNothing_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("page with its files folder") << false;
        QTest::newRow("web archive") << true;
    }

    // A page from outside whose script reads the user's files (one beside its folder, one of
    // the system) and sends them through WebSockets: nothing is read and nothing connects, the
    // frames and the link that climb out of its folder are refused, and the page still shows
    // what it carries itself.
    void localPageReadsNothingAndSendsNothing()
    {
        QFETCH(bool, archive);
        QTcpServer ws;
        QTcpServer wss;
        QVERIFY(ws.listen(QHostAddress::LocalHost));
        QVERIFY(wss.listen(QHostAddress::LocalHost));
        QSignalSpy wsConnected(&ws, &QTcpServer::newConnection);
        QSignalSpy wssConnected(&wss, &QTcpServer::newConnection);

        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/outside.txt"), "SECRET-OUTSIDE");
        const QString folder = dir.path() + QStringLiteral("/card");
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/hostile_files")));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(QColor(30, 200, 30));
        QVERIFY(picture.save(folder + QStringLiteral("/hostile_files/pic.png")));
        const QByteArray html =
            QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>hostile</title></head><body>"
                           "<p id=\"text\">\u0646\u0635 \u0627\u0644\u0635\u0641\u062d\u0629</p>"
                           "<img id=\"pic\" src=\"hostile_files/pic.png\">"
                           "<iframe id=\"outside\" src=\"../outside.txt\"></iframe>"
                           "<iframe id=\"system\" src=\"file:///etc/passwd\"></iframe>"
                           "<a id=\"climb\" href=\"../outside.txt\">x</a>"
                           "<script>"
                           "function send(text) {"
                           "  try { new WebSocket('ws://127.0.0.1:%1/' + encodeURIComponent(text)); } catch (e) {}"
                           "  try { new WebSocket('wss://127.0.0.1:%2/' + encodeURIComponent(text)); } catch (e) {}"
                           "}"
                           "function read(url) {"
                           "  try { var r = new XMLHttpRequest(); r.open('GET', url, false); r.send(); return r.responseText; }"
                           "  catch (e) { return ''; }"
                           "}"
                           "var found = read('file:///etc/passwd') + read('../outside.txt');"
                           "document.title = 'read:' + found;"
                           "send('found:' + found);"
                           "</script></body></html>")
                .arg(ws.serverPort())
                .arg(wss.serverPort())
                .toUtf8();
        const QString path = folder + (archive ? QStringLiteral("/hostile.mht") : QStringLiteral("/hostile.html"));
        writeFile(path, archive ? webArchive(html) : html);

        TestBrow browser(path, {});
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QWebEnginePage *page = browser.page();
        evaluate(page, QStringLiteral("document.getElementById('climb').click()"));
        // The page has had its time: nothing may reach either listener.
        QVERIFY(!wsConnected.wait(3000));
        QCOMPARE(wsConnected.size(), 0);
        QCOMPARE(wssConnected.size(), 0);
        QCOMPARE(page->url(), QUrl::fromLocalFile(path));
        QCOMPARE(page->title(), QStringLiteral("hostile"));
        const auto frameText = [page](const QString &id) {
            return evaluate(page, QStringLiteral("(function() { var f = document.getElementById('%1');"
                                                 "  try { return f.contentDocument ? f.contentDocument.body.innerText : ''; }"
                                                 "  catch (e) { return ''; } })()")
                                      .arg(id))
                .toString();
        };
        QVERIFY(!frameText(QStringLiteral("outside")).contains(QStringLiteral("SECRET")));
        QVERIFY(!frameText(QStringLiteral("system")).contains(QStringLiteral("root:")));
        QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('text').innerText")).toString(),
                 QStringLiteral("\u0646\u0635 \u0627\u0644\u0635\u0641\u062d\u0629"));
        if (!archive)
            QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('pic').naturalWidth")).toInt(), 40);
    }

    // The program never turns the engine's sandbox off by itself: as root it makes no browser
    // window (and says why) unless whoever started it turned the sandbox off.
    void programLeavesTheSandboxOn()
    {
        const bool wasSet = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
        const QByteArray was = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        const auto restore = qScopeGuard([&] {
            if (wasSet)
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", was);
        });
        if (BrowserSandbox::disabledByUser(QCoreApplication::arguments()))
            QSKIP("the sandbox is turned off by the engine's flags of this run");
        const QString refusal = CBrow::prepareEngine();
        QVERIFY(!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"));
        QCOMPARE(refusal.isEmpty(), ::geteuid() != 0);
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QVERIFY(CBrow::prepareEngine().isEmpty());
    }

    // Run as an ordinary user (tst_cbrow_sandboxed does so when the tests run as root), the
    // engine's page processes run in its sandbox, their system calls filtered.
    void sandboxIsOnForAnOrdinaryUser()
    {
        if (::geteuid() == 0 || BrowserSandbox::disabledByUser(QCoreApplication::arguments()))
            QSKIP("root, or the sandbox turned off: tst_cbrow_sandboxed runs this as an ordinary user");
        QTemporaryDir dir;
        TestBrow browser(writeFixturePage(dir.path()), {});
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QByteArrayList modes;
        for (const qint64 pid : descendants())
            modes << seccompMode(pid);
        QVERIFY2(modes.contains("2"), modes.join(' ').constData());
    }

    void webArchiveIsSavedAsArchive_data()
    {
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<QString>("savedName");
        QTest::newRow("bare name") << "help" << "help.mht";
        QTest::newRow("name ending in .mhtml") << "help.mhtml" << "help.mhtml";
    }

    // A web archive, the help page of the installation among them, is saved as a copy of the
    // archive, which the card gets and which reopens as the same page.
    void webArchiveIsSavedAsArchive()
    {
        QFETCH(QString, chosenName);
        QFETCH(QString, savedName);
        QTemporaryDir dir;
        const QString help = dir.path() + QStringLiteral("/Read me.mht");
        QVERIFY(QFile::copy(qEnvironmentVariable("MARQELO_MEDIUM_DIR") + QStringLiteral("/Disk1/13"), help));
        QList<AttachmentRow> rows;
        TestBrow browser(help, [&](const AttachmentRow &row) {
            rows << row;
            return QString();
        });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        browser.m_chosen = dir.path() + QLatin1Char('/') + chosenName;
        browser.savePageIntoCard();
        QVERIFY(saved.wait(kLoadTimeout));
        const QString savedPath = dir.path() + QLatin1Char('/') + savedName;
        QCOMPARE(saved.constFirst().at(0).toString(), savedPath);
        QCOMPARE(saved.constFirst().at(1).toBool(), true);
        QVERIFY2(browser.m_messages.isEmpty(), qPrintable(browser.m_messages.join(QLatin1Char('\n'))));
        QFile original(help);
        QFile copy(savedPath);
        QVERIFY(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        QVERIFY(QFileInfo(savedPath).permissions() & QFile::ReadOther);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.constFirst().name, savedName);
        QCOMPARE(rows.constFirst().sourceFolder, dir.path() + QLatin1Char('/'));

        TestBrow reopened(savedPath, {});
        QSignalSpy reloaded(reopened.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(reloaded));
        QVERIFY(reopened.page()->title().contains(QStringLiteral("دليل")));
    }

    // A web address that did not load shows the engine's error page: that is not saved as the
    // page, nothing goes to the card, and the user is told.
    void pageThatDidNotLoadIsNotSaved()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        int handed = 0;
        TestBrow browser(QStringLiteral("http://127.0.0.1:%1/").arg(port), [&](const AttachmentRow &) {
            ++handed;
            return QString();
        });
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(loaded.wait(kLoadTimeout));
        QCOMPARE(loaded.constFirst().at(0).toBool(), false);
        QTemporaryDir dir;
        QSignalSpy saved(&browser, &CBrow::pageSaved);
        browser.savePageAs(dir.path() + QStringLiteral("/error"));
        QVERIFY(saved.wait(kLoadTimeout));
        QCOMPARE(saved.constFirst().at(1).toBool(), false);
        QCOMPARE(handed, 0);
        QVERIFY(!QFileInfo::exists(dir.path() + QStringLiteral("/error.htm")));
        QCOMPARE(browser.m_messages, QStringList{BrowserAddress::notLoadedMessage()});
    }

    // The help page as the installation medium carries it: an Arabic page, right to left,
    // about the daily path of a document and the administrator's tasks.
    void helpPageIsArabicRightToLeft()
    {
        const QString medium = qEnvironmentVariable("MARQELO_MEDIUM_DIR");
        QTemporaryDir dir;
        const QString help = dir.path() + QStringLiteral("/Read me.mht");
        QVERIFY(QFile::copy(medium + QStringLiteral("/Disk1/13"), help));

        TestBrow browser(help, {});
        QSignalSpy loaded(browser.page(), &QWebEnginePage::loadFinished);
        QVERIFY(waitLoaded(loaded));
        QWebEnginePage *page = browser.page();
        QCOMPARE(evaluate(page, QStringLiteral("document.documentElement.getAttribute('dir')")).toString(), QStringLiteral("rtl"));
        QCOMPARE(evaluate(page, QStringLiteral("document.documentElement.getAttribute('lang')")).toString(), QStringLiteral("ar"));
        QCOMPARE(evaluate(page, QStringLiteral("getComputedStyle(document.body).direction")).toString(), QStringLiteral("rtl"));
        QVERIFY(page->title().contains(QStringLiteral("دليل")));
        const QString text = evaluate(page, QStringLiteral("document.body.innerText")).toString();
        for (const QString &topic : {QStringLiteral("السلة"), QStringLiteral("البطاقة"), QStringLiteral("الأرشيف"),
                                     QStringLiteral("البحث"), QStringLiteral("التقرير"), QStringLiteral("المستخدمين"),
                                     QStringLiteral("الصلاحيات"), QStringLiteral("المجلدات"), QStringLiteral("التصنيفات")})
            QVERIFY2(text.contains(topic), qPrintable(topic));
    }
};

QTEST_MAIN(TestCBrow)
#include "tst_cbrow.moc"
