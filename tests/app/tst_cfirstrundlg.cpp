/*
 * Clicks through the first-run dialog with two callbacks in place of the setup program and the
 * folder picker. The callbacks read the fixture's members at the moment of the click, so each test
 * sets m_setupStarts or m_picked, builds a dialog with makeDialog and presses a button found by
 * its object name. Message boxes block the click that opens them, so messageAfterClicking closes
 * them from a timer and returns their text. The members are shared by all tests, and a test that
 * changes m_setupStarts must put it back.
 */
#include "CFirstRunDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The question marqelo asks when started where there is no installation: creating one starts
// the setup program, opening one accepts only a folder with COM/pathes.txt.
class TestFirstRunDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_setupRuns = 0;
    bool m_setupStarts = true;
    QString m_picked;

    // The callbacks capture this, so the dialog must not outlive the fixture; each test holds it
    // in a local pointer. The dialog is shown without its own event loop, so the test keeps
    // control.
    std::unique_ptr<CFirstRunDlg> makeDialog()
    {
        auto dialog = std::make_unique<CFirstRunDlg>(
            [this](QString *error) {
                ++m_setupRuns;
                if (!m_setupStarts)
                    *error = QStringLiteral("/usr/lib/marqelo/marqelo-setup: لا يوجد");
                return m_setupStarts;
            },
            [this](QWidget *) { return m_picked; });
        dialog->show();
        return dialog;
    }

    // Gives null for a name the dialog does not have, and callers use the result unchecked: a
    // renamed button crashes the test.
    static QPushButton *button(QDialog &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QLatin1String(name));
    }

    // Clicks button and returns the text of the message box it opened (empty: none).
    static QString messageAfterClicking(QPushButton *button)
    {
        QString shown;
        QTimer closer;
        // Runs inside the message box's own event loop, while click() below has not yet returned.
        // Other modal windows are left alone by the cast.
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box->text();
                box->accept();
            }
        });
        // Started before the click, because nothing after click() runs until the box is closed. It
        // repeats every 10 ms, so a box that appears late is still caught.
        closer.start(10);
        button->click();
        return shown;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("inst/COM"))));
        QFile paths(m_dir.filePath(QStringLiteral("inst/COM/pathes.txt")));
        // Opening for writing creates the file and nothing is put in it: for the dialog to accept
        // this folder, an empty pathes.txt has to be enough.
        QVERIFY(paths.open(QIODevice::WriteOnly));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("empty"))));
    }

    // Arabic, right to left, every button named for a screen reader.
    void readsArabicRightToLeft()
    {
        auto dialog = makeDialog();
        QCOMPARE(dialog->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("مجلد التثبيت"));
        const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        const auto buttons = dialog->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 3);
        for (QPushButton *b : buttons) {
            QVERIFY2(!b->accessibleName().isEmpty(), qPrintable(b->objectName()));
            QVERIFY2(!b->text().contains(latin), qPrintable(b->text()));
        }
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("firstRunText"))->text().contains(QStringLiteral("تثبيت")));
        // Nothing cut: the dialog is as wide as its buttons need.
        for (QPushButton *b : buttons)
            QVERIFY(b->width() >= b->sizeHint().width());
    }

    void createStartsTheSetupProgram()
    {
        m_setupRuns = 0;
        m_setupStarts = true;
        auto dialog = makeDialog();
        QCOMPARE(messageAfterClicking(button(*dialog, "buttonCreate")), QString());
        QCOMPARE(m_setupRuns, 1);
        // Back, to open the installation just made.
        QVERIFY(dialog->isVisible());
        // 0 is also the value of QDialog::Rejected, so the result alone cannot tell an open dialog
        // from a cancelled one; the visibility check above does.
        QCOMPARE(dialog->result(), 0);
        QVERIFY(dialog->findChild<QLabel *>(QStringLiteral("firstRunText"))->text().contains(QStringLiteral("فتح مجلد تثبيت موجود")));
    }

    void setupThatCannotStartIsReported()
    {
        m_setupStarts = false;
        auto dialog = makeDialog();
        const QString shown = messageAfterClicking(button(*dialog, "buttonCreate"));
        // Put back before the checks, since a failing QVERIFY returns at once and would leave the
        // later tests with a setup program that does not start.
        m_setupStarts = true;
        QVERIFY2(shown.startsWith(QStringLiteral("تعذر تشغيل برنامج التنصيب")), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("marqelo-setup")));
        QVERIFY(dialog->isVisible());
    }

    void openAcceptsOnlyAnInstallation_data()
    {
        QTest::addColumn<QString>("picked");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("an installation") << "inst" << true << "";
        QTest::newRow("a folder without COM/pathes.txt") << "empty" << false << "ليس مجلد تثبيت";
        QTest::newRow("picker cancelled") << "" << false << "";
    }

    void openAcceptsOnlyAnInstallation()
    {
        QFETCH(QString, picked);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        // An empty row plays the cancelled picker, which returns no path, so none is built from
        // it.
        m_picked = picked.isEmpty() ? QString() : m_dir.filePath(picked);
        auto dialog = makeDialog();
        const QString shown = messageAfterClicking(button(*dialog, "buttonOpen"));
        // An empty message means no box may appear at all; otherwise a part of the text is enough.
        QVERIFY2(message.isEmpty() ? shown.isEmpty() : shown.contains(message), qPrintable(shown));
        QCOMPARE(dialog->result() == QDialog::Accepted, accepted);
        QCOMPARE(dialog->isVisible(), !accepted);
        // The folder is set only on acceptance: after a refused choice or a cancelled picker the
        // dialog stays open and folder() is empty.
        QCOMPARE(dialog->folder(), accepted ? m_picked : QString());
    }

    void cancelEnds()
    {
        auto dialog = makeDialog();
        button(*dialog, "button2")->click();
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestFirstRunDlg)
#include "tst_cfirstrundlg.moc"
