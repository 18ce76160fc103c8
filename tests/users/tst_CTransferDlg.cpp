/*
 * Drives the transfer dialog against a fresh sandbox for each test: what it shows, what a transfer
 * copies and that cancelling copies nothing. init() prepares the accounts, their folders and one
 * letter; each test then builds a dialog on that letter, selects rows of the users grid and checks
 * both the dialog's results and the files on disk. The subclass records messages, since a modal
 * box would block the test.
 */
#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "CGridCtrl.h"
#include "CTransferDlg.h"
#include "UserFixture.h"
#include "../WidgetFit.h"

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingTransferDlg final : public CTransferDlg
{
public:
    using CTransferDlg::CTransferDlg;
    // In the order shown; one finished transfer is expected to leave exactly one entry.
    QStringList messages;

protected:
    void showMessage(const QString &text) override { messages << text; }
};

// Zero-based, so the user name stands in the third column of the users grid.
constexpr int NameColumn = 2;

} // namespace

// The transfer dialog over a sandbox whose USERS table holds MASTER, ALI and OMAR, each with
// a prepared received-files folder.
class tst_CTransferDlg final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // Runs before every test, so copies made by one test cannot satisfy or upset the checks of the
    // next.
    void init()
    {
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        QDir data(m_fixture->dataDir());
        // MASTER is missing here because creating the database already adds it.
        for (const char *name : {"ALI", "OMAR"})
            QVERIFY(m_fixture->addUser({QString::fromLatin1(name), PasswordHash::hash("pw")}));
        for (const char *name : {"MASTER", "ALI", "OMAR"})
            QVERIFY(data.mkpath(QStringLiteral("USERS/") + QLatin1String(name)));
        // Lies in the data folder itself, outside every user's folder, so a letter.txt found under
        // USERS can only be a copy.
        m_file = data.filePath(QStringLiteral("letter.txt"));
        QFile file(m_file);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("text") == 4);
    }

    void showsFileAndUsers()
    {
        RecordingTransferDlg dialog(m_fixture->dataDir(), {m_file});
        QCOMPARE(dialog.objectName(), QStringLiteral("dialog172"));
        // The file's name, left to right, not its whole path, which the title bar would cut.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("تحويل ") + QChar(0x2066) + QStringLiteral("letter.txt") + QChar(0x2069));
        QCOMPARE(dialog.layoutDirection(), Qt::RightToLeft);
        const auto *grid = dialog.findChild<CGridCtrl *>(QStringLiteral("usersGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(grid->rowCount(), 3);
        // Order of creation, not alphabetical. The other tests rely on it when they select rows 1
        // and 2 for ALI and OMAR.
        QCOMPARE((QStringList{grid->cellText(0, NameColumn), grid->cellText(1, NameColumn),
                              grid->cellText(2, NameColumn)}),
                 (QStringList{"MASTER", "ALI", "OMAR"}));
        const auto *files = dialog.findChild<QListWidget *>(QStringLiteral("filesList"));
        // The list shows the full path, while the title above has only the file name.
        QVERIFY(files && files->count() == 1 && files->item(0)->text() == m_file);
        for (const char *name : {"button1052", "cancelButton"}) {
            const auto *button = dialog.findChild<QPushButton *>(QLatin1String(name));
            QVERIFY(button && !button->accessibleName().isEmpty());
        }

        // Widths are final only once the window has been shown and laid out, so the checks for cut
        // text come after this.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList cut = WidgetFit::cutTexts(&dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));
        // The path reads left to right, from its first folder, and whole.
        QCOMPARE(files->layoutDirection(), Qt::LeftToRight);
        // Compares the item's width with the width its text needs in the list's font; a narrower
        // item would mean a shortened path.
        QVERIFY2(files->visualItemRect(files->item(0)).width()
                     >= files->fontMetrics().horizontalAdvance(files->item(0)->text()),
                 qPrintable(files->item(0)->text()));
    }

    void transferCopiesToEverySelectedUser()
    {
        RecordingTransferDlg dialog(m_fixture->dataDir(), {m_file});
        auto *grid = dialog.findChild<CGridCtrl *>(QStringLiteral("usersGrid"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Two separate ranges, each one row over columns 0 to 2. The second has to add to the
        // first, not replace it, or only OMAR would get the file.
        grid->selectRange(1, 0, 1, 2);
        grid->selectRange(2, 0, 2, 2);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("button1052")), Qt::LeftButton);
        // Polls, because the copying may go on after the click has returned.
        QTRY_COMPARE(dialog.result(), int(QDialog::Accepted));
        // One result per receiver: one file for two users gives 2.
        QCOMPARE(dialog.results().size(), 2);
        for (const char *name : {"ALI", "OMAR"})
            QVERIFY(QFile::exists(m_fixture->dataDir() + QStringLiteral("/USERS/") + QLatin1String(name)
                                  + QStringLiteral("/letter.txt")));
        // Row 0 was not selected, so MASTER must get nothing.
        QVERIFY(!QFile::exists(m_fixture->dataDir() + QStringLiteral("/USERS/MASTER/letter.txt")));
        QCOMPARE(dialog.messages.size(), 1);
        // The summary reads "2 of 2": copies made out of copies asked for.
        QVERIFY(dialog.messages.first().contains(QStringLiteral("2 من 2")));
    }

    void cancelCopiesNothing()
    {
        RecordingTransferDlg dialog(m_fixture->dataDir(), {m_file});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Receivers are selected first, so that the empty folder below is due to cancelling and
        // not to an empty selection.
        dialog.findChild<CGridCtrl *>(QStringLiteral("usersGrid"))->selectRange(1, 0, 2, 2);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.results().isEmpty());
        QVERIFY(QDir(m_fixture->dataDir() + QStringLiteral("/USERS/ALI")).isEmpty());
    }

private:
    // Owns the sandbox; replacing it in init() deletes the previous test's folder.
    std::unique_ptr<UserFixture> m_fixture;
    QString m_file;
};

// Supplies the QApplication that widgets need.
QTEST_MAIN(tst_CTransferDlg)
#include "tst_CTransferDlg.moc"
