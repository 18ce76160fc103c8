/*
 * Drives a real CSetupWizard through its widgets: each test starts one on the medium named by
 * MARQELO_MEDIUM_DIR with an empty temporary home, finds controls by object name and operates
 * them. The install page opens only after radio1011 is checked, so tests that need it repeat that
 * step. A modal box holds up the click that opens it, so its answer is queued on the event loop
 * beforehand.
 */
#include "CInstallPage.h"
#include "CSetupWizard.h"
#include "CWelcomePage.h"
#include "SetupInstaller.h"
#include "WidgetFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The wiring of the setup wizard: the agreement gate on page 136, the folder proposed (and
// created) on page 138, the refusal of an installation without an administrator password and
// the confirmation of Cancel.
class TestCSetupWizard final : public QObject
{
    Q_OBJECT

private:
    // Answers the next message box with button once it is shown, keeping its text.
    static void answerNextMessageBox(QString *text, QMessageBox::StandardButton button)
    {
        // The timer fires inside the box's own event loop while the click that opened it still
        // waits, so this is called before that click. It tries again every 10 ms until the active
        // modal widget is a message box. The caller's string has to outlive that wait.
        QTimer::singleShot(10, qApp, [text, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                answerNextMessageBox(text, button);
                return;
            }
            *text = box->text();
            // The text is taken first because this closes the box. button has to be one the box
            // offers, since button() gives null otherwise.
            box->button(button)->click();
        });
    }

    // Searches the whole tree under parent, so hidden pages are covered too. T may be a base
    // class, as QAbstractButton is for button12324. A wrong name or type gives null, so the names
    // here and in the wizard must agree.
    template <typename T>
    static T *child(QWidget *parent, const char *name)
    {
        return parent->findChild<T *>(QLatin1String(name));
    }

