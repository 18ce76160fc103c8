#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "CCopyToFolderDlg.h"
#include "CFReport.h"
#include "CGridCtrl.h"
#include "CProgressDlg.h"
#include "CardTexts.h"
#include "MovrelLauncher.h"
#include "DesktopOpener.h"
#include "FileCopyRecord.h"
#include "ReportFiles.h"
#include "ReportFixture.h"
#include "ReportTexts.h"
#include "ThumbnailMaker.h"
#include "../WidgetFit.h"
#include "ReportCellDelegate.h"

#include <csv.h>

#include <QFileDialog>

#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QSqlQuery>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>

using namespace ReportFixture;

namespace {

// The size the report gets as a maximised tab of the main window maximised on a 1280 × 900
// screen, beside the workspace bar (260 px): measured under Xvfb.
const QSize InMainWindow(929, 785);

// Answers the modal windows a command opens: the copy-to-folder dialog gets the folder and is
// accepted, message boxes are noted and closed.
class ModalAnswerer final : public QObject
{
public:
    explicit ModalAnswerer(const QString &folder)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, folder] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *dialog = qobject_cast<CCopyToFolderDlg *>(modal)) {
                ++dialogs;
                dialog->folderEdit()->setText(folder);
                dialog->accept();
            } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                messages.append(box->text());
                box->close();
            }
        });
        m_timer.start(10);
    }

    int dialogs = 0;
    QStringList messages;

private:
    QTimer m_timer;
};

// The records of a CSV file, read back with libcsv's parser in strict mode.
QList<QStringList> parseCsv(const QByteArray &bytes)
{
    struct Reader
    {
        QList<QStringList> rows;
        QStringList row;
    } reader;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return {};
    const auto field = [](void *data, size_t size, void *self) {
        static_cast<Reader *>(self)->row.append(QString::fromUtf8(static_cast<const char *>(data), qsizetype(size)));
    };
    const auto record = [](int, void *self) {
        auto *r = static_cast<Reader *>(self);
        r->rows.append(r->row);
        r->row.clear();
    };
    const bool ok = csv_parse(&parser, bytes.constData(), size_t(bytes.size()), field, record, &reader) == size_t(bytes.size())
                    && csv_fini(&parser, field, record, &reader) == 0;
    csv_free(&parser);
    return ok ? reader.rows : QList<QStringList>{{QStringLiteral("not CSV")}};
}

// Whether any pixel of the cell, as the grid draws it, has the highlight's colour.
bool cellShowsHighlight(CGridCtrl *grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QImage shot = grid->viewport()->grab(cell).toImage();
    const QRgb marked = ReportCellDelegate::highlightColour().rgb();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if ((shot.pixel(x, y) & 0xffffff) == (marked & 0xffffff))
                return true;
    return false;
}

// A desktop that notes which files it was asked to open and answers as told.
class FakeOpener final : public DesktopOpener
{
public:
    FakeOpener(QStringList *asked, const QString &answer)
        : m_asked(asked)
        , m_answer(answer)
    {
    }

    QString open(const QString &path) override
    {
        m_asked->append(path);
        return m_answer;
    }

private:
    QStringList *m_asked;
    QString m_answer;
};

} // namespace

