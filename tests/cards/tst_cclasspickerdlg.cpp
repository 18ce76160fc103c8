#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

#include "CClassPickerDlg.h"
#include "../WidgetFit.h"
#include "CGridCtrl.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"
#include "Database.h"

namespace {

class RecordingPicker final : public CClassPickerDlg
{
public:
    using CClassPickerDlg::CClassPickerDlg;
    QStringList messages;

protected:
    void showMessage(const QString &text) override { messages << text; }
};

} // namespace

// The class picker over a real Class table: listing, filter, keys and picks.
class tst_CClassPickerDlg final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    LoginUser m_user; // the application's CurrentUser: the picker keeps a reference to it
    std::unique_ptr<RecordingPicker> m_dlg;

    RecordingPicker &dlg() { return *m_dlg; }
    CGridCtrl *grid() { return m_dlg->grid(); }
    QLineEdit *filter() { return m_dlg->findChild<QLineEdit *>(QStringLiteral("edit1000")); }

    void addClass(const QString &code, const QString &name)
    {
        QVERIFY(ClassificationStore(m_dir->path()).add({QString(), QString(), code, name, QString(), QString()}).ok);
    }

    QStringList shownNames()
    {
        QStringList names;
        for (int row = 0; row < grid()->rowCount(); ++row)
            if (!grid()->isRowHidden(row) && grid()->rowHeight(row) > 0)
                names << grid()->cellText(row, 2);
        return names;
    }

    void openPicker(const QString &classList = QStringLiteral("@"))
    {
        m_user = LoginUser();
        m_user.name = QStringLiteral("CLERK");
        m_user.classList = classList;
        m_dlg = std::make_unique<RecordingPicker>(m_dir->path(), m_user);
        QVERIFY(m_dlg->isHidden()); // made hidden, shown on request
        m_dlg->refreshAndShow();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        QVERIFY2(Database::create(m_dir->path(), &error), qPrintable(error));
        addClass(QStringLiteral("5"), QStringLiteral("عقود"));
        addClass(QStringLiteral("12"), QStringLiteral("عقود الايجار"));
        addClass(QStringLiteral("112"), QStringLiteral("فواتير"));
    }

    void cleanup()
    {
        m_dlg.reset();
        Database::closeThreadConnections();
        m_dir.reset();
    }

    void controls()
    {
        openPicker();
        QCOMPARE(dlg().objectName(), QStringLiteral("dialog177"));
        QVERIFY(!dlg().isModal());
        QVERIFY(!dlg().windowTitle().isEmpty());
        QCOMPARE(grid()->gridId(), 1193);
        QVERIFY(grid()->isColumnHidden(1));
        QVERIFY(filter());
        const QList<QLabel *> labels = dlg().findChildren<QLabel *>();
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [this](QLabel *l) { return l->buddy() == filter(); }));
    }

    // Every class with its row key: the user's classes first and marked, each group in record
    // order.
    void listsAllClasses()
    {
        openPicker(QStringLiteral("@112@5@"));
        QStringList codes, keys;
        for (int row = 0; row < grid()->rowCount(); ++row) {
            codes << grid()->cellText(row, 0);
            keys << grid()->cellText(row, 1);
        }
        QCOMPARE(codes, (QStringList{"5", "112", "12"}));
        QStringList stored;
        for (const ClassRow &row : ClassificationStore(m_dir->path()).loadAll())
            stored << QString::number(row.sn);
        QCOMPARE(keys, (QStringList{stored.at(0), stored.at(2), stored.at(1)}));
        QCOMPARE(grid()->cellBackground(0, 2), ClassMarks::MarkColour);
        QCOMPARE(grid()->cellBackground(1, 2), ClassMarks::MarkColour);
        QCOMPARE(grid()->cellBackground(2, 2), QColor());

        // A class added meanwhile appears when the picker is asked for again.
        addClass(QStringLiteral("7"), QStringLiteral("مراسلات"));
        dlg().refreshAndShow();
        QCOMPARE(grid()->rowCount(), 4);
        QVERIFY(dlg().messages.isEmpty());
    }

    // The application makes the picker hidden before anybody has logged in; the classes of the
    // user who logs in afterwards are the ones marked when the picker is shown.
    void marksTheUserWhoLoggedInLater()
    {
        m_user = LoginUser();
        m_dlg = std::make_unique<RecordingPicker>(m_dir->path(), m_user);
        QCOMPARE(grid()->cellBackground(0, 2), QColor());

        m_user.name = m_user.storedName = QStringLiteral("CLERK"); // the login fills CurrentUser
        m_user.classList = QStringLiteral("@12@");
        dlg().refreshAndShow();
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
        QCOMPARE(grid()->cellText(0, 0), QStringLiteral("12"));
        QCOMPARE(grid()->cellBackground(0, 2), ClassMarks::MarkColour);
        QCOMPARE(grid()->cellBackground(1, 2), QColor());
        QCOMPARE(grid()->cellBackground(2, 2), QColor());
        QVERIFY(dlg().messages.isEmpty());
    }

    // Enter filters by name and leaves the window open; an empty filter shows every class;
    // Escape hides the window.
    void filterAndKeys()
    {
        openPicker();
        filter()->setFocus();
        filter()->setText(QStringLiteral("عقود")); // keyClicks types ASCII only
        QTest::keyClick(filter(), Qt::Key_Return);
        QCOMPARE(shownNames(), (QStringList{QStringLiteral("عقود"), QStringLiteral("عقود الايجار")}));
        QCOMPARE(grid()->rowHeight(2), 0);
        QVERIFY(dlg().isVisible());

        filter()->clear();
        QTest::keyClick(filter(), Qt::Key_Enter);
        QCOMPARE(shownNames().size(), 3);
        QVERIFY(grid()->rowHeight(2) >= 20);

        QTest::keyClick(filter(), Qt::Key_Escape);
        QVERIFY(dlg().isHidden());
    }

    void doubleClickPicks()
    {
        openPicker();
        QSignalSpy picked(&dlg(), &CClassPickerDlg::classPicked);
        const QPoint centre = grid()->visualItemRect(grid()->item(1, 2)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.first(), (QVariantList{QStringLiteral("12"), QStringLiteral("عقود الايجار")}));

        // The same without a double-click: the selected class and the button.
        auto *pick = dlg().findChild<QPushButton *>(QStringLiteral("pickButton"));
        QVERIFY(pick && pick->isVisible() && !pick->accessibleName().isEmpty());
        QVERIFY(pick->toolTip().contains(QStringLiteral("نقرا مزدوجا")));
        grid()->setCurrentCell(2, 2);
        QTest::mouseClick(pick, Qt::LeftButton);
        QCOMPARE(picked.count(), 2);
        QCOMPARE(picked.last(), (QVariantList{QStringLiteral("112"), QStringLiteral("فواتير")}));
        // A row the filter hides is not picked.
        filter()->setText(QStringLiteral("عقود"));
        dlg().applyFilter();
        QTest::mouseClick(pick, Qt::LeftButton);
        QCOMPARE(picked.count(), 2);
        QVERIFY(WidgetFit::cutTexts(&dlg()).isEmpty());
    }

    // An unreadable Class table: an empty grid and the reason when the picker is shown.
    void unreadableDatabase()
    {
        Database::closeThreadConnections();
        QVERIFY(QFile::remove(Database::filePath(m_dir->path(), DbFile::Classes)));
        openPicker();
        QCOMPARE(grid()->rowCount(), 0);
        QCOMPARE(dlg().messages.size(), 1);
        QVERIFY(!dlg().messages.first().isEmpty());
    }
};

QTEST_MAIN(tst_CClassPickerDlg)
#include "tst_cclasspickerdlg.moc"