private Q_SLOTS:
    void agreementGateAndProposedFolder()
    {
        QTemporaryDir home;
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QCOMPARE(wizard.currentId(), CWelcomePage::PageId);
        QVERIFY(child<QRadioButton>(&wizard, "radio1012")->isChecked());

        QString message;
        answerNextMessageBox(&message, QMessageBox::Ok);
        child<QAbstractButton>(&wizard, "button12324")->click();
        QCOMPARE(message, CWelcomePage::notAcceptedMessage());
        QCOMPARE(wizard.currentId(), CWelcomePage::PageId);
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("Archive"))));

        child<QRadioButton>(&wizard, "radio1011")->click();
        child<QAbstractButton>(&wizard, "button12324")->click();
        QCOMPARE(wizard.currentId(), CInstallPage::PageId);
        // Reaching the page is enough to create the folder: nothing on it has been clicked yet.
        const QString proposed = home.filePath(QStringLiteral("Archive"));
        QVERIFY(QFileInfo(proposed).isDir());
        QCOMPARE(child<QLineEdit>(&wizard, "edit1017")->text(), proposed);
    }

    // Every text the wizard shows is Arabic; only the product's name and MASTER stay Latin.
    void textsAreArabic()
    {
        QTemporaryDir home;
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QStringList english;
        // The allowed names are taken out first, then two Latin letters in a row count as English:
        // "MASTER abc" leaves " abc" and is reported, while the single letter in "A4" passes.
        const auto check = [&english](const QString &text) {
            QString rest = text;
            rest.remove(QStringLiteral("Marqelo")).remove(QStringLiteral("MASTER"));
            static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
            if (rest.contains(word))
                english << text.left(60);
        };
        // Widgets of a page not on show are invisible and passed over, so walk runs once on each
        // page. Line edits are not looked at, so the Latin path in edit1017 does not count.
        const auto walk = [&] {
            check(wizard.windowTitle());
            for (const QLabel *label : wizard.findChildren<QLabel *>())
                if (label->isVisible())
                    check(label->text());
            for (const QAbstractButton *button : wizard.findChildren<QAbstractButton *>())
                if (button->isVisible())
                    check(button->text() + QLatin1Char(' ') + button->accessibleName());
            for (const QPlainTextEdit *edit : wizard.findChildren<QPlainTextEdit *>())
                if (edit->isVisible())
                    check(edit->toPlainText() + QLatin1Char(' ') + edit->accessibleName());
        };
        walk();
        child<QRadioButton>(&wizard, "radio1011")->click();
        child<QAbstractButton>(&wizard, "button12324")->click();
        QCOMPARE(wizard.currentId(), CInstallPage::PageId);
        walk();
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
    }

    // Both pages show their texts whole at the wizard's opening size.
    void pagesAreWhole()
    {
        QTemporaryDir home;
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wizard));
        QStringList cut = WidgetFit::cutTexts(&wizard);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        child<QRadioButton>(&wizard, "radio1011")->click();
        child<QAbstractButton>(&wizard, "button12324")->click();
        QCOMPARE(wizard.currentId(), CInstallPage::PageId);
        // Lets the new page's pending layout events run, so that its settled sizes are measured.
        QCoreApplication::processEvents();
        cut = WidgetFit::cutTexts(&wizard);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The start date reads and takes day/month/year; Browse opens in the user's home folder.
    void startDateAndBrowse()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // A failing QCOMPARE or QVERIFY returns from the test at once; the guard puts HOME back on
        // that way out too, before the temporary folder is removed.
        const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        QVERIFY(QTest::qWaitForWindowActive(&wizard));
        child<QRadioButton>(&wizard, "radio1011")->click();
        wizard.next();
        QCOMPARE(wizard.currentId(), CInstallPage::PageId);

        auto *date = child<QDateEdit>(&wizard, "date1022");
        date->setDate(QDate(2024, 3, 5));
        // 5 March tells the two orders apart: month first would read 3/5/2024.
        QCOMPARE(date->findChild<QLineEdit *>()->text(), QStringLiteral("5/3/2024"));
        date->setFocus();
        // For digits and the slash the Qt::Key value equals the character code, which is why the
        // cast works. 31 cannot be a month, so this text fits day first only.
        for (const QChar c : QStringLiteral("31/1/2026"))
            QTest::sendKeyEvent(QTest::Click, date, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
        QTest::keyClick(date, Qt::Key_Tab);
        QCOMPARE(date->date(), QDate(2026, 1, 31));

        QString startedIn;
        // Queued before the click, which the file dialog holds up. If no QFileDialog comes up,
        // startedIn stays empty and the comparison below fails.
        QTimer::singleShot(0, this, [&] {
            if (auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                startedIn = QDir(picker->directory()).canonicalPath();
                picker->reject();
            }
        });
        child<QPushButton>(&wizard, "button1026")->click();
        QCOMPARE(startedIn, QDir(home.path()).canonicalPath());
    }

    void installWithoutPasswordIsRefused()
    {
        // The fresh home holds no earlier installation, so MASTER has no password yet and none is
        // entered. The refusal has to leave the proposed folder empty and the wizard open for
        // another try.
        QTemporaryDir home;
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        child<QRadioButton>(&wizard, "radio1011")->click();
        wizard.next();
        QCOMPARE(wizard.currentId(), CInstallPage::PageId);

        QString message;
        answerNextMessageBox(&message, QMessageBox::Ok);
        child<QPushButton>(&wizard, "button1025")->click();
        QCOMPARE(message, SetupInstaller::passwordRequiredMessage());
        QVERIFY(QDir(home.filePath(QStringLiteral("Archive"))).isEmpty());
        QVERIFY(wizard.isVisible());
    }

    void cancelAsksFirst()
    {
        // Both answers are tried on one wizard: No has to leave it open for the second click, and
        // Yes closes it with Rejected.
        QTemporaryDir home;
        CSetupWizard wizard(qEnvironmentVariable("MARQELO_MEDIUM_DIR"), home.path());
        wizard.show();
        QAbstractButton *cancel = child<QAbstractButton>(&wizard, "button2");
        QCOMPARE(cancel->text(), QStringLiteral("إلغاء"));

        QString question;
        answerNextMessageBox(&question, QMessageBox::No);
        cancel->click();
        QCOMPARE(question, QStringLiteral("هل تريد إلغاء التنصيب؟"));
        QVERIFY(wizard.isVisible());

        answerNextMessageBox(&question, QMessageBox::Yes);
        cancel->click();
        QVERIFY(!wizard.isVisible());
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the QApplication that widgets need; a guiless main would not do.
QTEST_MAIN(TestCSetupWizard)
#include "tst_csetupwizard.moc"
