#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "../DropFiles.h"
#include "AttachmentPicking.h"
#include "CGridCtrl.h"
#include "CardClassList.h"
#include "CardFilesGrid.h"
#include "CardPalette.h"

namespace {

// Answers the pick dialogs with prepared paths and records the messages.
class RecordingFilesGrid final : public CardFilesGrid
{
public:
    using CardFilesGrid::CardFilesGrid;
    // Stays set between picks, so calling pickFiles twice offers the same files again.
    QStringList files;
    // An empty string stands for a cancelled dialog.
    QString folder;
    // Collects messages over the whole slot in the order shown, so a comparison covers every
    // earlier pick as well.
    QStringList messages;

protected:
    QStringList chooseFiles() override { return files; }
    QString chooseFolder() override { return folder; }
    void showMessage(const QString &text) override { messages << text; }
};

// Stands in for the desktop's "open" of a file.
class OpenRecorder final : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // Must remain a slot taking one QUrl, because QDesktopServices calls it by its name.
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The attachment grid driven as the card dialog and the pick commands drive it.
class tst_CardFilesGrid final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingFilesGrid> m_files;
    // Read through the editing predicate when the grid asks, so a change here needs no further
    // call.
    bool m_editing = true;
    // Becomes the first part of stored names, as the 12 in "12&1&scan.jpg".
    int m_card = 12;

    RecordingFilesGrid &files() { return *m_files; }
    CGridCtrl *grid() { return m_files->grid(); }
    QString path(const QString &name) const { return m_dir->filePath(name); }

    // Returns the full path so that a call can stand directly in a pick list, or a null string if
    // the file cannot be opened.
    QString write(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path(name);
    }

    // Gathers a column from top to bottom, so one comparison checks the row count, the order and
    // the texts together.
    QStringList column(int c)
    {
        QStringList texts;
        for (int row = 0; row < grid()->rowCount(); ++row)
            texts << grid()->cellText(row, c);
        return texts;
    }

    QList<int> rowHeights()
    {
        QList<int> heights;
        for (int row = 0; row < grid()->rowCount(); ++row)
            heights << grid()->rowHeight(row);
        return heights;
    }

    // A stored item of card 12 in volume Ser2 of the sandbox, with its copy in place.
    AttachmentRow storedItem(const QString &name, int item, int rowKey)
    {
        // Item 1 named scan.jpg becomes "12&1&scan.jpg". The card number is fixed here, while
        // pathAt takes it from m_card. The name is appended after arg has run, so a percent sign
        // in it cannot be taken for a placeholder.
        write(QStringLiteral("FileServer/Ser2/12&%1&").arg(item) + name, "stored");
        AttachmentRow row;
        row.archived = true;
        row.name = name;
        row.storedFolder = path(QStringLiteral("FileServer/Ser2"));
        row.itemNumber = item;
        row.rowKey = rowKey;
        // The length of the word "stored" written above.
        row.size = 6;
        row.classMarks = QStringLiteral("@3@12@");
        row.description = QStringLiteral("شرح ") + name;
        row.keywords = QStringLiteral("عقد");
        return row;
    }

    void doubleClick(int row, int c)
    {
        // The cell must be inside the viewport, or its centre would be a point where the click
        // cannot reach it.
        grid()->scrollTo(grid()->model()->index(row, c));
        const QPoint centre = grid()->visualRect(grid()->model()->index(row, c)).center();
        // An item view accepts a double-click only on the cell that was pressed just before, so a
        // plain click goes first.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    }

private Q_SLOTS:
    // Set before the first widget exists, so the grids of all slots are laid out from right to
    // left.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_editing = true;
        m_card = 12;
        m_files = std::make_unique<RecordingFilesGrid>();
        m_files->setEditingPredicate([this] { return m_editing; });
        m_files->setCardNumberProvider([this] { return m_card; });
        m_files->resize(800, 400);
        m_files->show();
        // Clicks and cell geometry need a window that is really on screen, so the slot does not
        // start before that.
        QVERIFY(QTest::qWaitForWindowExposed(m_files.get()));
    }

    // The grid goes first; its sandbox folder lasts until the next init replaces it.
    void cleanup() { m_files.reset(); }

