#include "HelpTopics.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// The table from window to manual section against the manuals themselves and the program's
// sources: a window added without a section, a section renamed in one language only, or a
// screenshot the manual names but the script no longer makes, fails here.
class TestHelpTopics : public QObject
{
    Q_OBJECT

private:
    static inline const QString Source = QStringLiteral(MARQELO_TEST_SOURCE_DIR);

    static QString manualText(const QString &language)
    {
        QFile file(Source + QStringLiteral("/docs/manual/") + language + QStringLiteral("/index.html"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    static QSet<QString> idsOf(const QString &html)
    {
        QSet<QString> ids;
        static const QRegularExpression id(QStringLiteral("\\bid=\"([^\"]+)\""));
        for (const QRegularExpressionMatch &match : id.globalMatch(html))
            ids.insert(match.captured(1));
        return ids;
    }

    // The window classes of the program's sources: dialogs, main windows, wizards, bars and
    // the widgets that are shown as windows or tabs of their own.
    static QStringList windowClasses()
    {
        static const QRegularExpression declaration(QStringLiteral(
            "class\\s+(\\w+)\\s*(?:final\\s*)?:\\s*public\\s+Q(?:Dialog|MainWindow|Wizard|Widget|DockWidget|AbstractScrollArea)\\b"));
        static const QStringList skipped = {QStringLiteral("build"), QStringLiteral("tests"),
                                            QStringLiteral("fuzz"), QStringLiteral("bench"), QStringLiteral("docs")};
        QStringList classes;
        QDirIterator it(Source, {QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(Source).relativeFilePath(path);
            const QString top = relative.section(u'/', 0, 0);
            if (skipped.contains(top) || top.startsWith(QStringLiteral("build")) || top.startsWith(u'.'))
                continue;
            QFile header(path);
            if (!header.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(header.readAll());
            for (const QRegularExpressionMatch &match : declaration.globalMatch(text))
                classes << match.captured(1);
        }
        return classes;
    }

private Q_SLOTS:
    void everyWindowHasATopic()
    {
        const QStringList classes = windowClasses();
        QVERIFY2(classes.size() > 20, "the window classes are found in the sources");
        QStringList missing;
        for (const QString &windowClass : classes)
            if (HelpTopics::anchorOfClass(windowClass).isEmpty())
                missing << windowClass;
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no section for ") + missing.join(u' ')));
    }

    void everyTopicIsASectionOfBothManuals_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Arabic") << QStringLiteral("ar");
        QTest::newRow("English") << QStringLiteral("en");
    }

    void everyTopicIsASectionOfBothManuals()
    {
        QFETCH(QString, language);
        const QString html = manualText(language);
        QVERIFY(!html.isEmpty());
        const QSet<QString> ids = idsOf(html);
        for (const HelpTopics::Topic &topic : HelpTopics::topics())
            QVERIFY2(ids.contains(QString::fromLatin1(topic.anchor)),
                     qPrintable(QStringLiteral("%1: no section %2 for %3").arg(language, QLatin1String(topic.anchor),
                                                                          QLatin1String(topic.windowClass))));
        // The same sections in both languages, so that every link and F1 lands alike.
        QCOMPARE(ids, idsOf(manualText(QStringLiteral("ar"))));
        // Every link inside the manual leads to one of its sections.
        static const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
        for (const QRegularExpressionMatch &match : link.globalMatch(html))
            QVERIFY2(ids.contains(match.captured(1)), qPrintable(match.captured(1)));
        // The screenshots it shows are in the images folder.
        static const QRegularExpression image(QStringLiteral("<img src=\"\\.\\./images/([^\"]+)\""));
        int images = 0;
        for (const QRegularExpressionMatch &match : image.globalMatch(html)) {
            QVERIFY2(QFileInfo(Source + QStringLiteral("/docs/manual/images/") + match.captured(1)).isFile(),
                     qPrintable(match.captured(1)));
            ++images;
        }
        QVERIFY(images > 0);
    }

    // The Arabic manual reads right to left, the English one left to right.
    void languagesAndDirections()
    {
        QVERIFY(manualText(QStringLiteral("ar")).contains(QStringLiteral("<html dir=\"rtl\" lang=\"ar\">")));
        QVERIFY(manualText(QStringLiteral("en")).contains(QStringLiteral("<html dir=\"ltr\" lang=\"en\">")));
    }

    // The section of the widget with the focus is found through its parents, then through the
    // base classes of each; with none, the manual opens at its beginning.
    void anchorFollowsParents()
    {
        QCOMPARE(HelpTopics::anchorOfClass(QStringLiteral("CCardDlg")), QStringLiteral("card"));
        QCOMPARE(HelpTopics::anchorOfClass(QStringLiteral("QDialog")), QString());
        QObject plain;
        QCOMPARE(HelpTopics::anchorFor(&plain), QString());
        QCOMPARE(HelpTopics::anchorFor(nullptr), QString());
    }

    void manualIsFoundInTheFirstFolderThatHoldsIt()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(QDir().mkpath(second.filePath(QStringLiteral("ar"))));
        QFile file(second.filePath(QStringLiteral("ar/index.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(HelpTopics::manualFile({first.path(), second.path()}, QStringLiteral("ar")), file.fileName());
        QCOMPARE(HelpTopics::manualFile({first.path(), second.path()}, QStringLiteral("en")), QString());
        // A folder where the file should be is no manual.
        QVERIFY(QDir().mkpath(first.filePath(QStringLiteral("ar/index.html"))));
        QCOMPARE(HelpTopics::manualFile({first.path(), second.path()}, QStringLiteral("ar")), file.fileName());

        const QUrl atSection = HelpTopics::manualUrl(file.fileName(), QStringLiteral("report"));
        QVERIFY(atSection.isLocalFile());
        QCOMPARE(atSection.toLocalFile(), file.fileName());
        QCOMPARE(atSection.fragment(), QStringLiteral("report"));
        QVERIFY(!HelpTopics::manualUrl(file.fileName(), QString()).hasFragment());
    }
};

QTEST_GUILESS_MAIN(TestHelpTopics)
#include "tst_helptopics.moc"
