#include "BasketAnnotation.h"
#include "../DropFiles.h"
#include "ArchivedSources.h"
#include "BasketFixture.h"
#include "CCardDlg.h"
#include "CFV.h"
#include "CardFilesGrid.h"
#include "CardTextsGrid.h"
#include "Cp1256.h"
#include "Database.h"
#include "CGridCtrl.h"
#include "DamagedPictures.h"
#include "DesktopOpener.h"
#include "InstallLayout.h"
#include "ThumbnailMaker.h"
#include "WidgetFit.h"

#include <QAction>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QTimer>
#include <QApplication>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>

namespace {

// Records what the window asked the desktop to open instead of starting programs.
class RecordingOpener final : public DesktopOpener
{
public:
    // Keeps a borrowed pointer: the window owns the opener, while the list stays with the test
    // that reads it afterwards.
    explicit RecordingOpener(QStringList *opened)
        : m_opened(opened)
    {
    }
    QString open(const QString &path) override
    {
        m_opened->append(path);
        return {};
    }

private:
    QStringList *m_opened;
};

// The basket window with its modal boxes and the transfer dialog captured.
class TestableCFV final : public CFV
{
public:
    using CFV::CFV;
    QStringList messages;
    QStringList questions;
    QList<bool> answers; // for confirm(), in order; Yes when none is left
    QList<QStringList> transfers;
    QList<QStringList> previews;

protected:
    void showMessage(const QString &text) override { messages.append(text); }
    bool confirm(const QString &question) override
    {
        questions.append(question);
        return answers.isEmpty() || answers.takeFirst();
    }
    void runTransfer(const QStringList &files) override { transfers.append(files); }
    void openPrintPreview(const QStringList &files) override { previews.append(files); }
};

// Points the window at the fixture's folder and index. The title matters in
// textsHandedToTheCard(), where it becomes part of each text's title.
CFVDoc basketDoc(const BasketFixture &basket, int kind)
{
    CFVDoc doc;
    doc.m_nBasketKind = kind;
    doc.m_strBasketFolder = basket.folder();
    doc.m_strBasketIndex = BasketFixture::IndexName;
    doc.m_strBasketTitle = QStringLiteral("الماسح الضوئي");
    return doc;
}

// Sequence numbers of the image grid, top row first.
QList<int> shownSequences(const CFV &view)
{
    // toInt() gives 0 for a cell without a number, so a blank sequence cell would appear here as
    // an unexpected 0.
    QList<int> sequences;
    for (int row = 0; row < view.imageGrid()->rowCount(); ++row)
        sequences.append(view.imageGrid()->cellText(row, CFV::SequenceColumn).toInt());
    return sequences;
}

// Both ends are included, and the sign of step sets the direction: range(4, 0, -1) gives 4, 3, 2,
// 1, 0. A step pointing away from the end gives an empty list. The step must not be 0, as the loop
// would then not advance.
QList<int> range(int from, int to, int step = 1)
{
    QList<int> values;
    for (int value = from; step > 0 ? value <= to : value >= to; value += step)
        values.append(value);
    return values;
}

// Says that no thumbnail is outstanding, not that the grid already shows it. Callers deliver the
// posted events afterwards, before they read a cell.
bool thumbnailsDone(const CFV &view)
{
    return view.thumbnailer()->pending() == 0;
}

// Waits until the text reader has answered everything asked of it, and takes the answers.
bool textsRead(const CFV &view)
{
    if (view.textReader()->pending() != 0)
        return false;
    QCoreApplication::sendPostedEvents();
    return true;
}

// One live-update tick, and the texts it asked for read.
void tickAndRead(CFV &view)
{
    view.checkIndex();
    QTRY_VERIFY(textsRead(view));
}

// The colour in the middle of a row's thumbnail.
QColor thumbnailCentre(const CFV &view, int row)
{
    const QImage shown = view.imageGrid()->item(row, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
    return QColor(shown.pixel(shown.width() / 2, shown.height() / 2));
}

// The capture program starts its index anew: records of names, sequence numbers from 0.
void startNewIndex(const BasketFixture &basket, const QStringList &names)
{
    QFile index(basket.indexPath());
    QVERIFY(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (int i = 0; i < names.size(); ++i) {
        BasketIndexRecord record;
        record.sequence = i;
        record.fileName = names.at(i);
        index.write(record.encode());
    }
}

// A database and a card dialog for the archive hand-off.
struct CardFixture
{
    explicit CardFixture(const BasketFixture &basket)
        : dataDir(QDir(basket.root()).filePath(QStringLiteral("DataBase")))
    {
        QDir().mkpath(dataDir);
        QString error;
        created = Database::create(dataDir, &error);
        card = std::make_unique<CCardDlg>(basket.root(), dataDir, basket.root(), user, nullptr);
    }
    // The rows handed to the card, without the new card's empty ones.
    QList<AttachmentRow> files() const
    {
        QList<AttachmentRow> rows = card->filesGrid()->rows();
        rows.removeIf([](const AttachmentRow &row) { return row.name.isEmpty(); });
        return rows;
    }
    QList<TextRow> texts() const
    {
        QList<TextRow> rows = card->textsGrid()->rows();
        rows.removeIf([](const TextRow &row) { return row.text.isEmpty() && row.title.isEmpty(); });
        return rows;
    }

    QString dataDir;
    bool created = false;
    LoginUser user; // the card dialog keeps a reference
    std::unique_ptr<CCardDlg> card;
};

} // namespace

class TestCFV : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    void fiveRecordsNewestOnTop()
    {
        BasketFixture basket;
        for (int i = 0; i < 5; ++i) {
            basket.writePicture(QStringLiteral("scan%1.jpg").arg(i));
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        }
        // The directories and the user stay empty because nothing in this test needs them; the
        // basket is reached through the document alone.
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        QCOMPARE(shownSequences(view), range(4, 0, -1));
        // The text of the thumbnail cell is the full path of the file, while its picture is kept
        // under the decoration role.
        QCOMPARE(view.imageGrid()->cellText(0, CFV::ThumbnailColumn), basket.pathOf(QStringLiteral("scan4.jpg")));
        QCOMPARE(view.imageGrid()->rowHeight(0), CFV::ImageRowHeight);
        QCOMPARE(view.imageGrid()->cellBackground(0, 2), QColor(236, 233, 216));
        // The thumbnails arrive from the background and replace the empty frames.
        QTRY_VERIFY(thumbnailsDone(view));
        // Results reach the window as events for the main thread, so they are delivered here
        // before the pixmap is read.
        QCoreApplication::sendPostedEvents();
        const QImage top = view.imageGrid()->item(0, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
        QCOMPARE(top.size(), ThumbnailMaker::ThumbnailSize);
        QCOMPARE(QColor(top.pixel(75, 67)).green() > 80, true); // the dark green picture, not white
    }

    // The capture program appends the record before it has written the picture: the row shows
    // the empty frame at first and the picture at a later tick.
    void pictureWrittenAfterItsRecord()
    {
        BasketFixture basket;
        // The file exists but is empty, so it cannot be decoded as a picture and the first attempt
        // ends in the empty frame.
        basket.writeFile(QStringLiteral("scan0.jpg"), QByteArray());
        basket.appendRecord(QStringLiteral("scan0.jpg"));
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        // Fetches the item and its pixmap afresh on each call, because the pixmap in the cell is
        // replaced between the two checks.
        const auto centre = [&view] {
            const QImage shown = view.imageGrid()->item(0, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
            return QColor(shown.pixel(75, 67));
        };
        QCOMPARE(centre(), QColor(Qt::white));
        basket.writePicture(QStringLiteral("scan0.jpg"));
        // No record has been added since start(), so this tick has only the unfinished picture to
        // deal with. It must try that again even though the index is unchanged.
        view.checkIndex();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        QVERIFY2(centre() != QColor(Qt::white), "the picture replaced the empty frame");
    }

    // A fax picture whose JBIG header asks for 137 GB (the JBIG library aborts on it): the
    // basket shows its row with the empty frame beside the other pictures, and goes on.
    void damagedJbigShowsTheEmptyFrame()
    {
        BasketFixture basket;
        basket.writePicture(QStringLiteral("scan0.jpg"));
        basket.appendRecord(QStringLiteral("scan0.jpg"));
        basket.writeFile(QStringLiteral("fax1.jbg"), DamagedPictures::hugeJbig());
        basket.appendRecord(QStringLiteral("fax1.jbg"));
        basket.writeFile(QStringLiteral("fax2.tif"), DamagedPictures::jbigTiff(DamagedPictures::hugeJbig()));
        basket.appendRecord(QStringLiteral("fax2.tif"));
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(shownSequences(view), range(2, 0, -1));
        const auto centre = [&view](int row) {
            const QImage shown = view.imageGrid()->item(row, 0)->data(Qt::DecorationRole).value<QPixmap>().toImage();
            return QColor(shown.pixel(75, 67));
        };
        QCOMPARE(centre(0), QColor(Qt::white));
        QCOMPARE(centre(1), QColor(Qt::white));
        QVERIFY(centre(2) != QColor(Qt::white));
    }

    void pagingButtons()
    {
        BasketFixture basket;
        for (int i = 0; i < 30; ++i)
            basket.appendRecord(QStringLiteral("scan%1.pdf").arg(i));
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        auto *older = view.findChild<QPushButton *>(QStringLiteral("button1033"));
        auto *newer = view.findChild<QPushButton *>(QStringLiteral("button1034"));
        QCOMPARE(shownSequences(view), range(29, 18, -1));
        QVERIFY(older->isEnabled());
        older->click();
        QCOMPARE(shownSequences(view), range(17, 6, -1));
        QVERIFY(!view.liveUpdateTimer()->isActive() || !view.pager().isFollowing());
        view.findChild<QPushButton *>(QStringLiteral("button1035"))->click();
        QCOMPARE(shownSequences(view), range(11, 0, -1));
        QVERIFY(!older->isEnabled());
        QVERIFY(newer->isEnabled());
        // The page buttons read Arabic, their arrows kept left to right.
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("button1036"))->text(),
                 QChar(0x2066) + QStringLiteral("<< الأحدث") + QChar(0x2069));
        QCOMPARE(view.findChild<QPushButton *>(QStringLiteral("button1035"))->text(),
                 QChar(0x2066) + QStringLiteral("الأقدم >>") + QChar(0x2069));
        // Records arriving meanwhile wait until the newest page is asked for.
        basket.appendRecord(QStringLiteral("scan30.pdf"));
        view.checkIndex();
        QCOMPARE(shownSequences(view), range(11, 0, -1));
        QVERIFY(view.statusText().contains(QStringLiteral("وصلت ملفات جديدة")));
        view.findChild<QPushButton *>(QStringLiteral("button1036"))->click();
        QCOMPARE(shownSequences(view), range(30, 19, -1));
    }

    void annotationOnlyForJpg()
    {
        BasketFixture basket;
        const QString text = QStringLiteral("FAX FROM THE MINISTRY OF FINANCE 0123");
        basket.writePicture(QStringLiteral("fax.jpg"), text);
        basket.writePicture(QStringLiteral("fax.png"), {}, Qt::darkGreen, "PNG");
        // The same marker in a png file is not read.
        {
            // The braces close the file, and so write its buffered bytes, before the window reads
            // it.
            QFile png(basket.pathOf(QStringLiteral("fax.png")));
            QVERIFY(png.open(QIODevice::Append));
            // The bytes go after the end of the picture, which stays readable. The same text is
            // present in both files, so a difference in the annotation column comes from the file
            // type.
            png.write(QByteArray(300, ' ') + "@AFPs@" + text.toLatin1() + QByteArray(10, '\0'));
        }
        basket.writePicture(QStringLiteral("plain.jpg"));
        basket.appendRecord(QStringLiteral("fax.jpg"));
        basket.appendRecord(QStringLiteral("fax.png"));
        basket.appendRecord(QStringLiteral("plain.jpg"));
        // Read through the same code the window is expected to use. The prefix check makes sure
        // the text was really found, since two empty strings would otherwise agree below.
        const QString expected = BasketAnnotation::read(basket.pathOf(QStringLiteral("fax.jpg")));
        QVERIFY2(expected.startsWith(text), qPrintable(expected));

        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        QCOMPARE(view.imageGrid()->cellText(2, CFV::AnnotationColumn), expected); // fax.jpg at the bottom
        QCOMPARE(view.imageGrid()->cellText(1, CFV::AnnotationColumn), QString());
        // Rows run from newest to oldest: plain.jpg was appended last and is row 0, fax.png is row
        // 1 and fax.jpg is row 2.
        QCOMPARE(view.imageGrid()->cellText(0, CFV::AnnotationColumn), QString());
    }

    void doubleClickRules_data()
    {
        // Here only the lower-case jpg ending asks for the file information; PAGE.JPG is opened by
        // the desktop like a pdf. The folder sheet treats the upper-case ending differently.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fileInfo");
        QTest::newRow("pdf") << QStringLiteral("letter.pdf") << false;
        QTest::newRow("jpg") << QStringLiteral("page.jpg") << true;
        QTest::newRow("JPG") << QStringLiteral("PAGE.JPG") << false;
    }

    void doubleClickRules()
    {
        QFETCH(QString, name);
        QFETCH(bool, fileInfo);
        BasketFixture basket;
        // The contents are no real picture or pdf, so the choice between the two ways of opening
        // rests on the name.
        basket.writeFile(name, "bytes");
        basket.appendRecord(name);
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::ImageBasket));
        QStringList opened;
        view.setDesktopOpener(std::make_unique<RecordingOpener>(&opened));
        QSignalSpy shown(&view, &CFV::fileInfoRequested);
        view.resize(800, 600);
        view.show();
        // Mouse events are aimed at a position in the viewport, so the window must be on screen
        // before that position is worked out.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.start();
        CGridCtrl *grid = view.imageGrid();
        const QPoint centre = grid->visualItemRect(grid->item(0, 1)).center();
        // A single click comes first. The exact counts of one below therefore also show that a
        // single click opens nothing.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
        if (fileInfo) {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.at(0).at(0).toString(), basket.pathOf(name));
            QVERIFY(opened.isEmpty());
        } else {
            QCOMPARE(shown.size(), 0);
            QCOMPARE(opened, QStringList{basket.pathOf(name)});
        }
    }

    void textBasketOrder()
    {
        BasketFixture basket;
        for (int i = 0; i < 3; ++i) {
            basket.writeFile(QStringLiteral("t%1.txt").arg(i), QStringLiteral("نص %1").arg(i).toUtf8());
            basket.appendRecord(QStringLiteral("t%1.txt").arg(i));
        }
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::TextBasket));
        view.resize(1000, 600);
        view.show();
        view.start();
        QVERIFY(!view.imageGrid()->isVisible());
        QVERIFY(!view.findChild<QPushButton *>(QStringLiteral("button1036"))->isVisible());
        // Three records appended within one second: all at the bottom, in file order.
        for (int i = 3; i < 6; ++i) {
            basket.writeFile(QStringLiteral("t%1.txt").arg(i), QStringLiteral("نص %1").arg(i).toUtf8());
            basket.appendRecord(QStringLiteral("t%1.txt").arg(i));
        }
        view.checkIndex();
        CGridCtrl *grid = view.textGrid();
        // The file names read left to right, the texts right to left.
        QVERIFY(grid->isColumnLeftToRight(CFV::TextNameColumn));
        QVERIFY(!grid->isColumnLeftToRight(CFV::TextContentsColumn));
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names.append(grid->cellText(row, CFV::TextNameColumn));
        QCOMPARE(names, (QStringList{"t2.txt", "t1.txt", "t0.txt", "t3.txt", "t4.txt", "t5.txt"}));
        // Read on the text reader's thread.
        QTRY_COMPARE(grid->cellText(4, CFV::TextContentsColumn), QStringLiteral("نص 4"));
        QCOMPARE(grid->rowHeight(0), CFV::TextRowHeight);
        // Column widths follow the grid's width in twenty-fifths.
        const int w = grid->viewport()->width() / 25;
        QCOMPARE(grid->columnWidth(1), 4 * w);
        QCOMPARE(grid->columnWidth(3), 20 * w - 5);
    }

    void textEditWritesHandoff()
    {
        BasketFixture basket;
        basket.writeFile(QStringLiteral("t0.txt"), "first text");
        basket.appendRecord(QStringLiteral("t0.txt"));
        // The text is handed over as a file in COM, so that folder has to exist before editText()
        // runs.
        QDir(basket.root()).mkpath(QStringLiteral("COM"));
        TestableCFV view(basket.root(), {}, {}, basketDoc(basket, CFVDoc::TextBasket));
        view.start();
        // The edit and transfer commands work on the current row, which is set here without a
        // mouse.
        view.textGrid()->setCurrentCell(0, CFV::TextContentsColumn);
        view.editText();
        QFile handoff(InstallLayout::comDir(basket.root()) + QStringLiteral("/Text.txt"));
        QVERIFY(handoff.open(QIODevice::ReadOnly));
        QCOMPARE(handoff.readAll(), QByteArray("first text"));
        view.transferText();
        // The transfer names the file in the basket, not the Text.txt copy written for editing.
        QCOMPARE(view.transfers, (QList<QStringList>{{basket.pathOf(QStringLiteral("t0.txt"))}}));
    }

    // Archive in the text basket: the chosen texts go to the card's texts grid, titled with
    // their file name and the basket's title; a refused record is not handed over.
    void textsHandedToTheCard()
    {
        BasketFixture basket;
        basket.writeFile(QStringLiteral("fax0.txt"), QStringLiteral("نص الفاكس الأول").toUtf8());
        basket.writeFile(QStringLiteral("fax1.txt"), QStringLiteral("نص الفاكس الثاني").toUtf8());
        basket.appendRecord(QStringLiteral("fax0.txt"));
        basket.appendRecord(QStringLiteral("/etc/passwd"));
        basket.appendRecord(QStringLiteral("fax1.txt"));
        const QString dataDir = QDir(basket.root()).filePath(QStringLiteral("DataBase"));
        QVERIFY(QDir().mkpath(dataDir));
        QString error;
        QVERIFY2(Database::create(dataDir, &error), qPrintable(error));
        LoginUser user;
        CCardDlg card(basket.root(), dataDir, basket.root(), user, nullptr);
        TestableCFV view(basket.root(), dataDir, user, basketDoc(basket, CFVDoc::TextBasket));
        view.setCardDialog(&card);
        view.start();
        view.textGrid()->selectAll();
        view.archiveTexts();
        QCOMPARE(view.messages.size(), 1); // the refused record
        QVERIFY(view.messages.constFirst().contains(QStringLiteral("passwd")));
        QVERIFY(card.isVisible());
        QList<TextRow> texts = card.textsGrid()->rows();
        texts.removeIf([](const TextRow &row) { return row.text.isEmpty(); }); // the new card's empty row
        const QString spaces(12, QLatin1Char(' '));
        // In the order of their records, though the grid lists the newest first.
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0).title, QStringLiteral("fax0.txt") + spaces + QStringLiteral("الماسح الضوئي"));
        QCOMPARE(texts.at(0).text, QStringLiteral("نص الفاكس الأول"));
        QCOMPARE(texts.at(1).title, QStringLiteral("fax1.txt") + spaces + QStringLiteral("الماسح الضوئي"));
    }

    // The pages of one document reach the card in the order the capture program wrote them
    // (oldest first), though the grid shows the newest at the top and the clerk selected them
    // from the bottom up, one by one.
    void pagesReachTheCardInRecordOrder()
    {
        BasketFixture basket;
        for (int i = 0; i < 5; ++i) {
            basket.writePicture(QStringLiteral("page%1.jpg").arg(i));
            basket.appendRecord(QStringLiteral("page%1.jpg").arg(i));
        }
        CardFixture card(basket);
        QVERIFY(card.created);
        TestableCFV view(basket.root(), card.dataDir, card.user, basketDoc(basket, CFVDoc::ImageBasket));
        view.setCardDialog(card.card.get());
        view.start();
        CGridCtrl *grid = view.imageGrid();
        QCOMPARE(shownSequences(view), range(4, 0, -1));
        for (const int row : {3, 1, 2}) // pages 1, 3 and 2
            grid->setRangeSelected(QTableWidgetSelectionRange(row, 0, row, 2), true);
        view.archiveImages();
        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'\n')));
        QStringList names;
        for (const AttachmentRow &row : card.files())
            names.append(row.name);
        QCOMPARE(names, (QStringList{QStringLiteral("page1.jpg"), QStringLiteral("page2.jpg"),
                                     QStringLiteral("page3.jpg")}));
    }

    // A page whose file is archived already (the same path, size and time as the file of a
    // stored item) shows the card that holds it; archive asks before handing it over again
    // (No hands over the others only, Yes all of them). A file rewritten since is a new page.
    void archivedPagesAreMarkedAndAskedAbout()
    {
        BasketFixture basket;
        for (int i = 0; i < 3; ++i) {
            basket.writePicture(QStringLiteral("page%1.jpg").arg(i));
            basket.appendRecord(QStringLiteral("page%1.jpg").arg(i));
        }
        CardFixture card(basket);
        QVERIFY(card.created);
        const ArchivedSources::Version archived = ArchivedSources::versionOf(basket.pathOf(QStringLiteral("page1.jpg")));
        {
            QSqlQuery insert(Database::connection(card.dataDir, DbFile::Arch));
            insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s5, s9, s12) "
                                          "VALUES (7, 1, 2, '@7@', 'page1.jpg', ?, ?)"));
            insert.addBindValue(archived.path);
            insert.addBindValue(ArchivedSources::versionText(archived));
            QVERIFY(insert.exec());
        }
        TestableCFV view(basket.root(), card.dataDir, card.user, basketDoc(basket, CFVDoc::ImageBasket));
        view.setCardDialog(card.card.get());
        view.start();
        CGridCtrl *grid = view.imageGrid();
        QCOMPARE(shownSequences(view), range(2, 0, -1));
        QVERIFY(!grid->isColumnHidden(BasketGrids::ArchivedColumn));
        QTRY_COMPARE(grid->cellText(1, BasketGrids::ArchivedColumn), QStringLiteral("البطاقة 7"));
        QCOMPARE(grid->cellText(0, BasketGrids::ArchivedColumn), QString());
        QCOMPARE(grid->cellText(2, BasketGrids::ArchivedColumn), QString());

        grid->selectAll();
        view.answers = {false};
        view.archiveImages();
        QCOMPARE(view.questions.size(), 1);
        QVERIFY2(view.questions.constFirst().contains(QStringLiteral("page1.jpg")), qPrintable(view.questions.constFirst()));
        QVERIFY(view.questions.constFirst().contains(QStringLiteral("البطاقة 7")));
        QVERIFY(!view.questions.constFirst().contains(QStringLiteral("page0.jpg")));
        const auto names = [&card] {
            QStringList list;
            for (const AttachmentRow &row : card.files())
                list.append(row.name);
            return list;
        };
        QCOMPARE(names(), (QStringList{QStringLiteral("page0.jpg"), QStringLiteral("page2.jpg")}));

        card.card->newCard();
        grid->selectAll();
        view.archiveImages();
        QCOMPARE(view.questions.size(), 2);
        QCOMPARE(names(), (QStringList{QStringLiteral("page0.jpg"), QStringLiteral("page1.jpg"), QStringLiteral("page2.jpg")}));

        // The capture program writes page1 again: another file, no longer marked.
        basket.writePicture(QStringLiteral("page1.jpg"), {}, Qt::red);
        view.checkIndex();
        QTRY_COMPARE(grid->cellText(1, BasketGrids::ArchivedColumn), QString());
        card.card->newCard();
        grid->selectAll();
        view.archiveImages();
        QCOMPARE(view.questions.size(), 2);
    }

    // Archive while the card dialog only shows a stored card: the card takes nothing, the
    // basket says what to press there and brings the card up; the files stay in the basket.
    void archiveToACardOnShowSaysWhatToPress()
    {
        BasketFixture basket;
        basket.writePicture(QStringLiteral("page0.jpg"));
        basket.appendRecord(QStringLiteral("page0.jpg"));
        CardFixture card(basket);
        QVERIFY(card.created);
        card.user.classList = QStringLiteral("@7@");
        {
            QSqlQuery insert(Database::connection(card.dataDir, DbFile::Arch));
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s2, s5) "
                                               "VALUES (4, 1, 1, '@7@', 'عقد', 'old.txt')")));
        }
        card.card->ShowCard(4);
        QCOMPARE(card.card->state(), CCardDlg::State::Viewing);
        TestableCFV view(basket.root(), card.dataDir, card.user, basketDoc(basket, CFVDoc::ImageBasket));
        view.setCardDialog(card.card.get());
        view.start();
        view.imageGrid()->selectAll();
        view.archiveImages();
        QCOMPARE(view.messages, QStringList{card.card->handOverRefusal()});
        QVERIFY(view.messages.constFirst().contains(QStringLiteral("البطاقة رقم 4 معروضة فقط")));
        QVERIFY(view.messages.constFirst().contains(QStringLiteral("«جديد»")));
        QVERIFY(card.card->isVisible());
        const QList<AttachmentRow> rows = card.card->filesGrid()->rows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.constFirst().name, QStringLiteral("old.txt"));
    }

    // Files dragged from the file manager onto a basket come in as a capture program's files:
    // copied into the basket folder (a taken name gets a free one, nothing is replaced), each
    // with a record appended to the index, and shown as the newest rows. A folder is refused
    // with a message; the file manager keeps its files.
    void filesDroppedFromTheFileManagerComeIn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(CFVDoc::ImageBasket);
        QTest::newRow("text basket") << int(CFVDoc::TextBasket);
    }
    void filesDroppedFromTheFileManagerComeIn()
    {
        QFETCH(int, kind);
        BasketFixture basket;
        basket.writeFile(QStringLiteral("page0.txt"), "first");
        basket.appendRecord(QStringLiteral("page0.txt"));
        QTemporaryDir desk;
        const QString fax = desk.filePath(QStringLiteral("fax.txt"));
        const QString same = desk.filePath(QStringLiteral("page0.txt"));
        for (const auto &[path, text] : {std::pair{fax, QByteArray("fax text")}, std::pair{same, QByteArray("second")}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        }
        QVERIFY(QDir().mkpath(desk.filePath(QStringLiteral("Letters"))));
        // A name the index would read as a folder and a file ("\" separates there).
        const QString slashed = desk.filePath(QStringLiteral("a\\b.txt"));
        {
            QFile file(slashed);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        }
        TestableCFV view(basket.root(), {}, {}, basketDoc(basket, kind));
        view.start();
        CGridCtrl *grid = kind == CFVDoc::ImageBasket ? view.imageGrid() : view.textGrid();
        QCOMPARE(grid->rowCount(), 1);

        const DropFiles::Taken taken =
            DropFiles::drop(grid->viewport(), {fax, desk.filePath(QStringLiteral("Letters")), slashed, same});
        QVERIFY(taken.entered && taken.dropped);
        QTRY_COMPARE(grid->rowCount(), 3);
        QCOMPARE(view.messages.size(), 1);
        QVERIFY2(view.messages.constFirst().contains(QStringLiteral("Letters")), qPrintable(view.messages.constFirst()));
        QVERIFY2(view.messages.constFirst().contains(QStringLiteral("a\\b.txt")), qPrintable(view.messages.constFirst()));

        const QList<BasketIndexRecord> records = BasketIndexRecord::readFrom(basket.indexPath(), 0);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(1), (BasketIndexRecord{1, QStringLiteral("fax.txt")}));
        QCOMPARE(records.at(2), (BasketIndexRecord{2, QStringLiteral("page0 (2).txt")}));
        const auto contents = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
        };
        QCOMPARE(contents(basket.pathOf(QStringLiteral("page0.txt"))), QByteArray("first"));
        QCOMPARE(contents(basket.pathOf(QStringLiteral("page0 (2).txt"))), QByteArray("second"));
        QCOMPARE(contents(basket.pathOf(QStringLiteral("fax.txt"))), QByteArray("fax text"));
        QVERIFY(QFile::exists(fax) && QFile::exists(same));
        QCOMPARE(QDir(basket.folder()).entryList(QDir::Files | QDir::Hidden).size(), 4); // no copy left over
        if (kind == CFVDoc::ImageBasket) {
            QCOMPARE(shownSequences(view), (QList<int>{2, 1, 0}));
        } else {
            QTRY_VERIFY(textsRead(view));
            QCOMPARE(grid->cellText(1, CFV::TextNameColumn), QStringLiteral("fax.txt"));
            QTRY_COMPARE(grid->cellText(2, CFV::TextContentsColumn), QStringLiteral("second"));
        }
    }

    // Records whose names lead out of the basket are listed as refused and never read.
    void refusedRecordsAreNeverOpened_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(CFVDoc::ImageBasket);
        QTest::newRow("text basket") << int(CFVDoc::TextBasket);
    }

    void refusedRecordsAreNeverOpened()
    {
        QFETCH(int, kind);
        BasketFixture basket;
        const QString secret = QStringLiteral("FAX FROM OUTSIDE THE BASKET 0123456789");
        const QString outside = QDir(basket.root()).filePath(QStringLiteral("secret.jpg"));
        {
            QImage picture(40, 30, QImage::Format_RGB32);
            picture.fill(Qt::red);
            QVERIFY(picture.save(outside, "JPG"));
            QFile file(outside);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = BasketFixture::withAnnotation(file.readAll(), secret);
            file.close();
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        const QStringList names{QStringLiteral("../secret.jpg"), QStringLiteral("..\\secret.jpg"), outside,
                                QStringLiteral("\\\\server\\secret.jpg"), QStringLiteral("C:\\secret.jpg")};
        for (const QString &name : names)
            basket.appendRecord(name);
        QByteArray cut(BasketIndexRecord::Size, '\0');
        cut.replace(8, 20, QByteArray("../secret.jpg\0ok.jpg", 20));
        basket.appendBytes(cut);
        basket.countRawRecord();
        // What the capture program's side of the share can put there besides: a link out, a
        // path through a link to the folder above, and a named pipe (which held the window).
        QVERIFY(QFile::link(outside, basket.pathOf(QStringLiteral("link.jpg"))));
        QVERIFY(QFile::link(basket.root(), basket.pathOf(QStringLiteral("up"))));
        QCOMPARE(::mkfifo(QFile::encodeName(basket.pathOf(QStringLiteral("pipe.jpg"))).constData(), 0600), 0);
        for (const QString &name : {QStringLiteral("link.jpg"), QStringLiteral("up\\secret.jpg"), QStringLiteral("pipe.jpg")})
            basket.appendRecord(name);

        TestableCFV view({}, {}, {}, basketDoc(basket, kind));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        CGridCtrl *grid = kind == CFVDoc::ImageBasket ? view.imageGrid() : view.textGrid();
        QCOMPARE(grid->rowCount(), int(basket.count()));
        for (int row = 0; row < grid->rowCount(); ++row) {
            for (int column = 0; column < grid->columnCount(); ++column)
                QVERIFY2(!grid->cellText(row, column).contains(QStringLiteral("FAX FROM OUTSIDE")),
                         "a refused file was read");
            const int textColumn = kind == CFVDoc::ImageBasket ? int(CFV::AnnotationColumn) : int(CFV::TextContentsColumn);
            QVERIFY2(grid->cellText(row, textColumn).startsWith(QStringLiteral("سجل مرفوض")),
                     qPrintable(grid->cellText(row, textColumn)));
        }
        // Commands on a refused row say so and open nothing.
        QStringList opened;
        view.setDesktopOpener(std::make_unique<RecordingOpener>(&opened));
        grid->setCurrentCell(0, 1);
        if (kind == CFVDoc::ImageBasket) {
            view.viewImage();
            view.transferImage();
        } else {
            view.transferText();
        }
        QVERIFY(opened.isEmpty());
        QVERIFY(view.transfers.isEmpty());
        QVERIFY(!view.messages.isEmpty());
    }

    // A file that was an ordinary picture when its record was read and has since been
    // exchanged for a link out of the basket is handed to nothing: not to the card, not to a
    // colleague, not to the viewer, the desktop or the printer.
    void fileExchangedAfterListingIsNotHandedOn()
    {
        BasketFixture basket;
        const QString outside = QDir(basket.root()).filePath(QStringLiteral("secret.pdf"));
        {
            QFile file(outside);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4 outside the basket");
        }
        basket.writePicture(QStringLiteral("page.jpg"));
        basket.appendRecord(QStringLiteral("page.jpg"));
        LoginUser printer;
        printer.print = PermissionGranted;
        TestableCFV view({}, {}, printer, basketDoc(basket, CFVDoc::ImageBasket));
        QStringList opened;
        view.setDesktopOpener(std::make_unique<RecordingOpener>(&opened));
        QSignalSpy viewed(&view, &CFV::imageViewRequested);
        QSignalSpy shown(&view, &CFV::fileInfoRequested);
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCOMPARE(view.imageGrid()->rowCount(), 1);
        QVERIFY(QFile::remove(basket.pathOf(QStringLiteral("page.jpg"))));
        QVERIFY(QFile::link(outside, basket.pathOf(QStringLiteral("page.jpg"))));

        CGridCtrl *grid = view.imageGrid();
        grid->setCurrentCell(0, CFV::SequenceColumn);
        grid->selectRange(0, 0, 0, CFV::AnnotationColumn);
        QCOMPARE(grid->selectedRows(), QList<int>{0});
        view.archiveImages();
        view.transferImage();
        view.viewImage();
        QCOMPARE(view.printPaths(), QStringList());
        const QPoint centre = grid->visualItemRect(grid->item(0, CFV::SequenceColumn)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);

        QVERIFY(view.transfers.isEmpty());
        QVERIFY(opened.isEmpty());
        QCOMPARE(viewed.size(), 0);
        QCOMPARE(shown.size(), 0);
        QCOMPARE(view.messages.size(), 4); // archive, transfer, view, double-click
        for (const QString &message : std::as_const(view.messages))
            QVERIFY2(message.contains(QStringLiteral("تغير بعد عرضه")), qPrintable(message));
    }

    void unavailableIndexIsShownAndRetried_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(CFVDoc::ImageBasket);
        QTest::newRow("text basket") << int(CFVDoc::TextBasket);
    }

    void unavailableIndexIsShownAndRetried()
    {
        QFETCH(int, kind);
        BasketFixture basket;
        // A directory at the index path cannot be opened as a file, which imitates an index that
        // is unavailable for the moment.
        QVERIFY(QDir().mkpath(basket.indexPath())); // held: not a file the window can read
        TestableCFV view({}, {}, {}, basketDoc(basket, kind));
        view.start();
        QVERIFY2(view.statusText().contains(QStringLiteral("ستعاد المحاولة")), qPrintable(view.statusText()));
        view.checkIndex();
        // The failure is told in the status text alone; a message box here would come back with
        // each tick until the index is free.
        QVERIFY(view.messages.isEmpty());
        // Succeeds because the directory is still empty, and frees the path for the index file
        // that appendRecord() writes next.
        QVERIFY(QDir().rmdir(basket.indexPath()));
        basket.writeFile(QStringLiteral("a.txt"), "a");
        basket.appendRecord(QStringLiteral("a.txt"));
        view.checkIndex();
        QVERIFY2(view.statusText().contains(QStringLiteral("1")), qPrintable(view.statusText()));
        QCOMPARE((kind == CFVDoc::ImageBasket ? view.imageGrid() : view.textGrid())->rowCount(), 1);
    }

    // A capture program appends records and files while the window is open, some records
    // and pictures in two writes: every record shows once, in order, and the window ends on
    // the newest page.
    void captureProgramWhileOpen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(CFVDoc::ImageBasket);
        QTest::newRow("text basket") << int(CFVDoc::TextBasket);
    }

    void captureProgramWhileOpen()
    {
        QFETCH(int, kind);
        constexpr int Records = 60;
        BasketFixture basket;
        const bool image = kind == CFVDoc::ImageBasket;
        TestableCFV view({}, {}, {}, basketDoc(basket, kind));
        view.start();
        std::atomic_bool done{false};
        QByteArray jpeg;
        {
            QImage picture(200, 150, QImage::Format_RGB32);
            picture.fill(Qt::darkBlue);
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "JPG");
        }
        std::unique_ptr<QThread> capture(QThread::create([&] {
            for (int i = 0; i < Records; ++i) {
                const QString name = image ? QStringLiteral("scan%1.jpg").arg(i) : QStringLiteral("t%1.txt").arg(i);
                const QByteArray contents = image ? jpeg : QStringLiteral("text %1").arg(i).toUtf8();
                QFile file(basket.pathOf(name));
                file.open(QIODevice::WriteOnly);
                if (i % 3 == 0 && image)
                    file.write(contents.left(contents.size() / 2)); // the rest comes after the record
                else
                    file.write(contents);
                file.flush();
                BasketIndexRecord record;
                record.sequence = i;
                record.fileName = name;
                const QByteArray bytes = record.encode();
                QFile index(basket.indexPath());
                index.open(QIODevice::Append);
                if (i % 4 == 0) {
                    index.write(bytes.left(123)); // half a record, then the rest
                    index.flush();
                    QThread::msleep(3);
                    index.write(bytes.mid(123));
                } else {
                    index.write(bytes);
                }
                index.close();
                if (i % 3 == 0 && image) {
                    QThread::msleep(2);
                    file.write(contents.mid(contents.size() / 2));
                }
                file.close();
                QThread::msleep(5);
            }
            done = true;
        }));
        QSet<QString> everShown;
        QStringList duplicates;
        capture->start();
        while (!done) {
            view.checkIndex();
            QTest::qWait(7);
            // No record is ever on show twice.
            QSet<QString> onShow;
            CGridCtrl *grid = image ? view.imageGrid() : view.textGrid();
            for (int row = 0; row < grid->rowCount(); ++row) {
                const QString key = grid->item(row, 1)->data(CFV::PositionRole).toString();
                if (onShow.contains(key))
                    duplicates.append(key);
                onShow.insert(key);
            }
        }
        capture->wait();
        view.checkIndex();
        QVERIFY2(duplicates.isEmpty(), qPrintable(duplicates.join(u',')));
        if (image) {
            QCOMPARE(shownSequences(view), range(Records - 1, Records - 12, -1));
            // Pictures caught half-written get their thumbnail at a later tick.
            for (int tick = 0; tick < CFV::ThumbnailAttempts && !thumbnailsDone(view); ++tick) {
                QTRY_VERIFY(thumbnailsDone(view));
                view.checkIndex();
            }
            QTRY_VERIFY(thumbnailsDone(view));
        } else {
            CGridCtrl *grid = view.textGrid();
            QCOMPARE(grid->rowCount(), Records);
            for (int row = 0; row < Records; ++row) {
                QCOMPARE(grid->cellText(row, CFV::TextNameColumn), QStringLiteral("t%1.txt").arg(row));
                QTRY_COMPARE(grid->cellText(row, CFV::TextContentsColumn), QStringLiteral("text %1").arg(row));
            }
        }
    }

    // Print: the selected pictures become one page each, other files go to the spooler, and
    // a refused row prints nothing; only a user with the print permission gets the command.
    void printSelectedRows()
    {
        BasketFixture basket;
        basket.writePicture(QStringLiteral("a.jpg"));
        basket.writePicture(QStringLiteral("b.jpg"));
        basket.writeFile(QStringLiteral("c.pdf"), "%PDF-1.4");
        for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.pdf"),
                                    QStringLiteral("../a.jpg")})
            basket.appendRecord(name);
        LoginUser printer;
        // Nothing but the print permission is set; the window at the end of the test uses a
        // default user to show the entry disabled.
        printer.print = PermissionGranted;
        TestableCFV view({}, {}, printer, basketDoc(basket, CFVDoc::ImageBasket));
        view.start();
        QVERIFY(view.imageMenu()->findChild<QAction *>(QStringLiteral("command32931"))->isEnabled());
        view.imageGrid()->selectAll();
        // The order is that of the grid, newest first: c, b, a. The refused record is the top row
        // and is selected too, but gives no path.
        QCOMPARE(view.printPaths(), (QStringList{basket.pathOf(QStringLiteral("c.pdf")), basket.pathOf(QStringLiteral("b.jpg")),
                                                 basket.pathOf(QStringLiteral("a.jpg"))}));
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        const QString output = QDir(basket.root()).filePath(QStringLiteral("out.pdf"));
        pdf.setOutputFileName(output);
        // The standard command "true" ends successfully, so the pdf's hand-off counts as done and
        // printTo() has no problem to report.
        view.setSpoolerProgram(QStringLiteral("true"));
        QCOMPARE(view.printTo(&pdf), QString());
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Each pattern requires white space after "/Page", so the "/Type /Pages" node is not
        // counted. Two pictures give two pages.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 2);

        TestableCFV plain({}, {}, LoginUser{}, basketDoc(basket, CFVDoc::ImageBasket));
        QVERIFY(!plain.imageMenu()->findChild<QAction *>(QStringLiteral("command32931"))->isEnabled());
    }

    // A right-click on the bottom row opens menu 183; while it is open a new record arrives
    // and the live update pushes that row out of the page. The command chosen afterwards acts
    // on the file that was right-clicked, not on the row that took its place.
    void menuCommandActsOnTheRowChosenWhenItOpened_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("archive") << QStringLiteral("command32930");
        QTest::newRow("view") << QStringLiteral("command32932");
        QTest::newRow("transfer") << QStringLiteral("command32959");
        QTest::newRow("print") << QStringLiteral("command32931");
    }

    void menuCommandActsOnTheRowChosenWhenItOpened()
    {
        QFETCH(QString, command);
        BasketFixture basket;
        const auto annotation = [](int i) { return QStringLiteral("FAX NUMBER %1 FROM THE MINISTRY").arg(i); };
        for (int i = 0; i < 13; ++i) {
            basket.writePicture(QStringLiteral("scan%1.jpg").arg(i), annotation(i));
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        }
        CardFixture card(basket);
        QVERIFY(card.created);
        LoginUser user;
        user.print = PermissionGranted;
        TestableCFV view(basket.root(), card.dataDir, user, basketDoc(basket, CFVDoc::ImageBasket));
        view.setCardDialog(card.card.get());
        QStringList viewed;
        connect(&view, &CFV::imageViewRequested, this, [&viewed](const QString &path) { viewed.append(path); });
        view.resize(800, 600);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();

        CGridCtrl *grid = view.imageGrid();
        const int bottom = grid->rowCount() - 1;
        QCOMPARE(grid->cellText(bottom, CFV::SequenceColumn), QStringLiteral("1"));
        const QString chosen = basket.pathOf(QStringLiteral("scan1.jpg"));
        grid->scrollToItem(grid->item(bottom, CFV::SequenceColumn));
        const QPoint centre = grid->visualItemRect(grid->item(bottom, CFV::SequenceColumn)).center();
        QContextMenuEvent click(QContextMenuEvent::Mouse, centre, grid->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(grid->viewport(), &click);
        QMenu *menu = view.imageMenu();
        QTRY_VERIFY(menu->isVisible());

        basket.writePicture(QStringLiteral("scan13.jpg"), annotation(13));
        basket.appendRecord(QStringLiteral("scan13.jpg"));
        view.checkIndex();
        QCOMPARE(grid->cellText(0, CFV::SequenceColumn), QStringLiteral("13"));
        QCOMPARE(grid->cellText(grid->rowCount() - 1, CFV::SequenceColumn), QStringLiteral("2"));

        QAction *action = menu->findChild<QAction *>(command);
        QVERIFY(action && action->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        QTRY_VERIFY(!menu->isVisible());

        QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'\n')));
        if (command == QLatin1String("command32930")) {
            const QList<AttachmentRow> rows = card.files();
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.constFirst().sourceFolder + rows.constFirst().name, chosen);
            QVERIFY2(rows.constFirst().keywords.startsWith(annotation(1)), qPrintable(rows.constFirst().keywords));
        } else if (command == QLatin1String("command32932")) {
            QCOMPARE(viewed, QStringList{chosen});
        } else if (command == QLatin1String("command32959")) {
            QCOMPARE(view.transfers, QList<QStringList>{{chosen}});
        } else {
            QCOMPARE(view.previews, QList<QStringList>{{chosen}});
        }
    }

    // The capture program starts a new index: its records name other files, or the same
    // names again for new pictures, at the positions of the old ones. The rows show the new
    // files' thumbnails and annotations, and archive hands over the new annotations.
    void newIndexShowsItsOwnFiles_data()
    {
        QTest::addColumn<QStringList>("newNames");
        QTest::addColumn<bool>("pressNewest"); // otherwise the live update finds the new index
        const QStringList old{QStringLiteral("scan0.jpg"), QStringLiteral("scan1.jpg"), QStringLiteral("scan2.jpg")};
        QTest::newRow("same names, newest pressed") << old << true;
        QTest::newRow("same names, live update") << old + QStringList{QStringLiteral("scan3.jpg")} << false;
        QTest::newRow("other names, fewer records, live update")
            << QStringList{QStringLiteral("fax0.jpg"), QStringLiteral("fax1.jpg")} << false;
        QTest::newRow("other names, more records, live update")
            << QStringList{QStringLiteral("fax0.jpg"), QStringLiteral("fax1.jpg"), QStringLiteral("fax2.jpg"),
                           QStringLiteral("fax3.jpg"), QStringLiteral("fax4.jpg")}
            << false;
    }

    void newIndexShowsItsOwnFiles()
    {
        QFETCH(QStringList, newNames);
        QFETCH(bool, pressNewest);
        BasketFixture basket;
        for (int i = 0; i < 3; ++i) {
            basket.writePicture(QStringLiteral("scan%1.jpg").arg(i), QStringLiteral("OLD %1").arg(i), Qt::red);
            basket.appendRecord(QStringLiteral("scan%1.jpg").arg(i));
        }
        CardFixture card(basket);
        QVERIFY(card.created);
        TestableCFV view(basket.root(), card.dataDir, {}, basketDoc(basket, CFVDoc::ImageBasket));
        view.setCardDialog(card.card.get());
        view.start();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();
        QVERIFY(thumbnailCentre(view, 0).red() > 150);

        const auto newAnnotation = [](int i) { return QStringLiteral("NEW FAX %1 FROM THE CENTRAL BANK").arg(i); };
        for (int i = 0; i < newNames.size(); ++i)
            basket.writePicture(newNames.at(i), newAnnotation(i), Qt::blue);
        startNewIndex(basket, newNames);
        if (pressNewest)
            view.findChild<QPushButton *>(QStringLiteral("button1036"))->click();
        else
            view.checkIndex();
        QTRY_VERIFY(thumbnailsDone(view));
        QCoreApplication::sendPostedEvents();

        CGridCtrl *grid = view.imageGrid();
        QCOMPARE(shownSequences(view), range(int(newNames.size()) - 1, 0, -1));
        for (int row = 0; row < grid->rowCount(); ++row) {
            const int i = int(newNames.size()) - 1 - row;
            QCOMPARE(grid->cellText(row, CFV::ThumbnailColumn), basket.pathOf(newNames.at(i)));
            const QColor centre = thumbnailCentre(view, row);
            QVERIFY2(centre.blue() > 150 && centre.red() < 100, qPrintable(centre.name()));
            QVERIFY2(grid->cellText(row, CFV::AnnotationColumn).startsWith(newAnnotation(i)),
                     qPrintable(grid->cellText(row, CFV::AnnotationColumn)));
        }
        grid->selectAll();
        view.archiveImages();
        const QList<AttachmentRow> rows = card.files();
        QCOMPARE(rows.size(), newNames.size());
        for (const AttachmentRow &row : rows) {
            const int i = int(newNames.indexOf(row.name));
            QVERIFY2(row.keywords.startsWith(newAnnotation(i)), qPrintable(row.keywords));
            QCOMPARE(row.description, row.keywords);
            QVERIFY(row.fromOutside); // checked again when the card is stored
        }
    }

    // What the card and «تحرير» get of a text is what its file holds when the command runs: a
    // text that cannot be read is not handed over (and its error message never stands in for
    // it), and one that changed after it was read (the capture program was still writing it)
    // is read again.
    void textsHandedAsTheirFilesHoldThem_data()
    {
        QTest::addColumn<QByteArray>("atOpening"); // null: no file yet
        QTest::addColumn<QByteArray>("later");     // written after the view's tries; null: none
        const QByteArray full = QStringLiteral("نص الفاكس الوارد من الوزارة كاملا").toUtf8();
        QTest::newRow("never readable") << QByteArray() << QByteArray();
        QTest::newRow("partly written when read") << full.left(12) << full;
        QTest::newRow("empty when read") << QByteArray("") << full;
        QTest::newRow("written after the tries ended") << QByteArray() << full;
    }

    void textsHandedAsTheirFilesHoldThem()
    {
        QFETCH(QByteArray, atOpening);
        QFETCH(QByteArray, later);
        BasketFixture basket;
        if (!atOpening.isNull())
            basket.writeFile(QStringLiteral("fax.txt"), atOpening);
        basket.appendRecord(QStringLiteral("fax.txt"));
        QVERIFY(QDir(basket.root()).mkpath(QStringLiteral("COM")));
        const QString handoff = InstallLayout::comDir(basket.root()) + QStringLiteral("/Text.txt");
        CardFixture card(basket);
        QVERIFY(card.created);
        TestableCFV view(basket.root(), card.dataDir, {}, basketDoc(basket, CFVDoc::TextBasket));
        view.setCardDialog(card.card.get());
        view.start();
        view.liveUpdateTimer()->stop(); // the test ticks
        QTRY_VERIFY(textsRead(view));
        // Past the tries of a missing file, and past the checks of a text read.
        for (int tick = 0; tick < qMax(CFV::TextAttempts, CFV::TextWatchTicks); ++tick)
            tickAndRead(view);
        if (!later.isNull())
            basket.writeFile(QStringLiteral("fax.txt"), later);

        view.textGrid()->setCurrentCell(0, CFV::TextContentsColumn);
        view.archiveTexts();
        view.editText();
        const QByteArray expected = later.isNull() ? atOpening : later;
        QFile written(handoff);
        if (expected.isNull()) {
            QVERIFY(card.texts().isEmpty());
            QVERIFY(!written.exists());
            QCOMPARE(view.messages.size(), 2); // archive and edit both say why
            for (const QString &message : std::as_const(view.messages))
                QVERIFY2(message.contains(QStringLiteral("fax.txt")), qPrintable(message));
        } else {
            QVERIFY2(view.messages.isEmpty(), qPrintable(view.messages.join(u'\n')));
            const QList<TextRow> texts = card.texts();
            QCOMPARE(texts.size(), 1);
            QCOMPARE(texts.constFirst().text, QString::fromUtf8(expected));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(Cp1256::decode(written.readAll()), QString::fromUtf8(expected));
            QCOMPARE(view.textGrid()->cellText(0, CFV::TextContentsColumn), QString::fromUtf8(expected));
        }
    }

    // A text basket whose files are gone: opening lists every record without reading one on
    // the interface thread, each file is tried TextAttempts times by the text reader's thread
    // (one try per tick) and then no more, and a tick never waits for any of it.
    void goneTextsAreTriedOffTheInterfaceThread()
    {
        constexpr int Records = 30;
        BasketFixture basket;
        for (int i = 0; i < Records; ++i)
            basket.appendRecord(QStringLiteral("fax%1.txt").arg(i));
        TestableCFV view({}, {}, {}, basketDoc(basket, CFVDoc::TextBasket));
        std::atomic_int reads{0};
        std::atomic_int readsOnTheInterfaceThread{0};
        connect(view.textReader(), &BasketTextReader::ready, this, [&](const BasketText &) {
            ++reads;
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                ++readsOnTheInterfaceThread;
        }, Qt::DirectConnection);
        view.start();
        view.liveUpdateTimer()->stop(); // the test ticks
        CGridCtrl *grid = view.textGrid();
        QCOMPARE(grid->rowCount(), Records);
        const QString firstShown = grid->cellText(0, CFV::TextContentsColumn);
        QVERIFY2(!firstShown.contains(QStringLiteral("fax")), qPrintable(firstShown)); // not read yet
        QTRY_VERIFY(textsRead(view));
        for (int tick = 1; tick < CFV::TextAttempts; ++tick) {
            QVERIFY(grid->cellText(0, CFV::TextContentsColumn).contains(QStringLiteral("ستعاد المحاولة")));
            tickAndRead(view);
        }
        QCOMPARE(reads.load(), Records * CFV::TextAttempts);
        QCOMPARE(readsOnTheInterfaceThread.load(), 0);
        for (int row = 0; row < Records; ++row) {
            const QString shown = grid->cellText(row, CFV::TextContentsColumn);
            QVERIFY2(shown.contains(QStringLiteral("fax")) && !shown.contains(QStringLiteral("ستعاد المحاولة")),
                     qPrintable(shown));
        }
        // The tries are over: a tick asks for nothing more.
        view.checkIndex();
        QCOMPARE(view.textReader()->pending(), 0);
        QCOMPARE(reads.load(), Records * CFV::TextAttempts);
    }

    void nothingIsCut_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("image basket") << int(CFVDoc::ImageBasket);
        QTest::newRow("text basket") << int(CFVDoc::TextBasket);
    }

    void nothingIsCut()
    {
        QFETCH(int, kind);
        BasketFixture basket;
        basket.writePicture(QStringLiteral("scan0.jpg"));
        basket.appendRecord(QStringLiteral("scan0.jpg"));
        TestableCFV view({}, {}, {}, basketDoc(basket, kind));
        view.start();
        // Takes the larger value in each direction, so a window whose minimum is above 500 by 400
        // is tested at that minimum, where texts are most likely to be cut.
        view.resize(view.minimumSizeHint().expandedTo(QSize(500, 400)));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QStringList cut = WidgetFit::cutTexts(&view);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
        QCOMPARE(view.layoutDirection(), Qt::RightToLeft);
        // The buttons also need a name for screen readers, and the failure text gives the object
        // name of the one without it.
        for (QPushButton *button : view.findChildren<QPushButton *>())
            QVERIFY2(!button->accessibleName().isEmpty(), qPrintable(button->objectName()));
        // Both menus exist whichever basket is open, so the counts are checked for both kinds.
        // Adding or removing a command means changing these numbers.
        QCOMPARE(view.imageMenu()->actions().size(), 4);
        QCOMPARE(view.textMenu()->actions().size(), 3);
    }
};

QTEST_MAIN(TestCFV)
#include "tst_cfv.moc"
