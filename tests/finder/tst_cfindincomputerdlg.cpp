/*
 * Drives the finder window as a user would: child widgets, looked up by object name, are filled
 * and clicked, and the outcome is read from the result model, the status label and recorded calls.
 * TestableFinder records messages and property requests instead of showing them, FakeOpener
 * records what would be opened, and handOver() plays the card where no real one is built. A search
 * runs on its own thread, so rows are compared only after searchFinished has arrived through the
 * event loop. init() gives each test a new folder and an empty hand-over record.
 */
#include "../DropFiles.h"
#include "AttachmentPicking.h"
#include "CFindInComputerDlg.h"

#include "../WidgetFit.h"
#include "../cards/CardFixture.h"
#include "CCardDlg.h"
#include "CardFilesGrid.h"
#include "Cp1256.h"
#include "DesktopOpener.h"
#include "FoundFilesList.h"
#include "LoginUser.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <algorithm>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The search-in-the-computer window: its fields, the search on its worker thread and the
// list modes, cancel, the double-clicks, and the hand-over of the selection to the card.
namespace {

// The dialog takes ownership of the opener, so the records are kept in lists that belong to the
// test and are reached through pointers.
class FakeOpener final : public DesktopOpener
{
public:
    // Must be set before the first open, because both overrides write through it unchecked.
    // openedLocal may stay null when a test doesn't care about the bytes.
    QStringList *opened = nullptr;
    QList<QByteArray> *openedLocal = nullptr;
    QString open(const QString &path) override
    {
        *opened << path;
        return {};
    }
    // Notes the shown path in the same list as open(), so a test can count openings without
    // knowing which of the two the window chose.
    QString openLocal(const QByteArray &localPath, const QString &shownPath) override
    {
        *opened << shownPath;
        if (openedLocal)
            *openedLocal << localPath;
        return {};
    }
};

// The overrides return at once, so a test goes straight on with no dialog to answer.
class TestableFinder final : public CFindInComputerDlg
{
public:
    using CFindInComputerDlg::CFindInComputerDlg;

    QStringList messages;
    QStringList properties;
    // Runs parallel to properties: entry i of both comes from the same request.
    QList<QByteArray> propertiesLocal;
    // What chooseFolder() answers; empty plays a cancelled picker.
    QString folderAnswer;

protected:
    void showMessage(const QString &text) override { messages << text; }
    QString chooseFolder() override { return folderAnswer; }
    void showProperties(const QString &path, const QByteArray &localPath) override
    {
        properties << path;
        propertiesLocal << localPath;
    }
};

// Creates missing parent folders first, so a path such as "sub/notes" needs no preparation. The
// file is closed on return, which puts its content on disk before a search can read it.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(content);
}

// Searches at any depth and needs both the object name and the type to match; otherwise the result
// is null. The names in these tests must therefore follow those the window gives its widgets.
template<typename T>
T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

QTableView *list(QWidget *dialog)
{
    return child<QTableView>(dialog, "list1006");
}

// A tooltip, when there is one, is taken as the whole status, so a label that shows a shortened
// text can still be compared with the full one.
QString statusOf(QWidget *dialog)
{
    auto *status = child<QLabel>(dialog, "static1011");
    return status->toolTip().isEmpty() ? status->text() : status->toolTip();
}

// Sorted because the order in which folders are walked is not what these tests check. Capitals
// sort before small letters, so "README" comes before "report.docx" and the expected lists must be
// written that way.
QStringList rowPaths(const CFindInComputerDlg &dlg)
{
    QStringList paths;
    for (int row = 0; row < dlg.results()->rowCount(); ++row)
        paths << dlg.results()->fullPath(row);
    paths.sort();
    return paths;
}

// Runs a search to its end through the window's own button.
bool search(CFindInComputerDlg &dlg, const QString &folder, const QString &name)
{
    child<QLineEdit>(&dlg, "edit1002")->setText(folder);
    child<QLineEdit>(&dlg, "edit1001")->setText(name);
    // Listens before the click so that the end cannot be missed.
    QSignalSpy finished(&dlg, &CFindInComputerDlg::searchFinished);
    QTest::mouseClick(child<QPushButton>(&dlg, "button1041"), Qt::LeftButton);
    // isSearching() is asked right after the click: if the window refused to start, the result is
    // false at once instead of after a 30 second wait. The wait runs the event loop, through which
    // the worker's hits and its end arrive.
    return dlg.isSearching() && finished.wait(30000);
}

