#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include "CFReport.h"
#include "CGridCtrl.h"
#include "CViewPrintPreview.h"
#include "ReportFixture.h"
#include "ReportPrinting.h"

using namespace ReportFixture;

// Printing from the report window: which rows make pages (counted in the PDF written), which
// go to the spooler, the permission rule and the preview window.
class TestCFReportPrint final : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test function and each data row; the old directory is removed
    // with its object. Thus no PDF or spool log of an earlier run can be counted, and the path
    // helpers are valid only after init().
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path(); }
    QString pdfPath() const { return root() + QStringLiteral("/out.pdf"); }
    QString spoolLog() const { return root() + QStringLiteral("/spooled"); }

    static LoginUser printer(bool granted)
    {
        LoginUser user;
        user.print = granted ? PermissionGranted : 0;
        return user;
    }

    // Three pictures (cards 1-3) and, on card 4, a document stored without an extension.
    std::unique_ptr<CFReport> loadedReport(bool granted = true, QWidget *parent = nullptr)
    {
        // Any failed step returns null, so callers check the pointer before using it.
        for (int card = 1; card <= 3; ++card)
            if (!addPicture(root(), card))
                return {};
        const QString plain = ReportLoader::storedPath(root() + "/server", "Ser1", 4, 1, "README");
        QFile file(plain);
        if (!file.open(QIODevice::WriteOnly) || file.write("text\n") < 0)
            return {};
        file.close();
        if (!addRow(root() + "/data", {4, 1, 1, "README", QString(), "k4", "n4", QString()}))
            return {};
        auto report = std::make_unique<CFReport>(root() + "/app", root() + "/data", root() + "/server",
                                                 printer(granted), allRows(), parent);
        // The spy is connected before start(), otherwise a pass that ends quickly could be missed
        // and the wait would run to its 30 second limit.
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->start();
        if (!finished.wait(30000))
            return {};
        // The spy hears the end of the pass on the loader's thread: deliver the rows queued
        // ahead of it before counting them.
        QCoreApplication::sendPostedEvents();
        if (report->itemGrid()->rowCount() != 4)
            return {};
        // A spooler that only notes the files handed to it.
        const QString lp = root() + QStringLiteral("/lp");
        QFile script(lp);
        if (!script.open(QIODevice::WriteOnly))
            return {};
        // The loop leaves the last argument in $last, so options ahead of the file name are
        // ignored: for "-x /a/b" the log gets the line "/a/b". Appending keeps one line per call.
        script.write(QStringLiteral("#!/bin/sh\nfor a; do last=\"$a\"; done\necho \"$last\" >> \"%1\"\n")
                         .arg(spoolLog())
                         .toUtf8());
        // Without the execute bit the script could not be started as a program. It is flushed and
        // closed when the function returns, before a test prints.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        report->setSpoolerProgram(lp);
        return report;
    }

    // Finds a row by the card number in column 3, so tests don't depend on the order in which rows
    // were loaded. Gives -1 when the card is absent.
    static int rowOfCard(const CFReport &report, int card)
    {
        for (int row = 0; row < report.itemGrid()->rowCount(); ++row)
            if (report.itemGrid()->cellText(row, 3).toInt() == card)
                return row;
        return -1;
    }

    // Returns the problem text of printTo(), empty when all went well. The path is the same for
    // each call, so a second print in one test would replace the first PDF.
    QString printToPdf(CFReport &report, int mode)
    {
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdfPath());
        return report.printTo(&printer, mode);
    }

    // Page objects of the PDF (not the page tree, "/Type /Pages"); 0 when nothing was written.
    int pdfPages() const
    {
        QFile file(pdfPath());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        // The lookahead refuses a letter after "Page", so "/Type /Page" followed by a line break
        // counts and "/Type /Pages" does not. Latin-1 maps each byte to one character, so binary
        // streams in the file do no harm to the search.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
        return int(QString::fromLatin1(file.readAll()).count(page));
    }

    QStringList spooled() const
    {
        // A missing log means that nothing was spooled. The tests read it right after printing,
        // without waiting, so the spooler must have finished by the time printTo() returns.
        QFile file(spoolLog());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // When this check fails, Qt Test skips the test function, so no test runs on a half-made
        // directory.
        QVERIFY(setUp(root()));
    }

    // Selected rows by card (any of cells 0-2 selects a row); pictures become pages, the file
    // without extension goes to the spooler and makes no page.
    void printsSelectedRows_data()
    {
        QTest::addColumn<QList<int>>("cards");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("spooledFiles");
        QTest::newRow("nothing selected") << QList<int>{} << 0 << 0 << 0;
        QTest::newRow("two pictures by thumbnail") << QList<int>{1, 3} << 0 << 2 << 0;
        QTest::newRow("two pictures by notes") << QList<int>{2, 3} << 2 << 2 << 0;
        QTest::newRow("no extension only") << QList<int>{4} << 1 << 0 << 1;
        QTest::newRow("no extension and a picture") << QList<int>{4, 2} << 1 << 1 << 1;
    }

    void printsSelectedRows()
    {
        QFETCH(QList<int>, cards);
        QFETCH(int, column);
        QFETCH(int, pages);
        QFETCH(int, spooledFiles);
        auto report = loadedReport();
        QVERIFY(report);
        report->itemGrid()->clearSelection();
        // Select adds to the selection instead of replacing it, so cards {1, 3} with column 0
        // leave two single cells selected, one in each row.
        for (int card : cards)
            report->itemGrid()->selectionModel()->select(report->itemGrid()->model()->index(rowOfCard(*report, card), column),
                                                         QItemSelectionModel::Select);
        QCOMPARE(printToPdf(*report, ReportPrinting::SelectedRows), QString());
        QCOMPARE(pdfPages(), pages);
        // pdfPages() gives 0 both for a missing file and for one without pages; this tells them
        // apart: with no pages there must be no file at all.
        QCOMPARE(QFile::exists(pdfPath()), pages > 0);
        QCOMPARE(spooled().size(), spooledFiles);
        // The size compared above makes sure that the list has a first entry here.
        if (spooledFiles)
            QVERIFY(spooled().constFirst().endsWith(QStringLiteral("4&1&README")));
        QCOMPARE(report->printMode(), int(ReportPrinting::NoPrint));
    }

    void printsAllRows()
    {
        auto report = loadedReport();
        QVERIFY(report);
        // With nothing selected, AllRows must still take all four rows: three pages for the
        // pictures and one file for the spooler.
        report->itemGrid()->clearSelection();
        QCOMPARE(printToPdf(*report, ReportPrinting::AllRows), QString());
        QCOMPARE(pdfPages(), 3);
        QCOMPARE(spooled().size(), 1);
    }

    void unreadablePictureIsReported()
    {
        auto report = loadedReport();
        QVERIFY(report);
        // Cell 0 holds the path of the picture file. It is damaged only after loading, so the
        // error has to come up while printing.
        const QString broken = report->itemGrid()->cellText(rowOfCard(*report, 2), 0);
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
        file.close();
        const QString problems = printToPdf(*report, ReportPrinting::AllRows);
        QVERIFY(problems.contains(broken));
        QCOMPARE(pdfPages(), 3); // its page stays, empty
    }

    void commandsFollowThePrintPermission_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("not granted") << false;
    }

    void commandsFollowThePrintPermission()
    {
        QFETCH(bool, granted);
        QWidget mainWindow;
        // release() leaves the report to its parent, mainWindow, which deletes it at the end of
        // the test, also when a check fails and returns early.
        auto *report = loadedReport(granted, &mainWindow).release();
        QVERIFY(report);
        QCOMPARE(report->canPrint(), granted);
        for (const char *name : {"command32940", "command57607"}) {
            auto *action = report->itemMenu()->findChild<QAction *>(QLatin1String(name));
            QVERIFY(action);
            QCOMPARE(action->isEnabled(), granted);
        }
        // The loop above has already verified that both actions exist, so the results of
        // findChild() are used unchecked.
        QCOMPARE(report->itemMenu()->findChild<QAction *>("command32940")->text(), QStringLiteral("طباعة الملفات المحددة"));
        QCOMPARE(report->itemMenu()->findChild<QAction *>("command57607")->text(), QStringLiteral("طباعة الكل"));
        mainWindow.show();
        report->printPreview();
        // Without the permission printPreview() must open nothing, even when called directly and
        // not through the disabled menu action.
        QCOMPARE(CViewPrintPreview::previewOf(report) != nullptr, granted);
        if (auto *preview = CViewPrintPreview::previewOf(report)) {
            preview->close();
            QTRY_VERIFY(!CViewPrintPreview::previewOf(report));
        }
    }

    // The preview hides the main window, shows the selected pictures, is not opened twice, and
    // brings the main window back when it closes.
    void previewHidesAndRestoresTheMainWindow()
    {
        QWidget mainWindow;
        auto *layout = new QVBoxLayout(&mainWindow);
        auto *report = loadedReport(true, &mainWindow).release();
        QVERIFY(report);
        layout->addWidget(report);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        report->itemGrid()->clearSelection();
        report->itemGrid()->selectionModel()->select(report->itemGrid()->model()->index(rowOfCard(*report, 1), 1),
                                                     QItemSelectionModel::Select);
        report->itemGrid()->selectionModel()->select(report->itemGrid()->model()->index(rowOfCard(*report, 3), 1),
                                                     QItemSelectionModel::Select);

        report->printPreview();
        CViewPrintPreview *preview = CViewPrintPreview::previewOf(report);
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(!mainWindow.isVisible());
        QCOMPARE(preview->windowTitle(), QStringLiteral("كل البطاقات"));
        // The mode stays at SelectedRows as long as the preview is open; it is back at NoPrint
        // once the preview has gone.
        QCOMPARE(report->printMode(), int(ReportPrinting::SelectedRows));
        // Pages are made while events run, so the count is polled: cards 1 and 3 give two.
        QTRY_COMPARE(preview->previewWidget()->pageCount(), 2);

        report->printPreview();
        QCOMPARE(CViewPrintPreview::previewOf(report), preview);
        int previews = 0;
        // Counts the windows themselves, since previewOf() names just one and would not show a
        // second. Each match adds 1, any other widget 0.
        for (QWidget *widget : QApplication::topLevelWidgets())
            previews += qobject_cast<CViewPrintPreview *>(widget) != nullptr;
        QCOMPARE(previews, 1);
        QVERIFY(!mainWindow.isVisible());

        // Becomes null when the preview is destroyed. The main window must be back as soon as
        // close() returns, while the deletion may need the event loop and is waited for.
        QPointer<CViewPrintPreview> guard(preview);
        preview->close();
        QVERIFY(mainWindow.isVisible());
        QTRY_VERIFY(guard.isNull());
        QVERIFY(!CViewPrintPreview::previewOf(report));
        QCOMPARE(report->printMode(), int(ReportPrinting::NoPrint));
    }

    // A preview of rows without pictures (here a document) says on its page why it shows
    // nothing, where it once showed a blank page.
    void previewWithoutPicturesSaysSo()
    {
        QWidget mainWindow;
        auto *layout = new QVBoxLayout(&mainWindow);
        auto *report = loadedReport(true, &mainWindow).release();
        QVERIFY(report);
        layout->addWidget(report);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        // Dark pixels of a preview whose page is made: the text of the page, if any.
        const auto ink = [](CViewPrintPreview *preview) {
            preview->previewWidget()->fitInView();
            QCoreApplication::processEvents();
            const QImage image = preview->previewWidget()->grab().toImage();
            int dark = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    dark += qGray(image.pixel(x, y)) < 60;
            return dark;
        };
        QWidget blankView;
        // The reference: beginning and ending a painter without drawing gives one empty page. Dark
        // pixels that belong to the view itself are counted here too, so they don't pass for text.
        CViewPrintPreview *blank = CViewPrintPreview::open(&blankView, nullptr, QStringLiteral("blank"),
                                                           [](QPrinter *printer) { QPainter painter(printer); });
        blank->resize(900, 800);
        QTRY_COMPARE(blank->previewWidget()->pageCount(), 1);
        const int blankInk = ink(blank);
        blank->close();

        report->itemGrid()->clearSelection();
        report->itemGrid()->selectionModel()->select(report->itemGrid()->model()->index(rowOfCard(*report, 4), 1),
                                                     QItemSelectionModel::Select);
        report->printPreview();
        CViewPrintPreview *preview = CViewPrintPreview::previewOf(report);
        QVERIFY(preview);
        // Same size as the blank preview, as the two pixel counts compare only at equal scale.
        preview->resize(900, 800);
        QTRY_COMPARE(preview->previewWidget()->pageCount(), 1);
        const int noteInk = ink(preview);
        // The margin keeps small rendering differences from passing as text: with 50 dark pixels
        // on the blank page, the note needs at least 251.
        QVERIFY2(noteInk > blankInk + 200, qPrintable(QStringLiteral("%1 against %2").arg(noteInk).arg(blankInk)));
        preview->close();
    }

    void previewClosesWithItsReport()
    {
        QWidget mainWindow;
        auto *report = loadedReport(true, &mainWindow).release();
        QVERIFY(report);
        mainWindow.show();
        report->printPreview();
        QPointer<CViewPrintPreview> preview(CViewPrintPreview::previewOf(report));
        QVERIFY(preview);
        // Deleting the report detaches it from mainWindow, so it is not deleted twice. The open
        // preview must bring the main window back at once and then go away itself.
        delete report;
        QVERIFY(mainWindow.isVisible());
        QTRY_VERIFY(preview.isNull());
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestCFReportPrint)
#include "tst_cfreportprint.moc"
