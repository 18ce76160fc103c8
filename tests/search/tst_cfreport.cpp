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
#include "CardTexts.h"
#include "ReportFiles.h"
#include "ReportFixture.h"
#include "ThumbnailMaker.h"

using namespace ReportFixture;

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
        QVERIFY(report->findChild<QPushButton *>(QStringLiteral("button1036")));
        QVERIFY(report->findChild<QPushButton *>(QStringLiteral("button1035")));
        QCOMPARE(report->itemGrid()->gridId(), 7791);
        QCOMPARE(report->textGrid()->gridId(), 7795);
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
        QCOMPARE(info[0], (QVariantList{stored, QStringLiteral("k4"), QStringLiteral("n4")}));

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
        QCOMPARE(report->itemGrid()->width(), CFReport::ItemGridWidth);
        QVERIFY(report->itemGrid()->x() > report->textGrid()->x());
        QVERIFY(report->itemGrid()->y() >= 30);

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