    void columns()
    {
        QCOMPARE(grid()->gridId(), 94);
        QVERIFY(!grid()->accessibleName().isEmpty());
        // Names and folders read left to right; the description and keywords right to left.
        for (const int column : {5, 6, 7})
            QVERIFY2(grid()->isColumnLeftToRight(column), qPrintable(QString::number(column)));
        for (const int column : {2, 3})
            QVERIFY(!grid()->isColumnLeftToRight(column));
        QCOMPARE(grid()->columnCount(), 12);
        QStringList headers;
        for (int c = 0; c < 12; ++c)
            headers << grid()->horizontalHeaderItem(c)->text();
        QCOMPARE(headers, (QStringList{"", "التصنيفات", "شرح", "كلمات مفتاحية", "الحجم", "المسار",
                                       "المسار", "الملف", "", "", "", ""}));
        const QMap<int, int> widths{{0, 40}, {2, 150}, {3, 140}, {4, 60}, {7, 140}};
        const QFontMetrics metrics = grid()->horizontalHeader()->fontMetrics();
        for (int c = 0; c < 12; ++c) {
            QCOMPARE(grid()->isColumnHidden(c), !widths.contains(c));
            if (!widths.contains(c))
                continue;
            QVERIFY(grid()->columnWidth(c) >= widths[c]);
            QVERIFY2(grid()->columnWidth(c) > metrics.horizontalAdvance(headers.at(c)), qPrintable(headers.at(c)));
        }
        const Qt::Alignment alignment = grid()->horizontalHeader()->defaultAlignment();
        QVERIFY(alignment & Qt::AlignRight);
        QVERIFY(alignment & Qt::AlignAbsolute);
        QCOMPARE(grid()->horizontalHeader()->textElideMode(), Qt::ElideRight);
        QVERIFY(grid()->horizontalHeader()->height() >= 25);
    }