class TestCFReport final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString root() const { return m_dir->path(); }
    QString dataDir() const { return root() + QStringLiteral("/data"); }
    QString appDir() const { return root() + QStringLiteral("/app"); }

    std::unique_ptr<CFReport> makeReport(const ReportRequest &request = allRows())
    {
        return std::make_unique<CFReport>(appDir(), dataDir(), root() + QStringLiteral("/server"),
                                          LoginUser{}, request);
    }

    static bool waitForPass(CFReport &report, int passes, QSignalSpy &spy)
    {
        while (spy.size() < passes)
            if (!spy.wait(30000))
                return false;
        // The spy hears passFinished on the loader's thread, perhaps before the rows queued
        // ahead of it have reached the window: deliver them first.
        QCoreApplication::sendPostedEvents();
        // A pass that ended on an engine error is no pass: its message says why.
        const QString error = spy.last().at(1).toString();
        if (!error.isEmpty())
            qWarning("report pass ended with: %s", qPrintable(error));
        return error.isEmpty() && !report.loader()->isRunning();
    }

    // The card numbers (hidden column 3) of the item grid, top to bottom.
    static QList<int> itemCards(const CFReport &report)
    {
        QList<int> cards;
        for (int row = 0; row < report.itemGrid()->rowCount(); ++row)
            cards.append(report.itemGrid()->cellText(row, 3).toInt());
        return cards;
    }

    static int rowOfCard(const CGridCtrl *grid, int card)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, 3).toInt() == card)
                return row;
        return -1;
    }

    static void clickCell(CGridCtrl *grid, int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers,
                          grid->visualRect(grid->model()->index(row, column)).center());
    }

    // Loads the report of every row, shown at size (its minimum size when empty).
    std::unique_ptr<CFReport> shownReport(QSize size = InMainWindow, const ReportRequest &request = allRows())
    {
        auto report = makeReport(request);
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->resize(size.isValid() ? size : report->minimumSizeHint());
        report->show();
        report->start();
        if (!waitForPass(*report, 1, finished) || !QTest::qWaitForWindowExposed(report.get()))
            return {};
        return report;
    }

    static QImage thumbnailOfCard(const CFReport &report, int card)
    {
        for (int row = 0; row < report.itemGrid()->rowCount(); ++row)
            if (report.itemGrid()->cellText(row, 3).toInt() == card)
                return report.itemGrid()->item(row, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(setUp(root()));
    }

    void windowBasics()
    {
        auto report = makeReport();
        QCOMPARE(report->objectName(), QStringLiteral("report186"));
        QCOMPARE(report->windowTitle(), QStringLiteral("كل البطاقات"));
        QCOMPARE(report->findChild<QPushButton *>(QStringLiteral("button1036"))->text(), QStringLiteral("إيقاف"));
        QCOMPARE(report->findChild<QPushButton *>(QStringLiteral("button1035"))->text(), QStringLiteral("متابعة"));
        QCOMPARE(report->itemGrid()->gridId(), 7791);
        QCOMPARE(report->textGrid()->gridId(), 7795);

        // A request without a title still names its tab.
        ReportRequest untitled = allRows();
        untitled.title.clear();
        QCOMPARE(makeReport(untitled)->windowTitle(), QStringLiteral("تقرير"));
    }

    // Nothing is cut at the size the report gets in the main window nor at its minimum size:
    // captions and headers whole, a thumbnail's column whole, a text column a few words wide,
    // and neither grid needs a sideways scroll bar.
    void fitsAtItsSizes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("in a 1280x900 main window") << InMainWindow;
        QTest::newRow("minimum size") << QSize();
    }

    void fitsAtItsSizes()
    {
        QFETCH(QSize, size);
        for (int card = 1; card <= 3; ++card)
            QVERIFY(addPicture(root(), card));
        QVERIFY(addRow(dataDir(), {9, 1, 55, QString(), QString(), QStringLiteral("عقد ايجار"), QString(),
                                   QStringLiteral("نص عربي طويل في شبكة النصوص يمتد على اكثر من سطر واحد")},
                       QStringLiteral("عقود المحل")));
        auto report = shownReport(size);
        QVERIFY(report);
        if (!size.isValid()) {
            QCOMPARE(report->size(), report->minimumSizeHint());
            QVERIFY(report->minimumSizeHint().width() <= InMainWindow.width());
            QVERIFY(report->minimumSizeHint().height() <= InMainWindow.height());
        }
        const QStringList cut = WidgetFit::cutTexts(report.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        for (const CGridCtrl *grid : {report->itemGrid(), report->textGrid()})
            QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1 needs %2 px, has %3 px")
                                    .arg(grid->objectName())
                                    .arg(grid->horizontalHeader()->length())
                                    .arg(grid->viewport()->width())));
        QCOMPARE(report->itemGrid()->columnWidth(0), 160);
        // At the smallest size the text column still holds a few words a line (rows grow for
        // the rest); the report must fit beside the workspace bar in a frame of 90 % of 1280.
        QVERIFY2(report->textGrid()->columnWidth(2) >= 120,
                 qPrintable(QStringLiteral("text column %1 px of a grid %2 px wide; columns %3 %4 %5")
                                .arg(report->textGrid()->columnWidth(2))
                                .arg(report->textGrid()->width())
                                .arg(report->textGrid()->columnWidth(0))
                                .arg(report->textGrid()->columnWidth(1))
                                .arg(report->textGrid()->columnWidth(5))));
        if (size.isValid()) // room beyond the minimum goes to the texts first
            QVERIFY(report->textGrid()->width() > report->itemGrid()->width());
    }

    // A text row shows its first lines, up to eight, in a plain (not bold) face; the keywords
    // column widens to its keywords.
    void textRowsShowTheirFirstLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("fewestLines");
        QTest::addColumn<int>("mostLines");
        QTest::newRow("one word") << QStringLiteral("موافق") << 1 << 1;
        QTest::newRow("three lines") << QStringLiteral("السطر الأول\nالسطر الثاني\nالسطر الثالث") << 3 << 4;
        QTest::newRow("long letter") << QStringLiteral("نص طويل من رسالة واردة ").repeated(80) << 8 << 8;
    }

    void textRowsShowTheirFirstLines()
    {
        QFETCH(QString, text);
        QFETCH(int, fewestLines);
        QFETCH(int, mostLines);
        const QString keywords = QStringLiteral("عقد ايجار المحل");
        QVERIFY(addRow(dataDir(), {5, 1, 55, QString(), QString(), keywords, QString(), text}));
        auto report = shownReport();
        QVERIFY(report);
        const CGridCtrl *grid = report->textGrid();
        QCOMPARE(grid->rowCount(), 1);
        const QFont font = grid->item(0, 2)->font().resolve(grid->font());
        QVERIFY(font.weight() < QFont::DemiBold);
        const int line = QFontMetrics(font).lineSpacing();
        QVERIFY2(grid->rowHeight(0) >= fewestLines * line && grid->rowHeight(0) < (mostLines + 1) * line,
                 qPrintable(QStringLiteral("row %1 px, line %2 px").arg(grid->rowHeight(0)).arg(line)));
        QVERIFY(grid->columnWidth(1) >= QFontMetrics(font).horizontalAdvance(keywords));
        QCOMPARE(grid->item(0, 2)->toolTip(), text);
    }

    // Every report counts what it found in its status bar; one that found nothing says so in
    // place of its empty grids.
    void countsWhatItFound_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("count");
        QTest::newRow("nothing found") << true << QStringLiteral("عدد النتائج: 0 (صور وملفات: 0، نصوص: 0)");
        QTest::newRow("two pictures and a text") << false << QStringLiteral("عدد النتائج: 3 (صور وملفات: 2، نصوص: 1)");
    }

    void countsWhatItFound()
    {
        QFETCH(bool, empty);
        QFETCH(QString, count);
        if (!empty) {
            QVERIFY(addPicture(root(), 1));
            QVERIFY(addPicture(root(), 2));
            QVERIFY(addRow(dataDir(), {3, 1, 55, QString(), QString(), QStringLiteral("عنوان"), QString(),
                                       QStringLiteral("نص")}));
        }
        auto report = shownReport();
        QVERIFY(report);
        QVERIFY(report->statusBar()->isVisible());
        QCOMPARE(report->countText(), count);
        auto *noResults = report->findChild<QLabel *>(QStringLiteral("noResults"));
        QVERIFY(noResults);
        QCOMPARE(noResults->text(), QStringLiteral("لا توجد نتائج"));
        QCOMPARE(noResults->isVisible(), empty);
        QCOMPARE(report->itemGrid()->isVisible(), !empty);
        const QStringList cut = WidgetFit::cutTexts(report.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Each item shows the number and name of its card, in a column of its own and in the
    // thumbnail's tooltip.
    void itemsShowTheirCard()
    {
        QVERIFY(addRow(dataDir(), {4, 1, 1, QStringLiteral("a.pdf"), QStringLiteral("PDF"), QStringLiteral("k"),
                                   QStringLiteral("n"), QString()},
                       QStringLiteral("عقد ايجار")));
        QVERIFY(addRow(dataDir(), {7, 1, 55, QString(), QString(), QStringLiteral("t"), QString(),
                                   QStringLiteral("نص")},
                       QStringLiteral("رسالة واردة")));
        auto report = shownReport();
        QVERIFY(report);
        const CGridCtrl *items = report->itemGrid();
        QVERIFY(!items->isColumnHidden(CFReport::ItemCardColumn));
        QCOMPARE(items->horizontalHeaderItem(CFReport::ItemCardColumn)->text(), QStringLiteral("البطاقة"));
        // The item's description is headed as in the card's files grid, not as the card's notes.
        QCOMPARE(items->horizontalHeaderItem(2)->text(), QStringLiteral("شرح"));
        QCOMPARE(items->cellText(0, CFReport::ItemCardColumn), QStringLiteral("4\nعقد ايجار"));
        QVERIFY(items->item(0, 0)->toolTip().startsWith(QStringLiteral("بطاقة 4: عقد ايجار")));
        const CGridCtrl *texts = report->textGrid();
        QVERIFY(!texts->isColumnHidden(CFReport::TextCardColumn));
        QCOMPARE(texts->cellText(0, CFReport::TextCardColumn), QStringLiteral("7\nرسالة واردة"));
        QCOMPARE(texts->item(0, CFReport::TextCardColumn)->toolTip(), QStringLiteral("بطاقة 7: رسالة واردة"));
    }

    // Copy to folder takes the rows the user selected by clicking any of their cells, in both
    // grids: a thumbnail selects its item, a sequence number its text.
    void copyTakesRowsSelectedByAnyCell()
    {
        QVERIFY(addPicture(root(), 1));
        QVERIFY(addPicture(root(), 2));
        QVERIFY(addRow(dataDir(), {3, 1, 55, QString(), QString(), QStringLiteral("عنوان: اول"), QString(),
                                   QStringLiteral("نص اول")}));
        QVERIFY(addRow(dataDir(), {4, 1, 55, QString(), QString(), QStringLiteral("ثان"), QString(),
                                   QStringLiteral("نص ثان")}));
        // A copy program that leaves the list as it was handed over.
        QFile program(appDir() + QStringLiteral("/COM/movrel2"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nexit 0\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

        auto report = shownReport();
        QVERIFY(report);
        report->itemGrid()->clearSelection();
        report->textGrid()->clearSelection();
        clickCell(report->itemGrid(), rowOfCard(report->itemGrid(), 1), 0);
        const int textRow = rowOfCard(report->textGrid(), 3);
        clickCell(report->textGrid(), textRow, 0);

        const QString folder = root() + QStringLiteral("/out");
        ModalAnswerer answers(folder);
        report->copyToFolder();
        QCOMPARE(answers.messages, QStringList());
        QCOMPARE(answers.dialogs, 1);
        const QString com = appDir() + QStringLiteral("/COM");
        QFile count(com + QStringLiteral("/num2.txt"));
        QVERIFY(count.open(QIODevice::ReadOnly));
        QCOMPARE(count.readAll(), QByteArray("1"));
        const auto list = FileCopyRecord::readList(com + QStringLiteral("/filelist2.dat"), 1);
        QVERIFY(list && list->size() == 1);
        QCOMPARE(list->first().source, root() + QStringLiteral("/server/Ser1/1&1&p1.png"));
        QCOMPARE(QDir::fromNativeSeparators(list->first().destination), folder + QStringLiteral("/p1.png"));
        QFile text(folder + QStringLiteral("/عنوان  اول %1.txt").arg(textRow));
        QVERIFY(text.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(text.readAll()), QStringLiteral("نص اول"));
    }

    // A copy out that lasts shows its progress window over the report, captioned as the command,
    // with the copy program's count; «إيقاف» there stops the program, and the user is told that
    // the copy was stopped and which items were not copied.
    void longCopyShowsItsProgressAndStops()
    {
        QVERIFY(addPicture(root(), 1));
        const QString folder = root() + QStringLiteral("/out");
        // A copy program that takes its list, says it is halfway and waits, until asked to stop.
        QFile program(appDir() + QStringLiteral("/COM/movrel2"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nrm -f num2.txt\n"
                      "trap 'printf \"%s\\t%s\\n\" \"" + QFile::encodeName(folder) + "/p1.png\" stopped > movrel2.$$.result; "
                      "rm -f movrel2.$$.progress; exit 1' TERM\n"
                      "printf '%010d %010d %019d %019d\\n' 0 1 500 1000 > movrel2.$$.progress\n"
                      "while :; do sleep 0.05; done\n");
        program.close();
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);

        auto report = shownReport();
        QVERIFY(report);
        report->itemGrid()->clearSelection();
        report->textGrid()->clearSelection();
        clickCell(report->itemGrid(), rowOfCard(report->itemGrid(), 1), 0);
        ModalAnswerer answers(folder);
        report->copyToFolder();
        QCOMPARE(answers.messages, QStringList());

        CProgressDlg *progress = report->findChild<CProgressDlg *>();
        QVERIFY(progress);
        QVERIFY(!progress->isVisible()); // not for a copy that ends within a second
        QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible(), 5000);
        QCOMPARE(progress->windowTitle(), ReportTexts::CopyCaption);
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        QCOMPARE(progress->accessibleName(), ReportTexts::CopyCaption);
        QTRY_COMPARE_WITH_TIMEOUT(progress->labelText(), MovrelLauncher::progressText(MovrelLauncher::List::CopyOut, 0, 1),
                                  5000);
        QTRY_COMPARE_WITH_TIMEOUT(progress->value(), 500, 5000);
        auto *stop = progress->findChild<QPushButton *>(QStringLiteral("progressStopButton"));
        QVERIFY(stop);
        QCOMPARE(stop->text(), CProgressDlg::StopText);
        QVERIFY(!stop->accessibleName().isEmpty());
        stop->click();
        QTRY_COMPARE_WITH_TIMEOUT(answers.messages.size(), 1, 10000);
        QVERIFY2(answers.messages.first().startsWith(MovrelLauncher::stoppedNote(MovrelLauncher::List::CopyOut)), qPrintable(answers.messages.first()));
        QVERIFY(answers.messages.first().contains(QStringLiteral("p1.png")));
        QVERIFY(!progress->isVisible());
    }

    // With nothing selected the command says so at once: no folder asked for or made, no list.
    void copyWithNothingSelectedSaysSo()
    {
        QVERIFY(addPicture(root(), 1));
        auto report = shownReport();
        QVERIFY(report);
        report->itemGrid()->clearSelection();
        report->textGrid()->clearSelection();
        const QString folder = root() + QStringLiteral("/out");
        ModalAnswerer answers(folder);
        report->copyToFolder();
        QCOMPARE(answers.dialogs, 0);
        QCOMPARE(answers.messages.size(), 1);
        QVERIFY(answers.messages.first().startsWith(QStringLiteral("لم تحدد شيئاً للنسخ")));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(appDir() + QStringLiteral("/COM/num2.txt")));
    }

    // "فتح" and "عرض" hand the stored file to the desktop; when the desktop cannot open it,
    // the user is told why.
    void openAndViewUseTheDesktop_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("answer");
        const QString noProgram = DesktopOpener::noProgramMessage(QStringLiteral("/srv/4&2&p4.png"));
        QTest::newRow("open") << "command32945" << QString();
        QTest::newRow("view") << "command32944" << QString();
        QTest::newRow("open, no program") << "command32945" << noProgram;
        QTest::newRow("view, no program") << "command32944" << noProgram;
    }

    void openAndViewUseTheDesktop()
    {
        QFETCH(QString, command);
        QFETCH(QString, answer);
        QVERIFY(addPicture(root(), 4, 2));
        auto report = shownReport();
        QVERIFY(report);
        QStringList asked;
        report->setDesktopOpener(std::make_unique<FakeOpener>(&asked, answer));
        report->itemGrid()->setCurrentCell(0, 1);
        ModalAnswerer answers{QString()};
        report->itemMenu()->findChild<QAction *>(command)->trigger();
        QCOMPARE(asked, QStringList{root() + QStringLiteral("/server/Ser1/4&2&p4.png")});
        QCOMPARE(answers.messages, answer.isEmpty() ? QStringList() : QStringList{answer});
    }

    // Newest first in both grids; an only-pictures result leaves the text grid empty and the
    // other way round.
    void newestFirst_data()
    {
        QTest::addColumn<bool>("pictures");
        QTest::newRow("only pictures") << true;
        QTest::newRow("only texts") << false;
    }

    void newestFirst()
    {
        QFETCH(bool, pictures);
        for (int card = 1; card <= 3; ++card) {
            if (pictures)
                QVERIFY(addPicture(root(), card));
            else
                QVERIFY(addRow(dataDir(), {card, 1, 55, QString(), QString(), QStringLiteral("t%1").arg(card),
                                           QString(), QStringLiteral("text %1").arg(card)}));
        }
        auto report = makeReport();
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));
        if (pictures) {
            QCOMPARE(report->textGrid()->rowCount(), 0);
            QCOMPARE(itemCards(*report), (QList<int>{3, 2, 1}));
            QCOMPARE(report->itemGrid()->cellText(0, 1), QStringLiteral("k3"));
            QCOMPARE(report->itemGrid()->cellText(0, 2), QStringLiteral("n3"));
            QCOMPARE(report->itemGrid()->rowHeight(0), CFReport::ItemRowHeight);
            QCOMPARE(report->itemGrid()->cellBackground(0, 2), QColor(236, 233, 216));
            QVERIFY(report->itemGrid()->isColumnHidden(3));
            QCOMPARE(thumbnailOfCard(*report, 2),
                     ThumbnailMaker::make(root() + QStringLiteral("/server/Ser1/2&1&p2.png")).convertToFormat(QImage::Format_RGB32));
        } else {
            QCOMPARE(report->itemGrid()->rowCount(), 0);
            QCOMPARE(report->textGrid()->rowCount(), 3);
            QCOMPARE(report->textGrid()->cellText(0, 2), QStringLiteral("text 3"));
            QCOMPARE(report->textGrid()->cellText(0, 0), QStringLiteral("2"));
            QCOMPARE(report->textGrid()->cellText(2, 0), QStringLiteral("0"));
        }
    }

    // Stopped after 10 rows, Resume goes on with the 11th: rows keep going on top and the
    // thumbnails already shown stay as they were.
    void stopAndResume()
    {
        for (int card = 1; card <= 13; ++card)
            QVERIFY(addPicture(root(), card));
        auto report = makeReport();
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->loader()->setStopAt(11); // record 0 is the counter row
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));
        QCOMPARE(report->itemGrid()->rowCount(), 10);
        QCOMPARE(report->itemGrid()->cellText(0, 3), QStringLiteral("10"));
        QList<QImage> before;
        for (int card = 1; card <= 10; ++card)
            before.append(thumbnailOfCard(*report, card));

        report->loader()->setStopAt(-1);
        report->findChild<QPushButton *>(QStringLiteral("button1035"))->click();
        QVERIFY(waitForPass(*report, 2, finished));
        QCOMPARE(itemCards(*report), (QList<int>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
        for (int card = 1; card <= 10; ++card)
            QCOMPARE(thumbnailOfCard(*report, card), before[card - 1]);
    }

    // A relative folder is refused with a message, the dialog stays open and no folder is
    // made in the program's current folder; a full path is made and accepted.
    void copyToFolderDialogRefusesARelativeFolder()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(root()));
        CCopyToFolderDlg dialog;
        dialog.folderEdit()->setText(QStringLiteral("out"));
        QString message;
        QTimer::singleShot(0, this, [&message] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                message = box->text();
                box->close();
            }
        });
        dialog.accept();
        QDir::setCurrent(previous);
        QCOMPARE(message, ReportFiles::destinationFolderProblem(QStringLiteral("out")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(root() + QStringLiteral("/out")));

        dialog.folderEdit()->setText(root() + QStringLiteral("/out"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(root() + QStringLiteral("/out")).isDir());
    }

    // A folder whose parents are missing is made with them; one that cannot be made (a file
    // stands where a parent should be) keeps the dialog open with a message.
    void copyToFolderDialogMakesMissingParents()
    {
        QStringList messages;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&messages] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << box->text();
                box->close();
            }
        });
        closer.start(20);
        CCopyToFolderDlg dialog;
        dialog.folderEdit()->setText(root() + QStringLiteral("/2026/March/reports"));
        dialog.accept();
        QCOMPARE(messages, QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(root() + QStringLiteral("/2026/March/reports")).isDir());

        QFile blocker(root() + QStringLiteral("/taken"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CCopyToFolderDlg refused;
        refused.folderEdit()->setText(root() + QStringLiteral("/taken/reports"));
        refused.accept();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.constFirst().startsWith(QStringLiteral("تعذر إنشاء المجلد")), qPrintable(messages.constFirst()));
        QCOMPARE(refused.result(), int(QDialog::Rejected));
    }

    // The copy-to-folder dialog reads whole right to left, at its opening size and at the
    // smallest size it allows.
    void copyToFolderDialogIsWhole()
    {
        CCopyToFolderDlg dialog;
        dialog.setLayoutDirection(Qt::RightToLeft);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QSize size : {dialog.size(), dialog.minimumSizeHint()}) {
            dialog.resize(size);
            QCoreApplication::processEvents();
            const QStringList cut = WidgetFit::cutTexts(&dialog);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
            for (const QLabel *label : dialog.findChildren<QLabel *>()) {
                if (const QWidget *field = label->buddy(); field && field->isVisible())
                    QVERIFY2(WidgetFit::labelLeadsField(label, field, &dialog), qPrintable(label->text()));
            }
        }
    }

    void closingStopsTheLoader()
    {
        for (int card = 1; card <= 60; ++card)
            QVERIFY(addPicture(root(), card));
        auto report = makeReport();
        report->show();
        report->start();
        QVERIFY(report->close());
        QVERIFY(!report->loader()->isRunning());
    }

    void commands()
    {
        QVERIFY(addPicture(root(), 4, 2));
        QVERIFY(addRow(dataDir(), {5, 1, 55, QString(), QString(), QStringLiteral("عنوان"), QString(),
                                   QStringLiteral("نص للتحرير")}));
        auto report = makeReport();
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        QSignalSpy info(report.get(), &CFReport::fileInfoRequested);
        QSignalSpy card(report.get(), &CFReport::showCardRequested);
        report->show();
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));

        const QString stored = root() + QStringLiteral("/server/Ser1/4&2&p4.png");
        emit report->itemGrid()->cellDoubleClicked(0, 0);
        QCOMPARE(info.size(), 1);
        QCOMPARE(info[0].mid(0, 3), (QVariantList{stored, QStringLiteral("k4"), QStringLiteral("n4")}));
        QVERIFY(info[0].at(3).value<TextSpans>().isEmpty()); // no phrase searched

        report->itemGrid()->setCurrentCell(0, 1);
        report->showItemCard();
        report->textGrid()->setCurrentCell(0, 1);
        report->showTextCard();
        QCOMPARE(card.size(), 2);
        QCOMPARE(card[0][0].toInt(), 4);
        QCOMPARE(card[1][0].toInt(), 5);

        report->copyForTextEditor();
        const QImage copy(ReportFiles::editorCopyFile(appDir()));
        QCOMPARE(copy.width(), 300);
        QCOMPARE(copy.height(), 300 * (20 + 4 * 7) / 100);

        emit report->textGrid()->cellDoubleClicked(0, 2);
        QFile handoff(CardTexts::handoffFile(appDir()));
        QVERIFY(handoff.open(QIODevice::ReadOnly));
        QCOMPARE(QStringDecoder("windows-1256").decode(handoff.readAll()), QStringLiteral("نص للتحرير"));
    }

    // Right to left: the item grid sits on the right; each thumbnail is centred in its cell.
    // A row found only through the text read off its picture shows why: the passage that holds
    // the phrase, highlighted, as the tooltip of its mark and in the file-information window.
    void pageTextMarkShowsWhereThePhraseIs_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("flexible");
        QTest::addColumn<QString>("marked"); // the page text highlighted
        QTest::newRow("flexible, spaces the reading put in") << QStringLiteral("المستشفى") << true << QStringLiteral("الم ست شفى");
        QTest::newRow("flexible, a letter misread") << QStringLiteral("الصلاحيات") << true << QStringLiteral("الضلاحيات");
        QTest::newRow("exact") << QStringLiteral("الحكومي") << false << QStringLiteral("الحكومي");
    }

    void pageTextMarkShowsWhereThePhraseIs()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, flexible);
        QFETCH(QString, marked);
        QVERIFY(addPicture(root(), 4));
        QString page;
        for (int i = 0; i < 30; ++i)
            page += QStringLiteral("كلام قبل العبارة ");
        page += QStringLiteral("السيد مدير الم ست شفى الحكومي <b>المحترم</b> تعميم الضلاحيات");
        for (int i = 0; i < 30; ++i)
            page += QStringLiteral(" وكلام بعدها");
        {
            QSqlQuery query(Database::connection(dataDir(), DbFile::Arch));
            query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) "
                                         "SELECT n1, n2, sn, 1, ? FROM FILESERVER WHERE n1 = 4"));
            query.addBindValue(page);
            QVERIFY(query.exec());
        }
        ReportRequest request = allRows();
        request.pageTextPhrase = phrase;
        request.pageTextFolded = flexible;
        auto report = makeReport(request);
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        QSignalSpy info(report.get(), &CFReport::fileInfoRequested);
        report->show();
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));

        const QString tip = report->itemGrid()->item(0, 1)->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("<p dir=\"rtl\">")) && tip.contains(ReportTexts::PageTextOnlyTip), qPrintable(tip));
        QVERIFY2(tip.contains(QStringLiteral("font-weight:bold\">") + marked + QStringLiteral("</span>")), qPrintable(tip));
        // The passage only, cut at words, and the page's own markup shown as text.
        QVERIFY2(tip.contains(QStringLiteral("… ")) && tip.contains(QStringLiteral(" …")), qPrintable(tip));
        QVERIFY(tip.size() < page.size());
        QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;المحترم&lt;/b&gt;")), qPrintable(tip));
        const QString description = report->itemGrid()->item(0, 1)->data(Qt::AccessibleDescriptionRole).toString();
        QVERIFY2(description.contains(marked) && !description.contains(QStringLiteral("<span")), qPrintable(description));

        if (const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT"); !path.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(report.get()));
            const QRect cell = report->itemGrid()->visualItemRect(report->itemGrid()->item(0, 1));
            QToolTip::showText(report->itemGrid()->viewport()->mapToGlobal(cell.center()), tip, report->itemGrid());
            QTRY_VERIFY(QToolTip::isVisible());
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (widget->inherits("QTipLabel"))
                    QVERIFY(QTest::qWaitForWindowExposed(widget));
            }
            QVERIFY(report->screen()->grabWindow(0).save(path));
        }

        emit report->itemGrid()->cellDoubleClicked(0, 0);
        QCOMPARE(info.size(), 1);
        const QString text = info[0].at(2).toString();
        const TextSpans found = info[0].at(3).value<TextSpans>();
        QCOMPARE(found.size(), 1);
        QCOMPARE(text.mid(found.first().start, found.first().length), marked);
    }

    // A click on a column's header sorts the grid by it, Arabic texts in the order a reader
    // expects and card numbers by value; a second click turns the order round; rows loaded
    // after the click take their place in it.
    void sortsByTheClickedColumn()
    {
        const QStringList keywords{QStringLiteral("عقد"), QStringLiteral("أرشيف"), QStringLiteral("بيان"),
                                   QStringLiteral("تقرير"), QStringLiteral("ملف 10"), QStringLiteral("ملف 9")};
        // Cards 2, 9, 10, 11, 100, 101: numbers that sort otherwise as texts.
        const QList<int> cards{2, 9, 10, 11, 100, 101};
        for (int i = 0; i < int(cards.size()); ++i) {
            QVERIFY(addRow(dataDir(), {cards.at(i), 1, 1, QStringLiteral("f%1.pdf").arg(i), QStringLiteral("PDF"),
                                       keywords.at(i), QString(), QString()}));
            QVERIFY(addRow(dataDir(), {cards.at(i), 2, 55, QString(), QString(), keywords.at(i), QString(),
                                       QStringLiteral("نص %1").arg(i)}));
        }
        auto report = makeReport();
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->loader()->setStopAt(9); // the counter row, items and texts of the first four cards
        report->resize(InMainWindow);
        report->show();
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));
        QVERIFY(QTest::qWaitForWindowExposed(report.get()));
        const auto column = [](const CGridCtrl *grid, int c) {
            QStringList texts;
            for (int row = 0; row < grid->rowCount(); ++row)
                texts.append(grid->cellText(row, c));
            return texts;
        };
        const auto clickHeader = [](CGridCtrl *grid, int c) {
            QHeaderView *header = grid->horizontalHeader();
            const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
        };
        QCOMPARE(itemCards(*report), (QList<int>{11, 10, 9, 2})); // as loaded: newest first

        clickHeader(report->itemGrid(), 1);
        QCOMPARE(column(report->itemGrid(), 1), (QStringList{"أرشيف", "بيان", "تقرير", "عقد"}));
        QVERIFY(report->itemGrid()->horizontalHeader()->isSortIndicatorShown());
        QCOMPARE(report->itemGrid()->horizontalHeader()->sortIndicatorSection(), 1);
        clickHeader(report->itemGrid(), 1);
        QCOMPARE(column(report->itemGrid(), 1), (QStringList{"عقد", "تقرير", "بيان", "أرشيف"}));
        clickHeader(report->itemGrid(), CFReport::ItemCardColumn);
        QCOMPARE(itemCards(*report), (QList<int>{2, 9, 10, 11}));
        // The text grid sorts on its own.
        clickHeader(report->textGrid(), 1);
        QCOMPARE(column(report->textGrid(), 1), (QStringList{"أرشيف", "بيان", "تقرير", "عقد"}));
        QCOMPARE(column(report->textGrid(), 3), (QStringList{"9", "10", "11", "2"}));
        // The sort indicator takes no room from the headers' captions.
        const QStringList cut = WidgetFit::cutTexts(report.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));

        // The rest of the rows go to their places.
        report->loader()->setStopAt(-1);
        report->resumeLoading();
        QVERIFY(waitForPass(*report, 2, finished));
        QCOMPARE(itemCards(*report), (QList<int>{2, 9, 10, 11, 100, 101}));
        QCOMPARE(column(report->textGrid(), 1), (QStringList{"أرشيف", "بيان", "تقرير", "عقد", "ملف 9", "ملف 10"}));
        // The rows' other cells moved with them.
        for (int row = 0; row < report->itemGrid()->rowCount(); ++row) {
            const int card = report->itemGrid()->cellText(row, 3).toInt();
            QCOMPARE(report->itemGrid()->cellText(row, 1), keywords.at(cards.indexOf(card)));
            QVERIFY(report->itemGrid()->cellText(row, CFReport::ItemCardColumn).startsWith(QString::number(card)));
        }
    }

    // Where a row shows what the search looked for, the place is highlighted: the phrase of a
    // general search in the keywords, the notes, the text and the card's name, by the rule the
    // search used; the pieces of a keyword search in the keywords only.
    void highlightsWhereTheSearchFoundIt_data()
    {
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<bool>("keywordsOnly");
        QTest::addColumn<bool>("flexible");
        QTest::addColumn<QString>("keywordsMark");
        QTest::addColumn<QString>("notesMark");
        QTest::addColumn<QString>("textMark");
        QTest::addColumn<QString>("cardMark");
        QTest::newRow("general, exact") << QStringList{"صيانة"} << false << false << "صيانة" << "صيانة" << "صيانة"
                                        << "صيانة";
        QTest::newRow("general, exact, other spelling") << QStringList{"صيانه"} << false << false << "" << "" << ""
                                                        << "";
        QTest::newRow("general, flexible") << QStringList{"صيانه"} << false << true << "صيانة" << "صيانة" << "صيانة"
                                           << "صيانة";
        QTest::newRow("general, Latin in any case") << QStringList{"LIFT"} << false << false << "" << "lift" << ""
                                                    << "";
        QTest::newRow("keywords pieces") << QStringList{"صيانة", "عقد"} << true << false << "عقد|صيانة" << "" << ""
                                         << "";
    }

    void highlightsWhereTheSearchFoundIt()
    {
        QFETCH(QStringList, phrases);
        QFETCH(bool, keywordsOnly);
        QFETCH(bool, flexible);
        QFETCH(QString, keywordsMark);
        QFETCH(QString, notesMark);
        QFETCH(QString, textMark);
        QFETCH(QString, cardMark);
        const QString cardName = QStringLiteral("عقود صيانة المبنى");
        QVERIFY(addRow(dataDir(), {4, 1, 1, QStringLiteral("a.pdf"), QStringLiteral("PDF"), QStringLiteral("عقد صيانة"),
                                   QStringLiteral("فاتورة صيانة المصعد lift"), QString()},
                       cardName));
        QVERIFY(addRow(dataDir(), {4, 2, 55, QString(), QString(), QStringLiteral("عقد صيانة"), QString(),
                                   QStringLiteral("نص عن صيانة المصعد")},
                       cardName));
        ReportRequest request = allRows();
        request.markPhrases = phrases;
        request.markKeywordsOnly = keywordsOnly;
        request.markFolded = flexible;
        auto report = shownReport(InMainWindow, request);
        QVERIFY(report);
        const auto marked = [](CGridCtrl *grid, int column) {
            const QString text = grid->cellText(0, column);
            QStringList parts;
            for (const TextSpan &span : grid->item(0, column)->data(ReportCellDelegate::FoundRole).value<TextSpans>())
                parts.append(text.mid(span.start, span.length));
            const bool shown = cellShowsHighlight(grid, 0, column);
            return parts.isEmpty() == !shown ? parts.join(QLatin1Char('|')) : QStringLiteral("drawn otherwise");
        };
        CGridCtrl *items = report->itemGrid();
        CGridCtrl *texts = report->textGrid();
        QCOMPARE(marked(items, 1), keywordsMark);
        QCOMPARE(marked(texts, 1), keywordsMark);
        QCOMPARE(marked(items, 2), notesMark);
        QCOMPARE(marked(texts, 2), textMark);
        QCOMPARE(marked(items, CFReport::ItemCardColumn), cardMark);
        QCOMPARE(marked(texts, CFReport::TextCardColumn), cardMark);
        // A selected row keeps its marks.
        clickCell(items, 0, 2);
        QCOMPARE(marked(items, 2), notesMark);
        if (const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT"); !path.isEmpty())
            QVERIFY(report->grab().save(path));
    }

    // "تصدير كملف CSV" writes the rows shown, in the order shown, as a spreadsheet reads them:
    // UTF-8 after a byte order mark, RFC 4180 quoting (commas, quotes and line ends inside a
    // field), and a field that a spreadsheet would take for a formula kept as text.
    void exportsTheRowsShownAsCsv()
    {
        QVERIFY(addRow(dataDir(), {7, 1, 2, QStringLiteral("scan.png"), QStringLiteral("PNG"), QStringLiteral("=HYPERLINK(\"x\")"),
                                   QStringLiteral("شرح، بفاصلة \"ومقتبس\"\nوسطر ثانٍ"), QString()},
                       QStringLiteral("عقد الإيجار")));
        QVERIFY(addRow(dataDir(), {8, 1, 3, QStringLiteral("folder"), QString(), QStringLiteral("@SUM(1)"), QStringLiteral("-5"),
                                   QString()}));
        QVERIFY(addRow(dataDir(), {8, 2, 55, QString(), QString(), QStringLiteral("+عنوان"), QString(),
                                   QStringLiteral("نص الرسالة")}));
        auto report = shownReport();
        QVERIFY(report);
        const QString server = QDir::toNativeSeparators(root() + QStringLiteral("/server/Ser1/"));
        const QList<QStringList> expected{
            {"النوع", "البطاقة", "اسم البطاقة", "الرقم في البطاقة", "الملف", "كلمات مفتاحية", "شرح", "النص"},
            {"مجلد", "8", "", "1", server + "8&1&folder", "'@SUM(1)", "'-5", ""},
            {"صورة", "7", "عقد الإيجار", "1", server + "7&1&scan.png", "'=HYPERLINK(\"x\")",
             "شرح، بفاصلة \"ومقتبس\"\nوسطر ثانٍ", ""},
            {"نص", "8", "", "2", "", "'+عنوان", "", "نص الرسالة"},
        };

        // Through the button and the file picker, which proposes the report's title.
        const QString path = root() + QStringLiteral("/تقرير العقود.csv");
        QString proposed;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            proposed = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        auto *button = report->findChild<QPushButton *>(QStringLiteral("exportCsv"));
        QVERIFY(button && button->isVisible());
        QCOMPARE(button->text(), QStringLiteral("تصدير كملف CSV"));
        QCOMPARE(button->accessibleName(), button->text());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(proposed, QStringLiteral("كل البطاقات.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\"\r\n\""));
        QCOMPARE(parseCsv(bytes.mid(3)), expected);
        QVERIFY2(report->statusBar()->currentMessage().contains(QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069)),
                 qPrintable(report->statusBar()->currentMessage()));

        // Sorted, the file follows the grid.
        QHeaderView *header = report->itemGrid()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(CFReport::ItemCardColumn) + 10, header->height() / 2));
        const QList<QStringList> rows = report->csvRows();
        QCOMPARE(rows.value(1).value(1), QStringLiteral("7"));
        QCOMPARE(rows.value(2).value(1), QStringLiteral("8"));
        // Both context menus offer it.
        for (QMenu *menu : {report->itemMenu(), report->textMenu()}) {
            auto *action = menu->findChild<QAction *>(QStringLiteral("commandExportCsv"));
            QVERIFY(action && menu->actions().contains(action));
            QCOMPARE(action->text(), QStringLiteral("تصدير كملف CSV"));
        }
        // A folder that is not there: said in Arabic, nothing written.
        const QString missing = root() + QStringLiteral("/missing/r.csv");
        const QString error = report->exportCsvTo(missing);
        QVERIFY2(error.startsWith(QStringLiteral("تعذر حفظ الملف")), qPrintable(error));
        QVERIFY(!QFile::exists(missing));
    }

    // In a main window that is not maximised (1152 × 810, the first start's placement) beside
    // the open workspace bar, the report gets about 760 × 700: the grids go one below the
    // other, and everything shows whole inside the window: the buttons, the count, the
    // thumbnail column, the headers; the page-text mark is an icon beside the keywords, not a
    // thumbnail-sized picture over them.
    void fitsBesideTheWorkspaceBar_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("stacked");
        QTest::newRow("main window 1152x810, bar open") << QSize(760, 700) << true;
        QTest::newRow("maximised 1280x900, bar open") << QSize(890, 760) << false;
    }

    void fitsBesideTheWorkspaceBar()
    {
        QFETCH(QSize, size);
        QFETCH(bool, stacked);
        for (int card = 1; card <= 3; ++card)
            QVERIFY(addPicture(root(), card));
        QVERIFY(addRow(dataDir(), {9, 1, 55, QString(), QString(), QStringLiteral("عقد ايجار المحل التجاري الكبير"),
                                   QString(), QStringLiteral("نص عربي طويل في شبكة النصوص يمتد على اكثر من سطر واحد")},
                       QStringLiteral("عقود المحل")));
        {
            QSqlQuery query(Database::connection(dataDir(), DbFile::Arch));
            QVERIFY(query.exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) "
                                              "SELECT n1, n2, sn, 1, 'كلام السيد المدير' FROM FILESERVER WHERE n1 = 2")));
        }
        ReportRequest request = allRows();
        request.pageTextPhrase = QStringLiteral("المدير");
        auto report = shownReport(size, request);
        QVERIFY(report);
        QCOMPARE(report->size(), size);
        QVERIFY(report->minimumSizeHint().width() <= size.width());

        const QRect window = report->rect();
        for (QWidget *widget : report->findChildren<QWidget *>()) {
            if (!widget->isVisible() || widget->isWindow())
                continue;
            const QRect shown(widget->mapTo(report.get(), QPoint()), widget->size());
            QVERIFY2(window.contains(shown), qPrintable(QStringLiteral("%1 %2 at %3,%4 %5x%6")
                                                            .arg(QString::fromLatin1(widget->metaObject()->className()),
                                                                 widget->objectName())
                                                            .arg(shown.x())
                                                            .arg(shown.y())
                                                            .arg(shown.width())
                                                            .arg(shown.height())));
        }
        const QStringList cut = WidgetFit::cutTexts(report.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        const QPoint items = report->itemGrid()->mapTo(report.get(), QPoint());
        const QPoint texts = report->textGrid()->mapTo(report.get(), QPoint());
        QCOMPARE(texts.y() > items.y(), stacked);
        for (const CGridCtrl *grid : {report->itemGrid(), report->textGrid()}) {
            QVERIFY2(grid->horizontalHeader()->length() <= grid->viewport()->width(),
                     qPrintable(QStringLiteral("%1 needs %2 px, has %3 px")
                                    .arg(grid->objectName())
                                    .arg(grid->horizontalHeader()->length())
                                    .arg(grid->viewport()->width())));
        }
        QCOMPARE(report->itemGrid()->columnWidth(0), 160);
        QVERIFY(report->textGrid()->columnWidth(2) >= 120);

        // The mark of the row found through its page text, and the keywords beside it.
        const int row = rowOfCard(report->itemGrid(), 2);
        QVERIFY(row >= 0);
        QVERIFY(!report->itemGrid()->item(row, 1)->icon().isNull());
        QStyleOptionViewItem option;
        option.initFrom(report->itemGrid());
        option.decorationSize = report->itemGrid()->iconSize();
        option.rect = report->itemGrid()->visualRect(report->itemGrid()->model()->index(row, 1));
        const QSize hint = report->itemGrid()->itemDelegateForIndex(report->itemGrid()->model()->index(row, 1))
                               ->sizeHint(option, report->itemGrid()->model()->index(row, 1));
        const int small = report->style()->pixelMetric(QStyle::PM_SmallIconSize);
        QVERIFY2(hint.height() < 3 * small && hint.width() < report->itemGrid()->columnWidth(1) + small,
                 qPrintable(QStringLiteral("keywords cell wants %1x%2").arg(hint.width()).arg(hint.height())));

        if (const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT"); !path.isEmpty())
            QVERIFY(report->grab().save(path));
    }

    void layoutAndScreenshot()
    {
        for (int card = 1; card <= 3; ++card)
            QVERIFY(addPicture(root(), card));
        QVERIFY(addRow(dataDir(), {9, 1, 55, QString(), QString(), QStringLiteral("عنوان"), QString(),
                                   QStringLiteral("نص عربي طويل في شبكة النصوص")}));
        auto report = makeReport();
        QSignalSpy finished(report->loader(), &ReportLoader::passFinished);
        report->resize(1100, 600);
        report->show();
        report->start();
        QVERIFY(waitForPass(*report, 1, finished));
        QVERIFY(QTest::qWaitForWindowExposed(report.get()));

        QVERIFY(report->isRightToLeft());
        QVERIFY(report->itemGrid()->mapTo(report.get(), QPoint()).x() > report->textGrid()->mapTo(report.get(), QPoint()).x());
        QVERIFY(report->itemGrid()->mapTo(report.get(), QPoint()).y() >= 30);

        // The grey frame of the thumbnail: 150 × 135, with equal margins (±1) on each side.
        const QRect cell = report->itemGrid()->visualItemRect(report->itemGrid()->item(0, 0));
        const QImage shot = report->itemGrid()->viewport()->grab().toImage();
        const QColor grey(192, 192, 192);
        auto greyRun = [&](QPoint from, QPoint step, int length) {
            int first = -1, last = -1;
            for (int i = 0; i < length; ++i) {
                const QPoint p = from + step * i;
                if (QColor(shot.pixel(p)) == grey) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            return std::pair{first, last};
        };
        const auto [left, right] = greyRun({cell.left(), cell.center().y()}, {1, 0}, cell.width());
        QCOMPARE(right - left + 1, 150);
        QVERIFY(qAbs(left - (cell.width() - 1 - right)) <= 1);
        const auto [top, bottom] = greyRun({cell.center().x(), cell.top()}, {0, 1}, cell.height());
        QCOMPARE(bottom - top + 1, 135);
        QVERIFY(qAbs(top - (cell.height() - 1 - bottom)) <= 1);

        if (const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT"); !path.isEmpty())
            QVERIFY(report->grab().save(path));
    }
};

QTEST_MAIN(TestCFReport)
#include "tst_cfreport.moc"
