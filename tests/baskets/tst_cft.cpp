/*
 * Runs the folder sheet window against temporary folders and checks what it shows and what its
 * commands do. Each test writes files into a received-files folder, builds a document for that
 * folder, starts a sheet and waits for loading to end before it reads the grid or calls a command.
 * A subclass of the sheet, a fake desktop opener, signal spies and hand-off lambdas record the
 * outcome, so no modal box or outside viewer gets in the way. The installation folder with its
 * icons is shared by the whole run, while the data folder is made anew before each test.
 */
#include "CFT.h"
#include "CGridCtrl.h"
#include "DesktopOpener.h"
#include "FolderSheet.h"
#include "FolderSheetLoader.h"
#include "ThumbnailMaker.h"
#include "../WidgetFit.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// Succeeds only if the file opens and the whole array is accepted: a short write or the -1 of a
// failed one differs from the size. An empty array writes 0 bytes and still counts as success.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Saves a 90 by 60 picture of one colour. The format is passed on its own, so the encoding does
// not depend on the suffix, and tests can use names such as "a.JPG" freely.
bool writePicture(const QString &path, const char *format, QColor colour)
{
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(colour);
    return picture.save(path, format);
}

// Notes each path it is asked to open in a list that belongs to the test. The sheet takes
// ownership of the opener, so the test keeps the list rather than the opener to look at
// afterwards.
class FakeOpener final : public DesktopOpener
{
public:
    explicit FakeOpener(QStringList *asked) : m_asked(asked) {}
    QString open(const QString &path) override
    {
        m_asked->append(path);
        return {};
    }

private:
    // Not owned. The list has to stay alive for as long as open() can still be called.
    QStringList *m_asked;
};

// The sheet with its modal boxes answered by the test.
class TestSheet final : public CFT
{
public:
    using CFT::CFT;

    QStringList messages;
    // Filled by both confirm() and askReadOnly(), in the order asked, so a test that counts
    // questions counts both kinds together.
    QStringList questions;
    // Yes by default: a test that calls a delete command without setting this lets the deletion go
    // ahead, so a file that survives was kept by the sheet and not by the answer.
    bool confirmAnswer = true;
    CFileOps::Answer readOnlyAnswer = CFileOps::Answer::No;
    // One entry for each time the dialog would have opened, holding the paths it was given.
    QList<QStringList> transfers;

protected:
    void showMessage(const QString &text) override { messages << text; }
    bool confirm(const QString &question) override
    {
        questions << question;
        return confirmAnswer;
    }
    CFileOps::Answer askReadOnly(const QString &question) override
    {
        questions << question;
        return readOnlyAnswer;
    }
    void runTransferDialog(const QStringList &paths) override { transfers << paths; }
};

// Records the layout direction each cell's text is drawn with.
class DirectionRecorder final : public QProxyStyle
{
public:
    // Keyed by the drawn text, so cells with equal text share one entry and the last one drawn
    // wins.
    QHash<QString, Qt::LayoutDirection> directions;

    // QStyle declares this method const, which is why storing a direction needs the const_cast.
    // Items without text are passed over, as they would all fall under the same empty key.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option); item && !item->text.isEmpty())
                const_cast<DirectionRecorder *>(this)->directions.insert(item->text, item->direction);
        }
        // Hands the drawing on to the base style, so that recording does not change what is
        // painted.
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

// The name matches the USERS/ALI folder that init() creates. The print permission is the one thing
// that varies, and it decides whether the print command is enabled.
LoginUser userWithPrint(bool print)
{
    LoginUser user;
    user.name = QStringLiteral("ALI");
    user.print = print ? PermissionGranted : 0;
    return user;
}

} // namespace