    // The same file twice: the same-name-and-size message, the first row's description painted, and the
    // file added again.
    void pickSameFileTwice()
    {
        const QString u = write(QStringLiteral("in/scan.jpg"), "picture bytes");
        files().files = {u};
        files().pickFiles();
        QVERIFY(files().messages.isEmpty());
        files().pickFiles();
        QCOMPARE(files().messages, QStringList{AttachmentPicking::sameSizeMessage(u, u)});
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->cellBackground(0, 2), CardPalette::archivedRow());
        QCOMPARE(grid()->cellBackground(1, 2), QColor());
        QCOMPARE(column(0), (QStringList{"1", "2"}));
        QCOMPARE(column(7), (QStringList{"scan.jpg", "scan.jpg"}));
        QCOMPARE(column(6), (QStringList{path("in") + '/', path("in") + '/'}));
        QCOMPARE(column(4), (QStringList{"13", "13"}));
        QCOMPARE(rowHeights(), (QList<int>{40, 40}));
        QVERIFY(!files().rows().at(1).archived);
    }

    // Same name, other bytes of the same size: both messages; nothing painted. Several files
    // in one pick are checked against each other too.
    void pickSameNameOtherFile()
    {
        const QString first = write(QStringLiteral("a/scan.jpg"), "abc");
        const QString second = write(QStringLiteral("b/scan.jpg"), "abd");
        files().files = {first, second};
        files().pickFiles();
        QCOMPARE(files().messages,
                 (QStringList{AttachmentPicking::sameSizeMessage(second, first),
                              AttachmentPicking::differentFileMessage(second, 1)}));
        QCOMPARE(grid()->cellBackground(0, 2), QColor());
        QCOMPARE(grid()->rowCount(), 2);
    }

    // A saved web page counts its "_files" folder; a plain file only itself.
    void pickWebPage()
    {
        const QString page = write(QStringLiteral("web/page.htm"), QByteArray(100, 'h'));
        write(QStringLiteral("web/page_files/a.css"), QByteArray(20, 'c'));
        write(QStringLiteral("web/page_files/img/b.png"), QByteArray(3, 'p'));
        const QString plain = write(QStringLiteral("web/notes"), QByteArray(9, 'n'));
        // This folder is a decoy: "notes" is no web page, so its 50 bytes must not be counted.
        write(QStringLiteral("web/notes_files/x"), QByteArray(50, 'x'));
        files().files = {page, plain};
        files().pickFiles();
        // The page gives 100 + 20 + 3 = 123, including the file one level further down.
        QCOMPARE(column(4), (QStringList{"123", "9"}));
        QVERIFY(files().messages.isEmpty());
    }

    // A folder row: FolderSize, grey row-number cell, image 1; a repeated name says so and
    // is added all the same; a cancelled pick adds nothing.
    void pickFolder()
    {
        write(QStringLiteral("docs/contracts/a.pdf"), QByteArray(40, 'a'));
        write(QStringLiteral("docs/contracts/sub/b.pdf"), QByteArray(2, 'b'));
        write(QStringLiteral("docs/contracts/.git/c"), QByteArray(500, 'c'));
        files().folder = path(QStringLiteral("docs/contracts"));
        files().pickFolder();
        QVERIFY(files().messages.isEmpty());
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(grid()->cellText(0, 7), QStringLiteral("contracts"));
        QCOMPARE(grid()->cellText(0, 6), path(QStringLiteral("docs")) + '/');
        // 40 + 2 bytes; the 500 bytes under .git are skipped.
        QCOMPARE(grid()->cellText(0, 4), QStringLiteral("42"));
        QCOMPARE(grid()->cellBackground(0, 0), CardPalette::folderRow());
        QVERIFY(!grid()->item(0, 0)->data(Qt::DecorationRole).isNull());
        const AttachmentRow row = files().rows().at(0);
        // folderRow and withIcon are separate flags. A picked folder has both, whereas a stored
        // folder item comes back with the icon alone.
        QVERIFY(row.folderRow);
        QVERIFY(row.withIcon);
        QVERIFY(!row.archived);
        QCOMPARE(files().pathAt(0), path(QStringLiteral("docs/contracts")));

        // The folder is still set from the first pick, so this repeats it.
        files().pickFolder();
        QCOMPARE(files().messages, QStringList{QStringLiteral("  موجود  contracts   ")});
        QCOMPARE(grid()->rowCount(), 2);

        // With a cleared path the pick counts as cancelled, and the two rows stay as they are.
        files().folder.clear();
        files().pickFolder();
        QCOMPARE(grid()->rowCount(), 2);
    }

    // ShowCard's rows: 22 pixels and light blue until renumbered; read back whole; archived
    // rows resolve to their stored names for the card.
    void archivedRows()
    {
        const AttachmentRow scan = storedItem(QStringLiteral("scan.jpg"), 1, 40);
        AttachmentRow folder = storedItem(QStringLiteral("contracts"), 2, 41);
        // For a stored item this flag alone brings the image; folderRow stays false.
        folder.withIcon = true;
        files().appendArchivedRow(scan);
        files().appendArchivedRow(folder);
        // Checked before renumber, which raises the rows from 22 to 40 pixels and fills in the row
        // numbers.
        QCOMPARE(rowHeights(), (QList<int>{22, 22}));
        QCOMPARE(grid()->cellBackground(0, 0), CardPalette::archivedRow());
        QVERIFY(grid()->item(0, 0)->data(Qt::DecorationRole).isNull());
        QVERIFY(!grid()->item(1, 0)->data(Qt::DecorationRole).isNull());
        files().renumber();
        QCOMPARE(rowHeights(), (QList<int>{40, 40}));
        QCOMPARE(column(0), (QStringList{"1", "2"}));

        const QList<AttachmentRow> rows = files().rows();
        QCOMPARE(rows.size(), 2);
        // Every field is compared because the grid must carry a row unharmed from
        // appendArchivedRow to rows(): a lost key or item number would make a later save or path
        // address the wrong item.
        for (const auto &[got, want] : {std::pair{rows[0], scan}, std::pair{rows[1], folder}}) {
            QCOMPARE(got.archived, true);
            QCOMPARE(got.name, want.name);
            QCOMPARE(got.storedFolder, want.storedFolder);
            QCOMPARE(got.itemNumber, want.itemNumber);
            QCOMPARE(got.rowKey, want.rowKey);
            QCOMPARE(got.size, want.size);
            QCOMPARE(got.classMarks, want.classMarks);
            QCOMPARE(got.description, want.description);
            QCOMPARE(got.keywords, want.keywords);
            QCOMPARE(got.withIcon, want.withIcon);
            QCOMPARE(got.folderRow, false);
        }
        QCOMPARE(files().pathAt(0), path(QStringLiteral("FileServer/Ser2/12&1&scan.jpg")));
        // The card number is asked for when the path is built, so rows already in the grid follow
        // the change. Only the path is computed here; no such file exists.
        m_card = 7;
        QCOMPARE(files().pathAt(1), path(QStringLiteral("FileServer/Ser2/7&2&contracts")));
    }

    // The archiving result flows back into a picked row.
    void markArchived()
    {
        files().files = {write(QStringLiteral("in/a.pdf"), "pdf")};
        files().pickFiles();
        // The values are the stored folder, the item number and the row key, in that order.
        files().markArchived(0, path(QStringLiteral("FileServer/Ser3")), 4, 31);
        const AttachmentRow row = files().rowAt(0);
        QVERIFY(row.archived);
        QCOMPARE(row.itemNumber, 4);
        QCOMPARE(row.rowKey, 31); // Save tells the stored row by it
        // The path no longer leads to the source in "in" but to the stored copy, using the item
        // number just given.
        QCOMPARE(files().pathAt(0), path(QStringLiteral("FileServer/Ser3/12&4&a.pdf")));
    }

    // Only the description and keywords are typed in, and only while the grid is editable;
    // rows() returns what was typed.
    void typingDescriptions()
    {
        files().files = {write(QStringLiteral("in/a.pdf"), "pdf")};
        files().pickFiles();
        files().setEditable(false);
        QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
        files().setEditable(true);
        QVERIFY(grid()->editTriggers() != QAbstractItemView::NoEditTriggers);
        // The edit triggers cover the grid as a whole; the item flags restrict typing to columns 2
        // and 3.
        for (int c = 0; c < 12; ++c)
            QCOMPARE(bool(grid()->item(0, c)->flags() & Qt::ItemIsEditable), c == 2 || c == 3);

        grid()->setCurrentCell(0, 2);
        grid()->editItem(grid()->item(0, 2));
        // The open editor is a child widget somewhere below the grid, so it exists only after
        // editItem.
        auto *editor = grid()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("عقد ايجار")); // keyClicks types ASCII only
        QTest::keyClick(editor, Qt::Key_Return);
        // Return makes the delegate commit through the event loop, so the text arrives a little
        // later and has to be waited for.
        QTRY_COMPARE(files().rows().at(0).description, QStringLiteral("عقد ايجار"));
    }

    // A row handed over from outside is still marked so when the card reads its rows back
    // (the store checks such rows again); a picked one is not.
    void handedOverRowsKeepTheirOrigin()
    {
        AttachmentRow handed;
        handed.name = QStringLiteral("scan.jpg");
        handed.sourceFolder = path(QStringLiteral("basket")) + '/';
        handed.fromOutside = true;
        files().appendRow(handed);
        files().files = {write(QStringLiteral("in/a.pdf"), "pdf")};
        files().pickFiles();
        QCOMPARE(files().rows().size(), 2);
        QVERIFY(files().rows().at(0).fromOutside);
        QVERIFY(!files().rows().at(1).fromOutside);
    }

    // Delete and enter-text act on the focused row only while the card is being edited.
    void rowCommandsFollowEditing()
    {
        files().files = {write(QStringLiteral("in/a.txt"), "a"), write(QStringLiteral("in/b.txt"), "b"),
                         write(QStringLiteral("in/c.txt"), "c")};
        files().pickFiles();
        QSignalSpy enterText(&files(), &CardFilesGrid::enterTextRequested);
        grid()->setCurrentCell(1, 7);

        // The focused row is valid in both halves of the slot, so only the editing state can
        // explain the different outcome.
        m_editing = false;
        files().deleteFocused();
        files().enterTextFocused();
        QCOMPARE(grid()->rowCount(), 3);
        QCOMPARE(enterText.count(), 0);

        m_editing = true;
        files().enterTextFocused();
        QCOMPARE(enterText.count(), 1);
        // The signal carries the zero-based row, not the number displayed in column 0.
        QCOMPARE(enterText.first().first().toInt(), 1);
        files().deleteFocused();
        QCOMPARE(column(7), (QStringList{"a.txt", "c.txt"}));
        // The numbers close up after the deletion: c.txt moves from 3 to 2.
        QCOMPARE(column(0), (QStringList{"1", "2"}));
    }

    // View opens the row's file (the stored copy of an archived row) with the desktop; a
    // missing file is reported instead.
    void viewOpensThePath()
    {
        OpenRecorder recorder;
        // Catches file URLs inside the process, so no desktop program starts.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
        files().appendArchivedRow(storedItem(QStringLiteral("scan.jpg"), 3, 50));
        files().files = {write(QStringLiteral("in/gone.txt"), "x")};
        files().pickFiles();
        // Removed only after the pick, so the row exists while its file does not.
        QVERIFY(QFile::remove(path(QStringLiteral("in/gone.txt"))));

        grid()->setCurrentCell(0, 7);
        files().viewFocused();
        QCOMPARE(recorder.opened, QList<QUrl>{QUrl::fromLocalFile(path(QStringLiteral("FileServer/Ser2/12&3&scan.jpg")))});
        QVERIFY(files().messages.isEmpty());

        grid()->setCurrentCell(1, 7);
        files().viewFocused();
        // The count is unchanged: the missing file was reported without being handed to the
        // desktop.
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(files().messages.size(), 1);
        QVERIFY(files().messages.first().contains(path(QStringLiteral("in/gone.txt"))));
        // The handler applies to the whole process and must not stay in force for later slots.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    // A double-click on the row number of an archived row asks for its memo; other cells and
    // rows not yet archived do not.
    void memoFromArchivedRowNumber()
    {
        // Asking for the memo does not depend on the card being edited.
        m_editing = false;
        files().appendArchivedRow(storedItem(QStringLiteral("scan.jpg"), 3, 77));
        files().files = {write(QStringLiteral("in/a.txt"), "a")};
        files().pickFiles();
        QSignalSpy memo(&files(), &CardFilesGrid::memoRequested);
        // The right column on a row not yet archived, then an archived row in the wrong column:
        // each condition is tested alone.
        doubleClick(1, 0);
        doubleClick(0, 2);
        QCOMPARE(memo.count(), 0);
        doubleClick(0, 0);
        QCOMPARE(memo.count(), 1);
        // Row key first, then item number.
        QCOMPARE(memo.first(), (QVariantList{77, 3}));
    }

    // Both card grids in one right-to-left window: the row-number and code columns stand at the
    // right edge. MARQELO_CARDGRIDS_SCREENSHOT names a file for a picture of it.
    // Files and folders dragged from the file manager onto the grid are announced for the card
    // dialog, in their order, as copies (the file manager keeps them); addresses that are no
    // local files are not taken, and a drag of nothing but those is refused at its entry.
    void dropFromTheFileManager()
    {
        const QString file = write(QStringLiteral("scan.jpg"), "picture");
        QVERIFY(QDir().mkpath(path(QStringLiteral("Letters"))));
        QSignalSpy dropped(&files(), &CardFilesGrid::filesDropped);
        const DropFiles::Taken taken = DropFiles::drop(
            grid()->viewport(), {QStringLiteral("https://example.org/a.pdf"), file, path(QStringLiteral("Letters/"))});
        QVERIFY(taken.entered);
        QVERIFY(taken.dropped);
        QCOMPARE(dropped.size(), 1);
        QCOMPARE(dropped.constFirst().constFirst().toStringList(), (QStringList{file, path(QStringLiteral("Letters"))}));
        QCOMPARE(grid()->rowCount(), 0); // the dialog decides whether the card takes them

        QVERIFY(!DropFiles::drop(grid()->viewport(), {QStringLiteral("https://example.org/a.pdf")}).entered);
        QCOMPARE(dropped.size(), 1);
    }

    // Both card grids in one right-to-left window: the row-number and code columns stand at the
    // right edge. MARQELO_CARDGRIDS_SCREENSHOT names a file for a picture of it.
    void rightToLeftWindow()
    {
        QWidget window;
        window.setWindowTitle(QStringLiteral("بطاقة"));
        // The window owns both grids and destroys them when the slot ends.
        auto *classes = new CardClassList(&window);
        auto *attachments = new CardFilesGrid(&window);
        auto *layout = new QHBoxLayout(&window);
        layout->addWidget(classes);
        layout->addWidget(attachments, 1);
        classes->addClass(QStringLiteral("3"), QStringLiteral("عقود"));
        classes->addClass(QStringLiteral("12"), QStringLiteral("عقود الايجار"));
        attachments->appendArchivedRow(storedItem(QStringLiteral("scan.jpg"), 1, 40));
        AttachmentRow picked;
        picked.name = QStringLiteral("contracts");
        // Gives the sandbox folder with a closing slash, the form that pickFolder also stores.
        picked.sourceFolder = path(QString()) + '/';
        picked.size = 1234;
        picked.folderRow = picked.withIcon = true;
        attachments->appendRow(picked);
        window.resize(1100, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(window.isRightToLeft());
        for (CGridCtrl *grid : {classes->grid(), attachments->grid()}) {
            QVERIFY(grid->isRightToLeft());
            // Positions count from the left, so a larger value for column 0 means it stands
            // further right than column 2.
            QVERIFY(grid->columnViewportPosition(0) > grid->columnViewportPosition(2));
        }
        // Without the variable no picture is written and the slot ends with the layout checks.
        if (const QString shot = qEnvironmentVariable("MARQELO_CARDGRIDS_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(window.grab().save(shot));
    }
};

// Widgets need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(tst_CardFilesGrid)
#include "tst_cardfilesgrid.moc"
