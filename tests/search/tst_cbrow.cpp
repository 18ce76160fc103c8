#include "CBrow.h"
#include "PageSaver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>

#include <memory>
#include <optional>

// The browser window on the real web engine, offscreen: a shown page saved into the card
// reopens whole, saves asked for in a row are all made, a refused or failed save says so and
// loses nothing, a local page stays off the network, and the help page of the installation
// reads in Arabic from right to left.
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
    }

    // The page is written under the chosen name + ".htm" with its picture in the "_files"
    // folder beside it, and the card gets a row naming it, its folder ending in a separator,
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
            return true;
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
        QVERIFY(!QFileInfo::exists(browser.m_chosen)); // nothing under the bare chosen name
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
            return true;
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
            return true;
        });
        TestBrow b(source, [&](const AttachmentRow &row) {
            rowsB << row.name;
            return true;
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
        TestBrow browser(writeFixturePage(dir.path()), [](const AttachmentRow &) { return false; });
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
            return true;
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