// The folder sheet window: its row pairs, thumbnails and names, the commands of menu 193 and
// the double-click, over a sandbox installation whose COM/ICONS holds the "any" and Word icons.
class tst_CFT final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The two icons differ in size and colour, so their
    // thumbnails can be told apart when a cell is compared with one of them. Icons for other file
    // types are left out on purpose of the tests: a pdf finds none.
    void initTestCase()
    {
        // Set for the whole application before a sheet exists; nothingIsCut() later expects the
        // sheet to be laid out right to left without setting it itself.
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QVERIFY(m_appDir.isValid());
        QDir app(m_appDir.path());
        QVERIFY(app.mkpath(QStringLiteral("COM/ICONS")));
        QImage any(50, 70, QImage::Format_RGB32);
        any.fill(QColor(40, 40, 40));
        QVERIFY(any.save(app.filePath(QStringLiteral("COM/ICONS/ANY.JPG")), "JPEG"));
        QImage word(120, 60, QImage::Format_RGB32);
        word.fill(QColor(20, 20, 160));
        QVERIFY(word.save(app.filePath(QStringLiteral("COM/ICONS/word.JPG")), "JPEG"));
    }

    // Runs before each test function and again before each data row. Replacing the pointer deletes
    // the previous temporary folder, so files, links and permissions left by one test cannot reach
    // the next.
    void init()
    {
        m_data = std::make_unique<QTemporaryDir>();
        QVERIFY(m_data->isValid());
        QVERIFY(QDir(m_data->path()).mkpath(QStringLiteral("USERS/ALI")));
    }

    // Five files: two row pairs; the second shows the fifth file and three blank cells (no
    // icon, no name). JPG in upper case is its own picture, PNG in upper case is not.
    void fiveFilesShowTwoPairs()
    {
        const QDir folder(receivedFolder());
        QVERIFY(writePicture(folder.filePath(QStringLiteral("a.JPG")), "JPEG", Qt::red));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("b.PNG")), "PNG", Qt::green));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("c.doc")), "doc"));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("d.png")), "PNG", Qt::blue));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("e.pdf")), "pdf"));
        // The files have to be in place before this call, since it starts the load and waits for
        // it to end.
        auto sheet = loadedSheet(receivedDoc());
        CGridCtrl *grid = sheet->grid();

        // Four files fit side by side and each pair takes a picture row and a name row. File
        // number i, counted from 0, lies in pair i / 4 and column i % 4: five files need 2 pairs,
        // so 4 rows, and e.pdf (i = 4) has its picture at row 2, column 0 and its name at row 3,
        // column 0.
        QCOMPARE(grid->rowCount(), 4);
        QCOMPARE(grid->columnCount(), 4);
        for (int column = 0; column < 4; ++column)
            QCOMPARE(grid->columnWidth(column), 160);
        QCOMPARE(grid->rowHeight(0), 147);
        QCOMPARE(grid->rowHeight(1), 20);
        QCOMPARE(grid->rowHeight(2), 147);
        QCOMPARE(grid->rowHeight(3), 20);
        QCOMPARE(grid->gridId(), 910);
        const QStringList firstNames{grid->cellText(1, 0), grid->cellText(1, 1), grid->cellText(1, 2), grid->cellText(1, 3)};
        QCOMPARE(firstNames, (QStringList{"a.JPG", "b.PNG", "c.doc", "d.png"}));
        QCOMPARE(grid->cellText(3, 0), QStringLiteral("e.pdf"));
        for (int column = 1; column < 4; ++column)
            QVERIFY(grid->cellText(3, column).isEmpty());

        // The expected images come from the same ThumbnailMaker the comparison is about, so these
        // checks tell which source a cell shows, not how well a picture is scaled.
        const QImage any = ThumbnailMaker::make(iconPath(QStringLiteral("ANY.JPG")));
        QCOMPARE(cellImage(grid, 0, 0), ThumbnailMaker::make(folder.filePath(QStringLiteral("a.JPG"))));
        QCOMPARE(cellImage(grid, 0, 1), any);
        QCOMPARE(cellImage(grid, 0, 2), ThumbnailMaker::make(iconPath(QStringLiteral("word.JPG"))));
        QCOMPARE(cellImage(grid, 0, 3), ThumbnailMaker::make(folder.filePath(QStringLiteral("d.png"))));
        // No pdf icon is installed here: the empty frame, as for any file that cannot be read.
        QCOMPARE(cellImage(grid, 2, 0), ThumbnailMaker::make(iconPath(QStringLiteral("pdf.jpg"))));
        // cellImage() gives a null image both for a cell without an item and for an item without a
        // picture, so either form of blank cell passes.
        for (int column = 1; column < 4; ++column)
            QVERIFY(cellImage(grid, 2, column).isNull());
        // Shows that the comparisons above can tell pictures apart: the red a.JPG must not give
        // the same thumbnail as the dark "any" icon.
        QVERIFY(cellImage(grid, 0, 0) != any);
        QCOMPARE(sheet->statusText(), FolderSheetTexts::fileCount(5));
    }

    void emptyOrMissingFolderShowsEmptySheet_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty folder") << true;
        QTest::newRow("missing folder") << false;
    }

    void emptyOrMissingFolderShowsEmptySheet()
    {
        QFETCH(bool, exists);
        // receivedFolder() exists and is empty because init() has just made it, while USERS/NOBODY
        // is never created. The two rows therefore differ in nothing but whether the folder is
        // there.
        CFVDoc doc = FolderSheet::pickedFolderDocument(
            exists ? receivedFolder() : QDir(m_data->path()).filePath(QStringLiteral("USERS/NOBODY")));
        auto sheet = loadedSheet(doc);
        QCOMPARE(sheet->grid()->rowCount(), 0);
        // Both cases leave a grid of 0 rows, so the status text is what tells the user an empty
        // folder from a missing one.
        QCOMPARE(sheet->statusText(), exists ? FolderSheetTexts::noFiles()
                                             : FolderSheetTexts::missingFolder(doc.m_strBasketFolder));
        // With no cell to choose, the command must answer with a message instead of handing over
        // an empty list.
        sheet->archiveChosen();
        QCOMPARE(sheet->messages, QStringList{FolderSheetTexts::noFileChosen()});
    }

    // A colleague's side of the share can leave links in one's received files: one to a
    // picture outside, one through a linked folder is not even listed (only names of the
    // folder itself are). The link is listed with its reason, its picture is never decoded,
    // and no command hands it on; "delete all" removes the link and leaves what it led to.
    void linksInReceivedFilesAreRefused()
    {
        // Lies in the data folder but above USERS/ALI, so a link to it leads out of the received
        // files.
        const QString outside = QDir(m_data->path()).filePath(QStringLiteral("secret.jpg"));
        QVERIFY(writePicture(outside, "JPEG", Qt::red));
        const QDir folder(receivedFolder());
        QVERIFY(QFile::link(outside, folder.filePath(QStringLiteral("a.jpg"))));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("b.jpg")), "JPEG", Qt::blue));
        auto sheet = loadedSheet(receivedDoc());
        QSignalSpy info(sheet.get(), &CFT::fileInfoRequested);
        QSignalSpy viewed(sheet.get(), &CFT::imageViewRequested);
        QStringList opened;
        sheet->setDesktopOpener(std::make_unique<FakeOpener>(&opened));
        QList<AttachmentRow> handed;
        // Rows are appended over all calls, so the later count of 1 also proves that no earlier
        // command let the link through.
        sheet->setArchiveHandOff([&handed](const QList<AttachmentRow> &rows) {
            handed += rows;
            return QString();
        });
        QCOMPARE(sheet->names(), (QStringList{"a.jpg", "b.jpg"}));
        CGridCtrl *grid = sheet->grid();
        // Waits for the ordinary picture beside the link. Once that one is on show, the empty
        // frame in the link's cell is its final state and not just a thumbnail that has yet to
        // arrive.
        QTRY_VERIFY(!cellImage(grid, 0, 1).isNull());
        QCOMPARE(cellImage(grid, 0, 0), ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize));
        QVERIFY2(grid->item(1, 0)->toolTip().contains(QStringLiteral("رابط رمزي")), qPrintable(grid->item(1, 0)->toolTip()));

        // Archive, view and transfer work from the current cell, while openCell() is told its
        // cell. Each of the four calls must refuse with one message of its own, which makes the 4
        // messages counted below.
        grid->setCurrentCell(0, 0);
        sheet->archiveChosen();
        sheet->viewFocused();
        sheet->transferChosen();
        sheet->openCell(0, 0);
        QVERIFY(handed.isEmpty());
        QCOMPARE(info.size(), 0);
        QCOMPARE(viewed.size(), 0);
        QVERIFY(opened.isEmpty());
        QVERIFY(sheet->transfers.isEmpty());
        QCOMPARE(sheet->messages.size(), 4);
        for (const QString &message : std::as_const(sheet->messages))
            QVERIFY2(message.contains(QStringLiteral("رابط رمزي")), qPrintable(message));

        // The file beside it is handed on as before.
        grid->setCurrentCell(0, 1);
        sheet->archiveChosen();
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.constFirst().name, QStringLiteral("b.jpg"));

        // The default answer of confirm() is yes, so this really deletes.
        sheet->deleteAll();
        // Asks about the link itself. An existence check follows a link to its target, and the
        // target is meant to survive.
        QVERIFY(!QFileInfo(folder.filePath(QStringLiteral("a.jpg"))).isSymLink());
        QVERIFY(QFileInfo::exists(outside));
    }

    // Only the received-files command marks a sheet as the user's own received files; the
    // title does not, so a workspace-bar source named "Recived Files" deletes nothing.
    void deleteAllOnlyForReceivedFiles_data()
    {
        QTest::addColumn<bool>("fromCommand"); // opened by the received-files command
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("received files") << true << "" << true;
        QTest::newRow("source titled as the received files") << false << "Recived Files" << false;
        QTest::newRow("workspace-bar source") << false << QStringLiteral("الفاكس") << false;
        QTest::newRow("picked folder") << false << "" << false;
        QTest::newRow("mark in another case") << false << "recived files" << false;
    }

    void deleteAllOnlyForReceivedFiles()
    {
        QFETCH(bool, fromCommand);
        QFETCH(QString, title);
        QFETCH(bool, enabled);
        QVERIFY(writeFile(QDir(receivedFolder()).filePath(QStringLiteral("a.txt")), "x"));
        // Both branches open the same folder with the same file, so a difference in the delete
        // command comes from how the document was made, not from its path.
        CFVDoc doc = fromCommand ? receivedDoc() : FolderSheet::pickedFolderDocument(receivedFolder());
        // An empty title in the data row means that the title set by the document's maker is kept.
        if (!title.isEmpty())
            doc.m_strBasketTitle = title;
        auto sheet = loadedSheet(doc);
        QAction *action = sheet->menu()->findChild<QAction *>(QStringLiteral("command32955"));
        QVERIFY(action);
        QCOMPARE(action->isEnabled(), enabled);
        QCOMPARE(action->text(), QStringLiteral("حذف الكل"));
        // Even when reached some other way, nothing is deleted outside the received files.
        sheet->deleteAll();
        // The file is gone exactly when the command is enabled. In the other rows deleteAll() runs
        // with yes as the prepared answer and must still leave a.txt alone.
        QCOMPARE(QFile::exists(QDir(receivedFolder()).filePath(QStringLiteral("a.txt"))), !enabled);
        QCOMPARE(sheet->windowTitle(), enabled ? QStringLiteral("الملفات المستلمة") : doc.m_strBasketTitle);
    }

    void menuEntries()
    {
        // Name and text are joined into one string per action and compared as a list, which fixes
        // the order of the menu too. A separator would show up as a bare "=", so adding one means
        // changing the list.
        auto sheet = loadedSheet(receivedDoc(), userWithPrint(false));
        QStringList texts;
        for (const QAction *action : sheet->menu()->actions())
            texts << action->objectName() + QLatin1Char('=') + action->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("command32950=أرشفة"), QStringLiteral("command32951=عرض"),
                                     QStringLiteral("command32953=تحويل لمستخدم"), QStringLiteral("commandDeleteChosen=حذف"),
                                     QStringLiteral("command32955=حذف الكل"), QStringLiteral("command32952=طباعة")}));
        QVERIFY(!sheet->menu()->findChild<QAction *>(QStringLiteral("command32952"))->isEnabled());
        auto printing = loadedSheet(receivedDoc(), userWithPrint(true));
        QVERIFY(printing->menu()->findChild<QAction *>(QStringLiteral("command32952"))->isEnabled());
    }

    // Two picture cells of one pair, chosen right to left, become two card rows in column order.
    void archiveHandsRowsInColumnOrder()
    {
        const QDir folder(receivedFolder());
        // The sizes 100, 200 and 300 tell the files apart in the handed rows. The bytes are no
        // valid JPEG, and archiving must not depend on that.
        QVERIFY(writeFile(folder.filePath(QStringLiteral("a.jpg")), QByteArray(100, 'a')));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("b.jpg")), QByteArray(200, 'b')));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("c.jpg")), QByteArray(300, 'c')));
        auto sheet = loadedSheet(receivedDoc());
        QList<AttachmentRow> handed;
        sheet->setArchiveHandOff([&handed](const QList<AttachmentRow> &rows) {
            handed += rows;
            return QString();
        });
        // Chooses c.jpg first and then adds a.jpg, so rows handed over in the order of choosing
        // would arrive as c, a. The test expects a, c.
        sheet->grid()->setCurrentCell(0, 2, QItemSelectionModel::ClearAndSelect);
        sheet->grid()->setCurrentCell(0, 0, QItemSelectionModel::Select);
        sheet->grid()->selectRange(1, 3, 1, 3); // the name of no file: ignored
        sheet->menu()->findChild<QAction *>(QStringLiteral("command32950"))->trigger();
        QCOMPARE(handed.size(), 2);
        QCOMPARE(handed[0].name, QStringLiteral("a.jpg"));
        QCOMPARE(handed[0].size, 100);
        // The folder ends in a slash, so joining it with the name gives the full path of the file.
        QCOMPARE(handed[0].sourceFolder, receivedFolder() + QLatin1Char('/'));
        QCOMPARE(handed[1].name, QStringLiteral("c.jpg"));
        QCOMPARE(handed[1].size, 300);
        QVERIFY(sheet->messages.isEmpty());
    }

    // The card refuses rows while it stores a card, and a file deleted meanwhile is not
    // handed over: both are said.
    void archiveRefusalsAreShown()
    {
        const QDir folder(receivedFolder());
        QVERIFY(writeFile(folder.filePath(QStringLiteral("a.jpg")), "a"));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("b.jpg")), "b"));
        auto sheet = loadedSheet(receivedDoc());
        const QString busy = QStringLiteral("البطاقة مشغولة");
        QList<AttachmentRow> handed;
        sheet->setArchiveHandOff([&](const QList<AttachmentRow> &rows) {
            handed = rows;
            return busy;
        });
        // Removed after loading, so the sheet still lists b.jpg and has to notice at the moment of
        // the command that it is gone.
        QVERIFY(QFile::remove(folder.filePath(QStringLiteral("b.jpg"))));
        // Covers rows 0 and 1 of columns 0 and 1: the picture and the name cell of both files.
        // Four cells stand for two files; with b.jpg gone, exactly one row may be handed over.
        sheet->grid()->selectRange(0, 0, 1, 1);
        sheet->archiveChosen();
        QCOMPARE(handed.size(), 1);
        // One message has to carry both the card's own reason and the name of the missing file, so
        // the user is not shown two boxes in a row.
        QCOMPARE(sheet->messages.size(), 1);
        QVERIFY(sheet->messages[0].contains(busy));
        QVERIFY(sheet->messages[0].contains(QStringLiteral("b.jpg")));
    }

    // Delete all asks first; a file that cannot be deleted stays and is named, the others go,
    // the folder stays, and the sheet shows what is left.
    void deleteAllAsksAndKeepsWhatCannotGo()
    {
        const QDir folder(receivedFolder());
        for (const char *name : {"a.jpg", "b.txt", "locked.pdf"})
            QVERIFY(writeFile(folder.filePath(QLatin1String(name)), "x"));
        // Without write permission the file counts as read-only, which brings up a second question
        // through askReadOnly().
        QVERIFY(QFile::setPermissions(folder.filePath(QStringLiteral("locked.pdf")), QFile::ReadOwner));
        auto sheet = loadedSheet(receivedDoc());

        // First pass: the user says no, and all three files must still be there.
        sheet->confirmAnswer = false;
        sheet->deleteAll();
        QCOMPARE(sheet->questions, QStringList{FolderSheetTexts::deleteAllQuestion(3)});
        QCOMPARE(FolderSheet::listFiles(folder.path()).size(), 3);

        // Cleared so that the count below covers the second pass alone.
        sheet->questions.clear();
        sheet->confirmAnswer = true;
        sheet->readOnlyAnswer = CFileOps::Answer::No;
        sheet->deleteAll();
        QCOMPARE(sheet->questions.size(), 2); // the confirmation, then the read-only file
        QCOMPARE(FolderSheet::listFiles(folder.path()), QStringList{"locked.pdf"});
        QVERIFY(folder.exists());
        QCOMPARE(sheet->messages.size(), 1);
        QVERIFY(sheet->messages[0].contains(QStringLiteral("locked.pdf")));
        // Deleting makes the sheet load its folder again, so names and rows are read only after
        // that load has ended.
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->names(), QStringList{"locked.pdf"});
        // One file left makes one pair, that is a picture row and a name row.
        QCOMPARE(sheet->grid()->rowCount(), 2);
    }

    // One received file is deleted without the others, after a question that names it; the
    // sheet shows what is left. The command is the received files' only.
    void oneReceivedFileIsDeletedAlone()
    {
        const QDir folder(receivedFolder());
        for (const char *name : {"a.jpg", "b.txt", "c.pdf"})
            QVERIFY(writeFile(folder.filePath(QLatin1String(name)), "x"));
        auto sheet = loadedSheet(receivedDoc());
        QAction *action = sheet->menu()->findChild<QAction *>(QStringLiteral("commandDeleteChosen"));
        QVERIFY(action && action->isEnabled());
        // Row 1 is the name row of the first pair, so column 1 stands for the second file, b.txt.
        sheet->grid()->setCurrentCell(1, 1, QItemSelectionModel::ClearAndSelect); // b.txt's name

        sheet->confirmAnswer = false;
        action->trigger();
        QCOMPARE(sheet->questions, QStringList{FolderSheetTexts::deleteChosenQuestion({QStringLiteral("b.txt")})});
        QVERIFY(sheet->questions.constFirst().contains(QStringLiteral("b.txt")));
        QCOMPARE(FolderSheet::listFiles(folder.path()).size(), 3);

        sheet->confirmAnswer = true;
        // Nothing is chosen anew between the two triggers: a refused question must leave the
        // choice as it was.
        action->trigger();
        QCOMPARE(FolderSheet::listFiles(folder.path()), (QStringList{"a.jpg", "c.pdf"}));
        QVERIFY(sheet->messages.isEmpty());
        QTRY_VERIFY(!sheet->isLoading());
        QCOMPARE(sheet->names(), (QStringList{"a.jpg", "c.pdf"}));

        auto picked = loadedSheet(FolderSheet::pickedFolderDocument(receivedFolder()));
        QAction *other = picked->menu()->findChild<QAction *>(QStringLiteral("commandDeleteChosen"));
        QVERIFY(!other->isEnabled());
        picked->grid()->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect);
        // Calls the command directly, past its disabled menu entry, with a file chosen and yes as
        // the answer. Both remaining files must stay, so the refusal has to sit in the command and
        // not just in the menu.
        picked->deleteChosen();
        QCOMPARE(FolderSheet::listFiles(folder.path()).size(), 2);
    }

    // A name cell is laid out left to right inside the right-to-left sheet: "فاكس_4.jpg" laid
    // out right to left reads "jpg.4_فاكس". The style that draws the cells is asked to lay out
    // each name left to right (and the picture cells as the sheet is).
    void namesReadLeftToRight()
    {
        const QDir folder(receivedFolder());
        QVERIFY(writeFile(folder.filePath(QStringLiteral("فاكس_4.jpg")), "x"));
        auto sheet = loadedSheet(receivedDoc());
        CGridCtrl *grid = sheet->grid();
        QCOMPARE(grid->cellText(1, 0), QStringLiteral("فاكس_4.jpg"));
        // QWidget::setStyle() does not take ownership, so the test deletes the recorder itself.
        auto *style = new DirectionRecorder;
        grid->setStyle(style);
        // Grabbing paints the viewport at once without showing the window, which sends the cells
        // through the recorder's drawControl().
        grid->viewport()->grab();
        QCOMPARE(style->directions.value(QStringLiteral("فاكس_4.jpg")), Qt::LeftToRight);
        // The grid has to let go of the style before it is deleted, or it would keep a pointer to
        // a destroyed object.
        grid->setStyle(nullptr);
        delete style;
    }

    // Pairs each name with its destination. Upper and lower case are mixed so that a comparison of
    // suffixes that minds the case would fail.
    void viewAndDoubleClick_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("viewer");
        QTest::newRow("JPG goes to the viewer") << "a.JPG" << true;
        QTest::newRow("jpeg goes to the viewer") << "b.jpeg" << true;
        QTest::newRow("PNG goes to the desktop") << "c.PNG" << false;
        QTest::newRow("pdf goes to the desktop") << "d.pdf" << false;
    }

    void viewAndDoubleClick()
    {
        QFETCH(QString, name);
        QFETCH(bool, viewer);
        const QString path = QDir(receivedFolder()).filePath(name);
        // The content is a single letter whatever the name says, so the destination has to follow
        // from the name.
        QVERIFY(writeFile(path, "x"));
        auto sheet = loadedSheet(receivedDoc());
        QStringList opened;
        sheet->setDesktopOpener(std::make_unique<FakeOpener>(&opened));
        QSignalSpy viewed(sheet.get(), &CFT::imageViewRequested);
        QSignalSpy info(sheet.get(), &CFT::fileInfoRequested);

        // viewFocused() starts from the current cell, here the name cell in row 1, while
        // openCell() gets the picture cell in row 0. Both must lead to the same path.
        sheet->grid()->setCurrentCell(1, 0); // the name cell stands for the same file
        sheet->viewFocused();
        sheet->openCell(0, 0);
        sheet->openCell(0, 1); // a padding cell opens nothing
        if (viewer) {
            // For a picture the two calls give one signal of each kind: a request to view the
            // image and a request for the file's information.
            QCOMPARE(viewed.size(), 1);
            QCOMPARE(viewed[0][0].toString(), path);
            QCOMPARE(info.size(), 1);
            QCOMPARE(info[0][0].toString(), path);
            QCOMPARE(info[0][1].toString(), name);
            QVERIFY(opened.isEmpty());
        } else {
            QVERIFY(viewed.isEmpty());
            QVERIFY(info.isEmpty());
            // For other files viewing and double-clicking end alike, so the same path is opened
            // twice.
            QCOMPARE(opened, (QStringList{path, path}));
        }
    }

    void transferTakesChosenFiles()
    {
        const QDir folder(receivedFolder());
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            QVERIFY(writeFile(folder.filePath(QLatin1String(name)), "x"));
        auto sheet = loadedSheet(receivedDoc());
        // The first transfer starts from a picture cell, the second from the three name cells, so
        // both kinds of cell are shown to stand for their file.
        sheet->grid()->setCurrentCell(0, 1, QItemSelectionModel::ClearAndSelect);
        sheet->transferChosen();
        sheet->grid()->selectRange(1, 0, 1, 2);
        sheet->transferChosen();
        QCOMPARE(sheet->transfers.size(), 2);
        QCOMPARE(sheet->transfers[0], QStringList{folder.filePath(QStringLiteral("b.txt"))});
        QCOMPARE(sheet->transfers[1], (QStringList{folder.filePath(QStringLiteral("a.txt")), folder.filePath(QStringLiteral("b.txt")),
                                                   folder.filePath(QStringLiteral("c.txt"))}));
    }

    // Print: the chosen pictures become pages, other files go to the spooler program, whose
    // failure is reported.
    void printChosenFiles()
    {
        const QDir folder(receivedFolder());
        QVERIFY(writePicture(folder.filePath(QStringLiteral("a.jpg")), "JPEG", Qt::red));
        QVERIFY(writePicture(folder.filePath(QStringLiteral("b.JPG")), "JPEG", Qt::blue));
        QVERIFY(writeFile(folder.filePath(QStringLiteral("c.pdf")), "x"));
        auto sheet = loadedSheet(receivedDoc());
        sheet->grid()->selectRange(1, 0, 1, 2);
        // The Unix program "false" does nothing and exits with an error, a dependable way to make
        // the hand-off of c.pdf fail.
        sheet->setSpoolerProgram(QStringLiteral("false"));
        const QString pdf = QDir(m_data->path()).filePath(QStringLiteral("out.pdf"));
        QPrinter printer;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // chosenFiles() gives bare names and printTo() is given full paths. The pattern "^"
        // matches the empty start of each name, so the replacement puts the folder in front:
        // "a.jpg" becomes "<folder>/a.jpg".
        const QString problems = sheet->printTo(&printer, sheet->chosenFiles().replaceInStrings(
                                                               QRegularExpression(QStringLiteral("^")),
                                                               folder.path() + QLatin1Char('/')));
        QVERIFY(!problems.isEmpty()); // the pdf's hand-off to "false" failed
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Matches a page object but not the page tree: in "/Type /Pages" the letter after "Page"
        // makes the lookahead fail.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![A-Za-z])"));
        // Latin-1 turns each byte into one character, so the binary parts of the PDF cannot upset
        // the search. The two pictures give 2 pages and c.pdf adds none.
        QCOMPARE(QString::fromLatin1(file.readAll()).count(page), 2);
    }

    void closingStopsTheLoad()
    {
        for (int i = 0; i < 40; ++i)
            QVERIFY(writeFile(QDir(receivedFolder()).filePath(QStringLiteral("%1.txt").arg(i)), "x"));
        // Built by hand instead of through loadedSheet(), because the loader's stopping point has
        // to be set before start().
        TestSheet sheet(m_appDir.path(), m_data->path(), userWithPrint(false), receivedDoc());
        sheet.loader()->setStopAt(3);
        sheet.start();
        QTRY_VERIFY(!sheet.isLoading());
        // 40 files at four to a pair make 10 pairs, so 20 rows, although the loader was told to
        // stop early.
        QCOMPARE(sheet.grid()->rowCount(), 20); // every name shows
        QVERIFY(!sheet.loader()->isRunning());
        QVERIFY(sheet.close());
    }

    // Long names end with "…" in the middle and show whole in their tooltip; nothing else is cut.
    void nothingIsCut()
    {
        QVERIFY(writeFile(QDir(receivedFolder()).filePath(
                              QStringLiteral("تقرير الاجتماع الشهري لقسم المحاسبة والمالية 2024.pdf")),
                          "x"));
        auto sheet = loadedSheet(receivedDoc());
        // At least 700 by 500, and larger if the minimum size hint asks for it. The four columns
        // of 160 take 640 pixels, which leaves room in a width of 700 without a horizontal scroll
        // bar.
        sheet->resize(sheet->minimumSizeHint().expandedTo(QSize(700, 500)));
        sheet->show();
        // Sizes and visibility are checked on a window that is really on screen; before that, the
        // scroll bar would count as hidden in any case.
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        QCOMPARE(sheet->layoutDirection(), Qt::RightToLeft);
        const QStringList cut = WidgetFit::cutTexts(sheet.get()) + WidgetFit::cutCells(sheet->grid());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QVERIFY(!sheet->grid()->horizontalScrollBar()->isVisible());
    }