// 6000 small files in 150 folders, enough work that a stop asked for at the first row comes long
// before the natural end.
void makeBigTree(const QString &root)
{
    for (int f = 0; f < 150; ++f)
        for (int i = 0; i < 40; ++i)
            writeFile(root + QStringLiteral("/d%1/f%2.txt").arg(f).arg(i), "x");
}

} // namespace

class tst_CFindInComputerDlg : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test, so each window is laid out from right to left from its
    // creation.
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
    }

    // Runs before each test and each data row. Replacing the pointer deletes the previous folder
    // with its files, and m_accept is restored because okHandsTheSelectionOver() may leave it
    // false.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_handed.clear();
        m_accept = true;
    }

    void opensAsTheFormSays()
    {
        TestableFinder dlg(handOver());
        dlg.show();
        // Sizes and cut texts are measured further down, which needs a window that is laid out and
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("بحث في الكمبيوتر"));
        QVERIFY(dlg.isRightToLeft());
        QVERIFY(child<QCheckBox>(&dlg, "check1000")->isChecked());
        QVERIFY(!child<QCheckBox>(&dlg, "check1007")->isChecked());
        for (const char *name : {"edit1008", "edit1009"}) {
            QCOMPARE(child<QLineEdit>(&dlg, name)->text(), QStringLiteral("0"));
            QVERIFY(!child<QLineEdit>(&dlg, name)->isEnabled());
        }
        // Replace is the mode a new window starts in; listModes() relies on it for its first two
        // searches.
        QVERIFY(child<QRadioButton>(&dlg, "radio1013")->isChecked());
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(0));
        // The size box enables and disables both bounds together.
        child<QCheckBox>(&dlg, "check1007")->click();
        QVERIFY(child<QLineEdit>(&dlg, "edit1008")->isEnabled() && child<QLineEdit>(&dlg, "edit1009")->isEnabled());
        child<QCheckBox>(&dlg, "check1007")->click();
        QVERIFY(!child<QLineEdit>(&dlg, "edit1008")->isEnabled() && !child<QLineEdit>(&dlg, "edit1009")->isEnabled());

        QHeaderView *header = list(&dlg)->horizontalHeader();
        // The form's widths, or more where the font needs it for a whole size or time.
        for (int column = 0; column < FoundFilesList::ColumnCount; ++column)
            QVERIFY(header->sectionSize(column) >= FoundFilesList::ColumnWidths[column]);
        // Name and folder must have exactly the form's width: only the size and time columns may
        // grow with the font.
        QCOMPARE(header->sectionSize(FoundFilesList::NameColumn), 150);
        QCOMPARE(header->sectionSize(FoundFilesList::FolderColumn), 200);
        QCOMPARE(list(&dlg)->selectionMode(), QAbstractItemView::ExtendedSelection);

        // Each entry describes a text that doesn't fit its widget; they are joined so that a
        // failure shows all of them together.
        const QStringList cut = WidgetFit::cutTexts(&dlg);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // Every field is named by its label; every button has a name for screen readers.
        for (const char *name : {"edit1002", "edit1001", "edit1003", "edit1008", "edit1009"}) {
            QWidget *field = child<QWidget>(&dlg, name);
            const auto labels = dlg.findChildren<QLabel *>();
            // The link checked is the label's buddy, which also moves the focus to the field when
            // the label's shortcut is pressed. A label that merely stands beside the field doesn't
            // count.
            const auto it = std::find_if(labels.cbegin(), labels.cend(), [field](QLabel *l) { return l->buddy() == field; });
            QVERIFY2(it != labels.cend(), name);
            QVERIFY2(WidgetFit::labelLeadsField(*it, field, &dlg), name);
        }
        for (const char *name : {"button1004", "button1041", "button1"})
            QVERIFY2(!child<QPushButton>(&dlg, name)->accessibleName().isEmpty(), name);
    }

    void nameSearchFillsTheList()
    {
        // The two sizes lie on either side of the switch from bytes to kilobytes: 10240 reads "10
        // KB" and 10239 reads "10239 B".
        writeFile(m_dir->filePath(QStringLiteral("xabcx.txt")), QByteArray(10240, 'a'));
        writeFile(m_dir->filePath(QStringLiteral("ABC.doc")), QByteArray(10239, 'a'));
        writeFile(m_dir->filePath(QStringLiteral("other.txt")), "x");
        TestableFinder dlg(handOver());
        dlg.show();
        // "abc" must match in the middle of a name and in other case, so both "xabcx.txt" and
        // "ABC.doc" are hits.
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("abc")));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath("ABC.doc"), m_dir->filePath("xabcx.txt")}));
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(2));
        QCOMPARE(child<QPushButton>(&dlg, "button1041")->text(), QStringLiteral("بحث"));
        for (int row = 0; row < 2; ++row) {
            // Shown as left-to-right isolates inside the right-to-left list.
            const auto cell = [&](int column) {
                // Takes off the two invisible marks that open and close the isolate; with them the
                // text would not equal the plain path or size.
                return dlg.results()->index(row, column).data().toString().remove(QChar(0x2066)).remove(QChar(0x2069));
            };
            QCOMPARE(cell(FoundFilesList::FolderColumn), m_dir->path() + QLatin1Char('/'));
            // Either file may be in either row, so the expected size is chosen by the name found
            // there.
            QCOMPARE(cell(FoundFilesList::SizeColumn),
                     cell(FoundFilesList::NameColumn) == QStringLiteral("ABC.doc") ? QStringLiteral("10239 B")
                                                                                    : QStringLiteral("10 KB"));
            QCOMPARE(cell(FoundFilesList::ModifiedColumn),
                     FoundFilesList::timeText(QFileInfo(dlg.results()->fullPath(row)).lastModified()));
        }
        // Sizes and times are whole in their columns; a long folder is whole in its tooltip.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QStringList cut = WidgetFit::cutCells(list(&dlg));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Replace twice shows the hits once; Add with the same criteria changes nothing; Remove takes
    // them out again. The status counts the rows of the list, and after Add or Remove also what
    // the search found and how many of those it added or removed.
    void listModes()
    {
        writeFile(m_dir->filePath(QStringLiteral("a/abc1.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("abc2.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("other.txt")), "x");
        TestableFinder dlg(handOver());
        dlg.show();
        // An empty name matches every file, which gives the first list its three rows.
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QCOMPARE(dlg.results()->rowCount(), 3);
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("abc")));
        // Two, not five: starting a search in Replace mode empties the list before its hits
        // arrive.
        QCOMPARE(dlg.results()->rowCount(), 2);
        const QStringList two = rowPaths(dlg);
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(2));
        child<QRadioButton>(&dlg, "radio1014")->click();
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("abc")));
        QCOMPARE(rowPaths(dlg), two);
        // All counts appear together: 2 rows in the list, 2 found, none of them new.
        QCOMPARE(statusOf(&dlg), QStringLiteral("عدد النتائج: 2 (وجد البحث 2، أضيف منها 0)"));
        // Finds all three files, two of which are listed already, so only other.txt is added.
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QCOMPARE(dlg.results()->rowCount(), 3);
        QCOMPARE(statusOf(&dlg), QStringLiteral("عدد النتائج: 3 (وجد البحث 3، أضيف منها 1)"));
        child<QRadioButton>(&dlg, "radio1015")->click();
        // Finds the two abc files and takes both out, leaving one row from three.
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("abc")));
        QCOMPARE(rowPaths(dlg), QStringList{m_dir->filePath(QStringLiteral("other.txt"))});
        QCOMPARE(statusOf(&dlg), QStringLiteral("عدد النتائج: 1 (وجد البحث 2، حذف منها 2)"));
    }

    // The finder wraps the typed name in stars; "*.*" still finds every name, those without a
    // dot too.
    void starDotStarFindsEveryName()
    {
        for (const char *name : {"README", "Makefile", "report.docx", "sub/notes"})
            writeFile(m_dir->filePath(QString::fromLatin1(name)), "x");
        TestableFinder dlg(handOver());
        dlg.show();
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("*.*")));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath("Makefile"), m_dir->filePath("README"),
                                             m_dir->filePath("report.docx"), m_dir->filePath("sub/notes")}));
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(4));
    }

    void sizeBoundsInKilobytes()
    {
        // One byte below, exactly on, exactly on and one byte above the bounds of 1 and 2 KB. Both
        // bounds are inclusive, so 1024 and 2048 stay while 1023 and 2049 drop out.
        for (const int size : {1023, 1024, 2048, 2049})
            writeFile(m_dir->filePath(QStringLiteral("f%1").arg(size)), QByteArray(size, 'a'));
        TestableFinder dlg(handOver());
        dlg.show();
        child<QCheckBox>(&dlg, "check1007")->click();
        child<QLineEdit>(&dlg, "edit1008")->setText(QStringLiteral("1"));
        child<QLineEdit>(&dlg, "edit1009")->setText(QStringLiteral("2"));
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath("f1024"), m_dir->filePath("f2048")}));

        // An emptied bound is refused with a message; the list stays and nothing starts.
        child<QLineEdit>(&dlg, "edit1009")->clear();
        // Clicked directly rather than through search(), since no end will come to wait for.
        QTest::mouseClick(child<QPushButton>(&dlg, "button1041"), Qt::LeftButton);
        QVERIFY(!dlg.isSearching());
        QCOMPARE(dlg.messages, QStringList{FinderTexts::invalidSize()});
        // The rows of the search before, which the refused one must not have cleared.
        QCOMPARE(dlg.results()->rowCount(), 2);
    }

    void containedTextThroughTheWindow()
    {
        // Each letter is followed by a zero byte, which is how UTF-16 with the low byte first
        // stores ASCII text: 12 characters become 24 bytes.
        QByteArray utf16;
        for (const char c : QByteArray("Invoice 2024"))
            utf16 += QByteArray(1, c) + QByteArray(1, '\0');
        writeFile(m_dir->filePath(QStringLiteral("wide.txt")), utf16);
        writeFile(m_dir->filePath(QStringLiteral("plain.txt")), "an INVOICE 2024 here");
        writeFile(m_dir->filePath(QStringLiteral("none.txt")), "nothing");
        TestableFinder dlg(handOver());
        dlg.show();
        // Typed in small letters while the files have "Invoice" and "INVOICE", so case and
        // encoding are both put to the test.
        child<QLineEdit>(&dlg, "edit1003")->setText(QStringLiteral("invoice 2024"));
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath("plain.txt"), m_dir->filePath("wide.txt")}));
    }

    // «تحوي النص» looks inside Word and OpenDocument files through the installation's text
    // extractor; the window stays live meanwhile (the extractor runs on the search's thread).
    void containedTextInsideDocuments()
    {
        // Needed first, because QFile::copy() doesn't create the target's folder.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("letters"))));
        const QList<std::pair<const char *, const char *>> documents = {
            {"arabic.docx", "contract.docx"}, {"arabic.odt", "letter.odt"}, {"arabic.doc", "old.doc"}};
        for (const auto &[fixture, name] : documents)
            QVERIFY(QFile::copy(QStringLiteral(DOCUMENTS_DIR "/") + QLatin1String(fixture),
                                m_dir->filePath(QStringLiteral("letters/") + QLatin1String(name))));
        // Begins like a zip archive but holds no document. It must not be listed, nor keep the
        // search from reporting the three real ones.
        writeFile(m_dir->filePath(QStringLiteral("letters/other.docx")), "PK\x03\x04 not a document");
        TestableFinder dlg(handOver());
        // The extractor's folder comes from the environment, so this test depends on the variable
        // being set.
        dlg.setTextExtractor(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo"));
        dlg.show();
        child<QLineEdit>(&dlg, "edit1003")->setText(QStringLiteral("بالعالم"));
        QVERIFY(search(dlg, m_dir->filePath(QStringLiteral("letters")), QString()));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath("letters/contract.docx"), m_dir->filePath("letters/letter.odt"),
                                             m_dir->filePath("letters/old.doc")}));
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(3));
    }

    // While a document's text is read (which can take seconds), the status line names the
    // document and says how to stop; «الغاء» then ends the extractor at once.
    void readingADocumentShowsAndStops()
    {
        // The document gets a folder of its own; the extractor script and the file it writes lie
        // outside it, so the search doesn't meet them.
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("slow"))));
        const QString started = m_dir->filePath(QStringLiteral("extractor-started"));
        const QString extractor = m_dir->filePath(QStringLiteral("slow-wrindo"));
        // The shell writes its process number and then becomes the sleep through exec, keeping
        // that number. The number therefore belongs to the very process the window has to end,
        // which would otherwise run for ten minutes.
        writeFile(extractor, "#!/bin/sh\necho $$ > '" + QFile::encodeName(started) + "'\nexec sleep 600\n");
        QVERIFY(QFile::setPermissions(extractor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString document = m_dir->filePath(QStringLiteral("slow/long report.docx"));
        writeFile(document, "PK\x03\x04 a long document");
        TestableFinder dlg(handOver());
        dlg.setTextExtractor(extractor);
        dlg.show();
        // search() can't be used here, as it would wait for the end while this test must act in
        // the middle.
        child<QLineEdit>(&dlg, "edit1002")->setText(m_dir->filePath(QStringLiteral("slow")));
        child<QLineEdit>(&dlg, "edit1003")->setText(QStringLiteral("عقد"));
        QSignalSpy finished(&dlg, &CFindInComputerDlg::searchFinished);
        auto *button = child<QPushButton>(&dlg, "button1041");
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        // The waiting macros run the event loop while they poll, so the status can only appear if
        // the window stays responsive during the reading. The count is 0 because nothing has
        // matched yet.
        QTRY_COMPARE_WITH_TIMEOUT(statusOf(&dlg), FinderTexts::readingStatus(0, document), 10000);
        QFile pidFile(started);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const qint64 pid = pidFile.readAll().trimmed().toLongLong();
        // The same button cancels while a search is running.
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        // An unreadable number would become 0, and kill() with 0 addresses the test's own process
        // group, so the check below would mean nothing.
        QVERIFY(pid > 0);
        // Signal 0 delivers nothing and only asks whether the process exists. One that has ended
        // but is not yet reaped still counts as existing, so failure here proves both steps.
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid), 0) != 0, 5000); // ended and reaped
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(0));
    }

    // Cancel, Escape and the close box stop a running search; the rows found so far stay and
    // the status counts them. Only then do Escape and the close box close the window.
    void stoppingKeepsTheRowsFound_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel button") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("close box") << "close";
    }
    void stoppingKeepsTheRowsFound()
    {
        QFETCH(QString, how);
        makeBigTree(m_dir->path());
        TestableFinder dlg(handOver());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *button = child<QPushButton>(&dlg, "button1041");
        // Used twice: during the search, when it must only stop it, and afterwards, when Escape
        // and the close box must close the window.
        const auto stop = [&] {
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(button, Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(&dlg, Qt::Key_Escape);
            else
                dlg.close();
        };
        // Acts from inside the model's own signal, when an insertion leaves exactly one row. At
        // that moment the button must offer to cancel and OK must be disabled, and the window must
        // bear a stop asked for while rows are being added.
        connect(dlg.results(), &QAbstractItemModel::rowsInserted, this, [&] {
            if (dlg.results()->rowCount() == 1) {
                QCOMPARE(button->text(), QStringLiteral("الغاء"));
                QVERIFY(!child<QPushButton>(&dlg, "button1")->isEnabled());
                stop();
            }
        });
        QSignalSpy finished(&dlg, &CFindInComputerDlg::searchFinished);
        child<QLineEdit>(&dlg, "edit1002")->setText(m_dir->path());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(finished.wait(30000));
        // Escape and the close box were spent on the search, so the window is still open.
        QVERIFY(dlg.isVisible());
        const int found = finished.first().first().toInt();
        QVERIFY(found >= 1);
        // The list began empty and Replace appends every hit, so the number reported at the end
        // must equal the rows. A hit counted but not delivered would show here.
        QCOMPARE(dlg.results()->rowCount(), found);
        QCOMPARE(statusOf(&dlg), FinderTexts::foundStatus(found));
        QCOMPARE(button->text(), QStringLiteral("بحث"));
        QVERIFY(child<QPushButton>(&dlg, "button1")->isEnabled());
        QVERIFY(m_handed.isEmpty());
        // The button is left out because it now says search again, and clicking it would start a
        // new one.
        if (how != QLatin1String("cancel")) {
            stop();
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
        }
    }

    // OK hands the selected rows' full paths in list order; with nothing selected it hands an
    // empty list (the card only renumbers) and closes. A card busy storing refuses them: the
    // window says so and stays with its list and selection.
    void okHandsTheSelectionOver_data()
    {
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<bool>("cardTakes");
        // Row 2 is selected before row 0, yet the paths must arrive as row 0, then row 2.
        QTest::newRow("two rows chosen backwards") << QList<int>{2, 0} << true;
        QTest::newRow("nothing selected") << QList<int>{} << true;
        QTest::newRow("card busy storing") << QList<int>{1} << false;
    }
    void okHandsTheSelectionOver()
    {
        QFETCH(QList<int>, selectedRows);
        QFETCH(bool, cardTakes);
        for (const char *name : {"a.txt", "b.txt", "c.txt"})
            writeFile(m_dir->filePath(QString::fromLatin1(name)), "x");
        TestableFinder dlg(handOver());
        dlg.show();
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QTableView *view = list(&dlg);
        QStringList expected;
        // A sorted copy gives the expected order, while the selection below still follows the
        // order of the data.
        QList<int> ordered = selectedRows;
        std::sort(ordered.begin(), ordered.end());
        for (const int row : ordered)
            expected << dlg.results()->fullPath(row);
        // Select adds to what is selected instead of replacing it, and Rows extends it over all
        // columns; selectedRows() only counts rows selected in full.
        for (const int row : selectedRows)
            view->selectionModel()->select(dlg.results()->index(row, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        m_accept = cardTakes;
        QTest::mouseClick(child<QPushButton>(&dlg, "button1"), Qt::LeftButton);
        // One call with exactly this list. With nothing selected that is a single empty entry,
        // which differs from no call at all.
        QCOMPARE(m_handed, QList<QStringList>{expected});
        QCOMPARE(dlg.isVisible(), !cardTakes);
        if (cardTakes) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(dlg.messages.isEmpty());
        } else {
            // The message carries the reason the card gave, so the text returned by the hand-over
            // must reach the user.
            QCOMPARE(dlg.messages, QStringList{FinderTexts::handOverRefused(CardRefusal)});
            QCOMPARE(dlg.results()->rowCount(), 3);
            QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
        }
    }

    // Files and folders dragged from the file manager onto the list join it as found ones:
    // a path the list holds already is not added twice, and the count says how many it holds.
    void droppedFilesJoinTheList()
    {
        writeFile(m_dir->filePath(QStringLiteral("a.txt")), "x");
        // A separate folder, so the search below can't find these files and they can only enter
        // the list through the drop.
        QTemporaryDir desk;
        writeFile(desk.filePath(QStringLiteral("b.txt")), "bb");
        QVERIFY(QDir().mkpath(desk.filePath(QStringLiteral("Letters"))));
        TestableFinder dlg(handOver());
        dlg.show();
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("a.txt")));
        QCOMPARE(dlg.results()->rowCount(), 1);
        // Dropped on the viewport, the part of a table view that receives mouse and drag events.
        // Of the three paths a.txt is listed already, so the count goes from 1 to 3 and the new
        // rows follow in the order dropped.
        const DropFiles::Taken taken = DropFiles::drop(
            list(&dlg)->viewport(),
            {m_dir->filePath(QStringLiteral("a.txt")), desk.filePath(QStringLiteral("b.txt")), desk.filePath(QStringLiteral("Letters"))});
        QVERIFY(taken.entered && taken.dropped);
        QCOMPARE(dlg.results()->rowCount(), 3);
        QCOMPARE(dlg.results()->fullPath(1), desk.filePath(QStringLiteral("b.txt")));
        // A dropped folder gets the closing "/" that a folder found by a search carries.
        QCOMPARE(dlg.results()->fullPath(2), desk.filePath(QStringLiteral("Letters")) + QLatin1Char('/'));
        // contains() rather than equality, as the cell wraps its text in direction marks.
        QVERIFY(dlg.results()->data(dlg.results()->index(1, FoundFilesList::SizeColumn), Qt::DisplayRole)
                    .toString()
                    .contains(FoundFilesList::sizeText(2)));
        QCOMPARE(child<QLabel>(&dlg, "static1011")->text(), FinderTexts::foundStatus(3));
    }

    void doubleClicksOpenAndShowProperties()
    {
        writeFile(m_dir->filePath(QStringLiteral("a.txt")), "x");
        writeFile(m_dir->filePath(QStringLiteral("b.txt")), "x");
        TestableFinder dlg(handOver());
        QStringList opened;
        auto opener = std::make_unique<FakeOpener>();
        opener->opened = &opened;
        // The dialog now owns the opener, but its record stays readable through the local list.
        dlg.setDesktopOpener(std::move(opener));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(search(dlg, m_dir->path(), QString()));
        QTableView *view = list(&dlg);
        // visualRect() answers in viewport coordinates, hence the clicks go to the viewport too.
        // The second row is used so that opening always the first one would be noticed.
        const QPoint second = view->visualRect(dlg.results()->index(1, 0)).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(opened, QStringList{dlg.results()->fullPath(1)});
        QTest::mouseDClick(view->viewport(), Qt::RightButton, {}, second);
        QCOMPARE(dlg.properties, QStringList{dlg.results()->fullPath(1)});
        // Still one: the right double-click must show the properties without opening the file as
        // well.
        QCOMPARE(opened.size(), 1);
        // Below the last row there is no file to open.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, QPoint(5, view->viewport()->height() - 3));
        QCOMPARE(opened.size(), 1);
    }

    // A file whose name is in code page 1256 (unzip's names from Windows) is listed under its
    // Arabic name, opens and shows its properties through its name's bytes, and is not handed
    // to the card, which is told why; the other selected files are.
    void nameInAnOldCodePage()
    {
        // Built as bytes and created with open(), because QFile would encode a QString name as
        // UTF-8 and the old spelling would never reach the disk.
        const QByteArray file = QFile::encodeName(m_dir->path()) + '/' + Cp1256::encode(QStringLiteral("عقد.txt"));
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        // An ordinary UTF-8 name that also matches, to show that the old name holds back only
        // itself.
        writeFile(m_dir->filePath(QStringLiteral("عقد2.txt")), "x");
        TestableFinder dlg(handOver());
        QStringList opened;
        QList<QByteArray> openedLocal;
        auto opener = std::make_unique<FakeOpener>();
        opener->opened = &opened;
        opener->openedLocal = &openedLocal;
        dlg.setDesktopOpener(std::move(opener));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(search(dlg, m_dir->path(), QStringLiteral("عقد")));
        QCOMPARE(rowPaths(dlg), (QStringList{m_dir->filePath(QStringLiteral("عقد.txt")), m_dir->filePath(QStringLiteral("عقد2.txt"))}));
        // The rows may come in either order, so the row of the old name is looked up.
        const int row = dlg.results()->nameAt(0) == QStringLiteral("عقد.txt") ? 0 : 1;
        // The exact bytes must survive the search: the shown Arabic text encodes to other bytes
        // and would name a file that doesn't exist.
        QCOMPARE(dlg.results()->localPath(row), file);

        QTableView *view = list(&dlg);
        const QPoint at = view->visualRect(dlg.results()->index(row, 0)).center();
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(openedLocal, QList<QByteArray>{file});
        QTest::mouseDClick(view->viewport(), Qt::RightButton, {}, at);
        QCOMPARE(dlg.propertiesLocal, QList<QByteArray>{file});

        view->selectAll();
        QTest::mouseClick(child<QPushButton>(&dlg, "button1"), Qt::LeftButton);
        // Both rows were selected, but a single hand-over took place, with the second file only.
        QCOMPARE(m_handed, QList<QStringList>{{m_dir->filePath(QStringLiteral("عقد2.txt"))}});
        QCOMPARE(dlg.messages, QStringList{FinderTexts::namesNotHandedOver({m_dir->filePath(QStringLiteral("عقد.txt"))})});
    }

    void browseWritesTheChosenFolder()
    {
        TestableFinder dlg(handOver());
        auto *folder = child<QLineEdit>(&dlg, "edit1002");
        // Set before the click, since the button's handler asks chooseFolder() at once.
        dlg.folderAnswer = m_dir->path();
        QTest::mouseClick(child<QPushButton>(&dlg, "button1004"), Qt::LeftButton);
        QCOMPARE(folder->text(), m_dir->path());
        // Cancelling the picker keeps the folder that was there.
        dlg.folderAnswer.clear();
        QTest::mouseClick(child<QPushButton>(&dlg, "button1004"), Qt::LeftButton);
        QCOMPARE(folder->text(), m_dir->path());
    }

    // The real card takes the hand-over: a saved web page counts its "_files" folder, a found
    // folder becomes a folder row, and a file the card already holds is announced and added.
    void handOverToTheCard()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        LoginUser user;
        user.name = user.storedName = QStringLiteral("ALI");
        user.docAdd = user.docDelete = user.docModify = 7;
        user.classList = QStringLiteral("@7@");
        CCardDlg card(fx.appDir(), fx.dataDir(), fx.serverDir(), user, nullptr);
        const QString src = m_dir->filePath(QStringLiteral("src"));
        writeFile(src + QStringLiteral("/page.htm"), QByteArray(100, 'h'));
        writeFile(src + QStringLiteral("/page_files/a.png"), QByteArray(200, 'p'));
        writeFile(src + QStringLiteral("/page_files/sub/b.css"), QByteArray(50, 'c'));
        writeFile(src + QStringLiteral("/.kept/note.txt"), QByteArray(7, 'n'));
        writeFile(src + QStringLiteral("/doc.txt"), QByteArray(30, 'd'));
        // Puts doc.txt on the card beforehand, so that the finder's hand-over brings it a second
        // time.
        QVERIFY(card.appendFiles({src + QStringLiteral("/doc.txt")}));

        // Follows the contract of a hand-over: an empty string means the files were taken, any
        // other text is the reason for the refusal.
        TestableFinder dlg([&card](const QStringList &paths) {
            return card.appendFiles(paths) ? QString() : card.handOverRefusal();
        });
        dlg.show();
        // The box starts ticked and is cleared here: the card must receive .kept as a folder, not
        // the note.txt inside it.
        child<QCheckBox>(&dlg, "check1000")->setChecked(false);
        QVERIFY(search(dlg, src, QString()));
        QTableView *view = list(&dlg);
        view->selectAll();
        QStringList boxes;
        // The announcement is a modal box that holds up the click until it is answered. The timer
        // still fires in the box's own event loop, notes the text and accepts it, so it must be
        // running before the click.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&boxes] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        closer.start(20);
        QTest::mouseClick(child<QPushButton>(&dlg, "button1"), Qt::LeftButton);
        closer.stop();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));

        // A later row replaces an earlier one of the same name, so doc.txt appears once here. The
        // number of rows is therefore taken from the list, and only names that occur once are
        // looked up.
        QHash<QString, AttachmentRow> byName;
        const QList<AttachmentRow> rows = card.filesGrid()->rows();
        for (const AttachmentRow &row : rows)
            byName.insert(row.name, row);
        QCOMPARE(rows.size(), 4); // doc.txt before, then page.htm, .kept and doc.txt again
        // The page's 100 bytes plus 200 and 50 from "page_files", the subfolder included.
        QCOMPARE(byName.value(QStringLiteral("page.htm")).size, 350);
        QCOMPARE(byName.value(QStringLiteral("page.htm")).sourceFolder, src + QLatin1Char('/'));
        QVERIFY(byName.value(QStringLiteral(".kept")).folderRow);
        QCOMPARE(byName.value(QStringLiteral(".kept")).size, 7);
        // Exactly one box. Both paths in it are the same, as the file already on the card and the
        // one arriving come from the same place.
        QCOMPARE(boxes, QStringList{AttachmentPicking::sameSizeMessage(src + QStringLiteral("/doc.txt"),
                                                                   src + QStringLiteral("/doc.txt"))});
    }

private:
    // The callback notes the paths before it answers, so a refused hand-over is on record too. It
    // holds a pointer to this test object, and each dialog using it is local to a test and ends
    // first.
    CFindInComputerDlg::HandOver handOver()
    {
        return [this](const QStringList &paths) {
            m_handed << paths;
            return m_accept ? QString() : CardRefusal;
        };
    }

    inline static const QString CardRefusal = QStringLiteral("البطاقة مشغولة بحفظ بطاقة");
    std::unique_ptr<QTemporaryDir> m_dir;
    // One entry for each call, which keeps "handed an empty list" apart from "never called".
    QList<QStringList> m_handed;
    bool m_accept = true;
};

// Widgets need a full QApplication, unlike tests that only read a model.
QTEST_MAIN(tst_CFindInComputerDlg)
#include "tst_cfindincomputerdlg.moc"
