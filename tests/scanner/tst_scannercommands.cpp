/*
 * Drives the scanner commands from the command table to the opened documents, with the SANE
 * library really loaded and its devices simulated. Each test gets a new frame, viewer and command
 * table from init(), writes the remembered scanner to the profile if it needs one, and then calls
 * makeScanner(), which reads nothing from the user because its dialogs are replaced by recorders.
 * Tests that need a fault or a count wrap single entries in a copy of the SANE calls. The last
 * three tests leave the commands aside and work on the source dialog itself.
 */
#include "CDemoView.h"
#include "CSelectSourceDlg.h"
#include "CommandTable.h"
#include "ImageFile.h"
#include "Profile.h"
#include "SaneTestBackend.h"
#include "ScannerCommands.h"
#include "ViewerCommands.h"
#include "../WidgetFit.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The frame's scanner commands over SANE's simulated scanners: pages open as image
// documents, the source choice with its default, and nothing at all without SANE.
class TestScannerCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    // Lives for the whole run and holds one ini file per test function, so the rows of a
    // data-driven test share a file.
    QTemporaryDir m_home;
    // Loaded once in initTestCase(). Tests change copies of it, so a replaced call does not reach
    // the next test.
    SaneCalls m_sane;
    QMainWindow *m_frame = nullptr;
    QMdiArea *m_mdi = nullptr;
    CommandTable m_commands;
    ViewerCommands *m_viewer = nullptr;
    ScannerCommands *m_scanner = nullptr;
    Profile *m_profile = nullptr;
    TextToolSettings m_textTool;
    int m_jpegQuality = 80;
    QStringList m_opened;  // device names in the order they were opened
    QStringList m_informed;
    // One call of the selection hook: the device names offered, in order, and the device proposed
    // as the default.
    struct Pick
    {
        QStringList sources;
        QString proposed;
    };
    QList<Pick> m_picks;
    // Empty stands for a cancelled dialog.
    std::optional<ScannerChoice> m_answer; // what the selection dialog returns

    // subWindowList() gives the windows in creation order by default, so the titles can be
    // compared with the order of the pages.
    QStringList titles() const
    {
        QStringList result;
        for (QMdiSubWindow *window : m_mdi->subWindowList())
            result << window->windowTitle();
        return result;
    }

    // Builds the object under test from the given SANE calls. It must run after init(), whose
    // frame, viewer and profile it passes on, and after any change to the calls, which are moved
    // in. The two hooks stand in for the selection dialog and the message box, which would
    // otherwise wait for a user.
    void makeScanner(SaneCalls calls)
    {
        ScannerCommands::Services services;
        services.frame = m_frame;
        services.commands = &m_commands;
        services.viewer = m_viewer;
        services.profile = m_profile;
        m_scanner = new ScannerCommands(std::move(calls), services, m_frame);
        m_scanner->pickSource = [this](const QList<ScanSource> &sources, const ScannerChoice &proposed) {
            Pick pick;
            for (const ScanSource &s : sources)
                pick.sources << s.name;
            pick.proposed = proposed.device;
            m_picks << pick;
            return m_answer;
        };
        m_scanner->inform = [this](const QString &message) { m_informed << message; };
        m_scanner->registerCommands();
    }

    // The original call is captured by value and still does the work; the wrapper merely notes the
    // device name first. An attempt that fails is therefore listed too.
    SaneCalls recordingOpens()
    {
        SaneCalls calls = m_sane;
        calls.open = [this, real = m_sane.open](SANE_String_Const name, SANE_Handle *handle) {
            m_opened << QString::fromUtf8(name);
            return real(name, handle);
        };
        return calls;
    }

    // Runs one whole batch and returns true once acquisitionDone has arrived. That says the batch
    // is over, not that it went well: the jam and the cancelled batch end with true as well.
    // QSignalSpy::wait() counts emissions made while it waits, so the signal has to come from the
    // event loop after invoke() has returned. The limit of 60 seconds covers all pages together.
    bool acquireToEnd()
    {
        QSignalSpy finished(m_scanner, &ScannerCommands::acquisitionDone);
        if (!m_commands.invoke(ScannerCommands::Acquire))
            return false;
        return finished.wait(60000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The environment variable has to be set before SANE is initialised, or the configuration
        // of the machine would decide which devices appear. A failure in this slot keeps Qt Test
        // from running the other tests.
        QVERIFY(useSaneTestBackend(m_config));
        m_sane = SaneCalls::load();
        QVERIFY2(m_sane.isComplete(), "libsane.so.1 is needed (package libsane1)");
    }

    void init()
    {
        m_frame = new QMainWindow;
        m_mdi = new QMdiArea(m_frame);
        m_mdi->setViewMode(QMdiArea::TabbedView);
        m_frame->setCentralWidget(m_mdi);
        m_frame->resize(1000, 700);
        m_commands = CommandTable();
        m_opened.clear();
        m_informed.clear();
        m_picks.clear();
        m_answer.reset();
        // The name of the running test function goes into the file name, so one test's remembered
        // scanner does not become another's starting point.
        m_profile = new Profile(m_home.filePath(QStringLiteral("marqelo-%1.ini").arg(QTest::currentTestFunction())));
        ViewerCommands::Services services;
        services.frame = m_frame;
        services.mdiArea = m_mdi;
        services.commands = &m_commands;
        services.showPane = [](int, const QString &) {};
        services.showMessage = [](const QString &) {};
        services.action = [](int) { return nullptr; };
        services.refresh = [] {};
        services.canPrint = [] { return true; };
        services.handOver = [](const QString &, const QString &, qint64) { return QString(); };
        // The viewer gets the addresses of members of this test object, which outlive the frame
        // and everything it owns.
        services.textTool = &m_textTool;
        services.jpegQuality = &m_jpegQuality;
        m_viewer = new ViewerCommands(services, m_frame);
        m_viewer->registerCommands();
        m_frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    }

    // Viewer and scanner are children of the frame and go with it, so m_scanner is cleared and not
    // deleted. The profile has no parent and the scanner holds a pointer to it, hence its deletion
    // after the frame.
    void cleanup()
    {
        delete m_frame; // the scanner with it, before the viewer it hands pages to
        m_frame = nullptr;
        m_scanner = nullptr;
        delete m_profile;
        m_profile = nullptr;
    }

    void feederScanOpensOneDocumentPerPage()
    {
        m_profile->writeScanner({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        makeScanner(recordingOpens());
        QVERIFY(acquireToEnd());
        QStringList expected;
        for (int i = 1; i <= 10; ++i)
            expected << QStringLiteral("صورة ممسوحة %1").arg(i);
        // Retried, because the signal that ends the batch does not promise that the last window is
        // already open.
        QTRY_COMPARE(titles(), expected);
        QTRY_VERIFY(!m_scanner->progressDialog());
        QVERIFY(m_informed.isEmpty());
        // The counter is shared with the viewer's other new pictures.
        QCOMPARE(m_viewer->takeNewImageNumber(), 11);
        // Acquiring again takes the next feeder load from the device that is still open.
        QVERIFY(acquireToEnd());
        QTRY_COMPARE(titles().size(), 20);
        QCOMPARE(titles().last(), QStringLiteral("صورة ممسوحة 21"));
        // A single entry after two batches shows that the second one reused the open handle.
        QCOMPARE(m_opened, QStringList{QStringLiteral("test:0")});
    }

    // A page scanned at 150 dpi says so: on the picture (it prints at its size) and in the
    // file handed over to the card.
    void scansKeepTheirResolution()
    {
        m_profile->writeScanner({QStringLiteral("test:0"), QStringLiteral("Gray"), 150});
        makeScanner(m_sane);
        QVERIFY(acquireToEnd());
        QTRY_COMPARE(titles().size(), 10);
        CDemoDoc *doc = m_viewer->activeDocument();
        QVERIFY(doc);
        // 80 mm at 150 dpi is 80 / 25.4 * 150 = 472.4 and 100 mm is 590.6, so the expected size is
        // cut down to whole pixels and not rounded.
        QCOMPARE(doc->pictureSize(), QSize(472, 590)); // 80 x 100 mm
        // The unit is checked along with the number, since 150 per centimetre would print at a
        // quite different size.
        QCOMPARE(doc->image().resolutionUnits(), MagickCore::PixelsPerInchResolution);
        QCOMPARE(qRound(doc->image().xResolution()), 150);
        QCOMPARE(qRound(doc->image().yResolution()), 150);
        const QString handedOver = m_home.filePath(QStringLiteral("page.jpg"));
        // Takes the place of the save dialog and names a file in the temporary folder, which is
        // read back below to check what was really written.
        m_viewer->pickSavePath = [&handedOver](const QString &, const QString &, QString *, const QString &) {
            return handedOver;
        };
        m_viewer->handOver();
        const ImageFile::Loaded saved = ImageFile::load(handedOver);
        QVERIFY2(!saved.frames.empty(), qPrintable(saved.error));
        const Magick::Image &page = saved.frames.front();
        QCOMPARE(page.resolutionUnits(), MagickCore::PixelsPerInchResolution);
        QCOMPARE(qRound(page.xResolution()), 150);
        QCOMPARE(qRound(page.yResolution()), 150);
    }

    void selectSourceFetchesDefaultFirst_data()
    {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("remembered scanner") << QStringLiteral("test:1") << QStringLiteral("test:1");
        QTest::newRow("nothing remembered: first") << QString() << QStringLiteral("test:0");
    }

    void selectSourceFetchesDefaultFirst()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, proposed);
        // Both rows use the same ini path, so each writes its own starting choice. The second row
        // writes an empty device, which has to lead to the first scanner found.
        m_profile->writeScanner({remembered, QStringLiteral("Gray"), 75});
        makeScanner(recordingOpens());
        // Mode and resolution differ from the profile in both rows, so the stored values below can
        // come from this answer alone.
        m_answer = ScannerChoice{QStringLiteral("test:1"), QStringLiteral("Color"), 100};
        QVERIFY(m_commands.invoke(ScannerCommands::SelectSource));
        QCOMPARE(m_picks.size(), 1);
        QCOMPARE(m_picks.first().proposed, proposed);
        QCOMPARE(m_picks.first().sources, (QStringList{QStringLiteral("test:0"), QStringLiteral("test:1")}));
        // Listing and choosing must leave the devices closed; the first open belongs to the
        // acquisition.
        QVERIFY(m_opened.isEmpty());
        // The choice is remembered for the next run and used by the next acquisition.
        const ScannerChoice stored = m_profile->readScanner();
        QCOMPARE(stored.device, QStringLiteral("test:1"));
        QCOMPARE(stored.mode, QStringLiteral("Color"));
        QCOMPARE(stored.resolution, 100);
        QVERIFY(acquireToEnd());
        QCOMPARE(m_opened, QStringList{QStringLiteral("test:1")});
    }

    void cancelledSelectionLeavesDefaultForAcquire()
    {
        // The second scanner is the remembered one on purpose: falling back to the first in the
        // list would show up as test:0 in m_opened.
        m_profile->writeScanner({QStringLiteral("test:1"), QStringLiteral("Gray"), 75});
        makeScanner(recordingOpens());
        m_answer.reset();
        QVERIFY(m_commands.invoke(ScannerCommands::SelectSource));
        QCOMPARE(m_picks.size(), 1);
        QVERIFY(acquireToEnd());
        QCOMPARE(m_opened, QStringList{QStringLiteral("test:1")});
        QTRY_COMPARE(titles().size(), 10);
    }

    void withoutSaneCommandsDoNothing()
    {
        // Loading a library name that does not exist gives calls that cannot be used. The commands
        // are still registered, and invoking them must end quietly.
        makeScanner(SaneCalls::load(QStringLiteral("marqelo-no-such-sane")));
        QVERIFY(m_commands.contains(ScannerCommands::SelectSource));
        QVERIFY(m_commands.contains(ScannerCommands::Acquire));
        m_commands.invoke(ScannerCommands::SelectSource);
        m_commands.invoke(ScannerCommands::Acquire);
        // The checks below are for things that must not happen, so queued events get a moment to
        // run first; a late dialog or message would otherwise go unnoticed.
        QTest::qWait(50);
        QVERIFY(m_picks.isEmpty());
        QVERIFY(!m_scanner->progressDialog());
        QVERIFY(titles().isEmpty());
        QVERIFY(m_informed.isEmpty());
    }

    void jamEndsBatchWithMessageKeepingPages()
    {
        SaneCalls calls = m_sane;
        int started = 0;
        // A Gray page is a single SANE frame, so start is called once per page and the counter
        // equals the page number. The third call reports the jam without reaching the backend,
        // which leaves two pages, the number in the expected message.
        calls.start = [&started, real = m_sane.start](SANE_Handle h) {
            return ++started == 3 ? SANE_STATUS_JAMMED : real(h);
        };
        m_profile->writeScanner({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        makeScanner(calls);
        QVERIFY(acquireToEnd());
        QTRY_COMPARE(titles(), (QStringList{QStringLiteral("صورة ممسوحة 1"), QStringLiteral("صورة ممسوحة 2")}));
        QCOMPARE(m_informed, QStringList{QStringLiteral("انحشر الورق في الماسح. الصفحات الممسوحة قبل ذلك باقية (2).")});
        QTRY_VERIFY(!m_scanner->progressDialog());
    }

    void progressDialogCancelsBatch()
    {
        SaneCalls calls = m_sane;
        int started = 0;
        calls.start = [&, real = m_sane.start](SANE_Handle h) {
            // The user presses the dialog's button while the third page is being scanned.
            if (++started == 3)
                QMetaObject::invokeMethod(m_frame, [this] {
                    auto *dialog = m_scanner->progressDialog();
                    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("cancelScanButton")), Qt::LeftButton);
                }, Qt::BlockingQueuedConnection);
            return real(h);
        };
        m_profile->writeScanner({QStringLiteral("test:0"), QStringLiteral("Gray"), 75});
        makeScanner(calls);
        QVERIFY(acquireToEnd());
        QTRY_COMPARE(titles().size(), 2);
        // A cancel by the user is no error: the two finished pages stay and no message appears.
        QVERIFY(m_informed.isEmpty());
    }

    // The glass of a flatbed scanner with a feeder, chosen in the dialog, is remembered for
    // the next run and scans one page.
    void chosenGlassIsRememberedAndUsed()
    {
        makeScanner(recordingOpens());
        m_answer = ScannerChoice{QStringLiteral("test:0"), QStringLiteral("Gray"), 75, QStringLiteral("Flatbed")};
        QVERIFY(m_commands.invoke(ScannerCommands::SelectSource));
        QCOMPARE(m_profile->readScanner().source, QStringLiteral("Flatbed"));
        QVERIFY(acquireToEnd());
        // One page instead of the feeder's ten shows that the glass was really used.
        QTRY_COMPARE(titles().size(), 1);
        // The next run takes it from the profile.
        delete m_scanner;
        makeScanner(recordingOpens());
        QVERIFY(acquireToEnd());
        QTRY_COMPARE(titles().size(), 2);
        QVERIFY(m_informed.isEmpty());
    }

    // The dialog offers the paper sources of the selected scanner in Arabic, the remembered one
    // selected; another scanner shows its own, the feeder first chosen where the glass is not
    // offered.
    void sourceDialogOffersThePaperSources()
    {
        const QList<ScanSource> sources{{QStringLiteral("test:0"), QStringLiteral("Noname frontend-tester (test:0)")},
                                        {QStringLiteral("test:1"), QStringLiteral("Noname frontend-tester (test:1)")}};
        // The two devices offer different names with none in common, so a combo box left unchanged
        // after switching the scanner would be noticed.
        const auto paperSources = [](const QString &device) {
            return device == QLatin1String("test:1")
                       ? QStringList{QStringLiteral("Flatbed"), QStringLiteral("Automatic Document Feeder")}
                       : QStringList{QStringLiteral("ADF Front"), QStringLiteral("ADF Duplex")};
        };
        CSelectSourceDlg dialog(sources, {QStringLiteral("test:1"), QStringLiteral("Gray"), 300, QStringLiteral("Flatbed")},
                                m_frame, paperSources);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *paper = dialog.findChild<QComboBox *>(QStringLiteral("paperSourceCombo"));
        QVERIFY(paper);
        QVERIFY(!paper->accessibleName().isEmpty());
        QCOMPARE(paper->count(), 2);
        QCOMPARE(paper->currentText(), QStringLiteral("الزجاج (صفحة واحدة)"));
        QCOMPARE(paper->itemText(1), QStringLiteral("وحدة التغذية (كل الأوراق)"));
        // The list shows Arabic text, but the choice carries the SANE name, which is what the
        // profile stores.
        QCOMPARE(dialog.choice().source, QStringLiteral("Flatbed"));
        const QStringList cut = WidgetFit::cutTexts(&dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        dialog.findChild<QListWidget *>(QStringLiteral("sourceList"))->setCurrentRow(0);
        QCOMPARE(paper->count(), 2);
        QCOMPARE(paper->itemText(1), QStringLiteral("وحدة التغذية، الوجهان"));
        // "Flatbed" was remembered but is not among this scanner's sources, so the first entry is
        // taken.
        QCOMPARE(dialog.choice().source, QStringLiteral("ADF Front"));
        paper->setCurrentIndex(1);
        QCOMPARE(dialog.choice().source, QStringLiteral("ADF Duplex"));
    }

    // «تحديث القائمة» lists the scanners found when looking again, one switched on meanwhile
    // among them, and keeps the one the user had selected.
    void sourceDialogRefreshesTheScanners()
    {
        const ScanSource first{QStringLiteral("test:0"), QStringLiteral("Noname frontend-tester (test:0)")};
        const ScanSource second{QStringLiteral("test:1"), QStringLiteral("Noname frontend-tester (test:1)")};
        int looks = 0;
        // Opens with no scanners but with test:1 remembered. The last argument is the search
        // behind the refresh button: the first look finds the second scanner alone, the next one
        // finds both.
        CSelectSourceDlg dialog({}, {QStringLiteral("test:1"), QStringLiteral("Gray"), 300}, m_frame, {},
                                [&] {
                                    ++looks;
                                    return looks == 1 ? QList<ScanSource>{second} : QList<ScanSource>{first, second};
                                });
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *list = dialog.findChild<QListWidget *>(QStringLiteral("sourceList"));
        auto *none = dialog.findChild<QLabel *>(QStringLiteral("noSourceLabel"));
        auto *select = dialog.findChild<QPushButton *>(QStringLiteral("selectButton"));
        auto *refresh = dialog.findChild<QPushButton *>(QStringLiteral("refreshButton"));
        QVERIFY(list && none && select && refresh);
        // An empty list also shows that the dialog did not run the search by itself on opening.
        QCOMPARE(list->count(), 0);
        QVERIFY(none->isVisible());
        QVERIFY(!select->isEnabled());
        QVERIFY(!refresh->accessibleName().isEmpty());

        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(list->count(), 1);
        QVERIFY(!none->isVisible());
        QVERIFY(select->isEnabled());
        QCOMPARE(dialog.choice().device, QStringLiteral("test:1"));
        QTest::mouseClick(refresh, Qt::LeftButton);
        QCOMPARE(list->count(), 2);
        // The selected scanner moved from row 0 to row 1 when the other was listed before it, so
        // the selection has to follow the device name and not the row.
        QCOMPARE(dialog.choice().device, QStringLiteral("test:1")); // still the one selected
        const QStringList cut = WidgetFit::cutTexts(&dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
    }

    void sourceDialogShowsChoiceInArabic()
    {
        const QList<ScanSource> sources{{QStringLiteral("test:0"), QStringLiteral("Noname frontend-tester (test:0)")},
                                        {QStringLiteral("test:1"), QStringLiteral("Noname frontend-tester (test:1)")}};
        CSelectSourceDlg dialog(sources, {QStringLiteral("test:1"), QStringLiteral("Gray"), 300}, m_frame);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.isRightToLeft());
        const QStringList cut = WidgetFit::cutTexts(&dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // Nothing has been touched yet, so the dialog must give back the values it was opened
        // with.
        const ScannerChoice choice = dialog.choice();
        QCOMPARE(choice.device, QStringLiteral("test:1"));
        QCOMPARE(choice.mode, QStringLiteral("Gray"));
        QCOMPARE(choice.resolution, 300);
        dialog.findChild<QListWidget *>(QStringLiteral("sourceList"))->setCurrentRow(0);
        QCOMPARE(dialog.choice().device, QStringLiteral("test:0"));
    }
};

// Widgets need a QApplication, which this macro creates, so unlike a guiless test it needs a
// platform plugin to run.
QTEST_MAIN(TestScannerCommands)
#include "tst_scannercommands.moc"