private:
    QString receivedFolder() const { return QDir(m_data->path()).filePath(QStringLiteral("USERS/ALI")); }
    QString iconPath(const QString &name) const { return m_appDir.filePath(QStringLiteral("COM/ICONS/") + name); }

    // Made by receivedFilesDocument() and not by pickedFolderDocument(). For the same folder, that
    // choice decides whether the delete commands work.
    CFVDoc receivedDoc() const
    {
        return *FolderSheet::receivedFilesDocument(m_data->path(), QStringLiteral("ALI"));
    }

    // Starts a sheet and lets events run until it has stopped loading, for at most 10 seconds. A
    // timeout only logs a warning and the sheet is still returned, so the failure shows up in the
    // caller's own checks. The default user may print.
    std::unique_ptr<TestSheet> loadedSheet(const CFVDoc &doc, const LoginUser &user = userWithPrint(true))
    {
        auto sheet = std::make_unique<TestSheet>(m_appDir.path(), m_data->path(), user, doc);
        sheet->start();
        if (!QTest::qWaitFor([&] { return !sheet->isLoading(); }, 10000))
            qWarning("the sheet did not finish loading");
        return sheet;
    }

    // Reads back the picture a cell shows. Comparing two QImages takes their format into account,
    // and a pixmap may come back in another one, so it is converted to RGB32 first. A missing item
    // or a cell without a picture gives a null image.
    static QImage cellImage(const CGridCtrl *grid, int row, int column)
    {
        const QTableWidgetItem *cell = grid->item(row, column);
        return cell ? cell->data(Qt::DecorationRole).value<QPixmap>().toImage().convertToFormat(QImage::Format_RGB32)
                    : QImage();
    }

    // Shared by all tests and only read after initTestCase() has filled it.
    QTemporaryDir m_appDir;
    // Held by pointer so that init() can swap in a fresh folder; the old one is removed from disk
    // when it is replaced.
    std::unique_ptr<QTemporaryDir> m_data;
};

// Supplies a main() with a QApplication, which the widgets need. The generated moc file is
// included after it because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(tst_CFT)
#include "tst_cft.moc"
