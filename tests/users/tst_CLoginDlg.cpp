/*
 * Drives the login dialog with simulated keys and clicks and checks what the user would see, what
 * the dialog returns and what it leaves on disk. Each test gets its own sandbox with two users:
 * MASTER without a password, and "clerk" with a hashed one. Controls are found by object name, and
 * messages land in a list instead of a box. A successful login writes the remembered-login file,
 * which the next dialog reads when it is constructed; failed and cancelled logins must leave that
 * file absent.
 */
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "CLoginDlg.h"
#include "LoginService.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "UserFixture.h"

namespace {

// Captures the messages instead of showing modal boxes.
class RecordingLoginDlg final : public CLoginDlg
{
public:
    using CLoginDlg::CLoginDlg;
    // In the order shown, so a test can check both the text and the number of messages.
    QStringList messages;

protected:
    // A modal box would stop the test until someone closed it. The override takes effect once the
    // base constructor has finished; a message shown during construction would not arrive here.
    void showMessage(const QString &text) override { messages << text; }
};

} // namespace

// Wiring of the login dialog over a real USERS table.
class tst_CLoginDlg final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test; replacing the fixture removes the old sandbox, and with it any
    // remembered login.
    void init()
    {
        m_fixture = std::make_unique<UserFixture>();
        QVERIFY2(m_fixture->isValid(), qPrintable(m_fixture->error()));
        // The fixture is built first because its constructor switches hashing to minimum cost. The
        // name is stored in lower case on purpose, while the dialog turns typed names into
        // capitals.
        QVERIFY(m_fixture->addUser({QStringLiteral("clerk"), PasswordHash::hash(QStringLiteral("pw1")),
                                    7, QStringLiteral("@3@")}));
    }

    void controls()
    {
        RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
        QCOMPARE(dlg.objectName(), QStringLiteral("dialog196"));
        QVERIFY(!dlg.windowTitle().isEmpty());
        QCOMPARE(password(dlg)->echoMode(), QLineEdit::Password);
        QVERIFY(okButton(dlg)->isDefault());
        QCOMPARE(okButton(dlg)->text(), QStringLiteral("موافق"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("button2"))->text(), QStringLiteral("الغاء"));
        QCOMPARE(help(dlg)->text(), QStringLiteral("عرض ملف المساعدة"));
        // Pairs each label with the field it belongs to, as "field=label", so that a label
        // attached to the wrong field shows up.
        QStringList buddies;
        for (const QLabel *label : dlg.findChildren<QLabel *>())
            if (label->buddy())
                buddies << label->buddy()->objectName() + QLatin1Char('=') + label->text();
        // Sorted so that the check does not depend on the order in which the child widgets are
        // found.
        buddies.sort();
        QCOMPARE(buddies, QStringList({QStringLiteral("edit1000=المستخدم:"),
                                       QStringLiteral("edit1001=كلمة المرور:")}));
    }

    void typedNameIsUpperCased()
    {
        RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
        dlg.show();
        QTest::keyClicks(userName(dlg), QStringLiteral("clerk"));
        QCOMPARE(userName(dlg)->text(), QStringLiteral("CLERK"));
    }

    // The last column is the user name expected in the field after the failure; empty means that
    // the dialog clears it.
    void failedAttempts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("typedPassword");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("nameAfter");
        // The password differs from the right one in letter case alone: case counts in passwords,
        // though not in user names.
        QTest::newRow("wrong password") << "clerk" << "PW1" << QStringLiteral("كلمة مرور خاطئة") << "CLERK";
        QTest::newRow("unknown user") << "nobody" << "pw1" << QStringLiteral("مستخدم غير موجود") << "";
        // MASTER of a fresh database has no password until setup or an administrator sets one.
        QTest::newRow("no password yet") << "master" << "" << LoginService::noPasswordMessage() << "MASTER";
    }

    void failedAttempts()
    {
        QFETCH(QString, name);
        QFETCH(QString, typedPassword);
        QFETCH(QString, message);
        QFETCH(QString, nameAfter);
        RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
        dlg.show();
        QTest::keyClicks(userName(dlg), name);
        QTest::keyClicks(password(dlg), typedPassword);
        QTest::mouseClick(okButton(dlg), Qt::LeftButton);

        QCOMPARE(dlg.messages, QStringList{message});
        // A dialog that has not been closed already has the result Rejected, so its visibility is
        // what shows that it is still open for another try.
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QCOMPARE(userName(dlg)->text(), nameAfter);
        // The password field is emptied unless the user is unknown.
        QCOMPARE(password(dlg)->text(), nameAfter.isEmpty() ? typedPassword : QString());
        QVERIFY(!QFile::exists(rememberedFile()));

        // Any number of retries: the next attempt succeeds.
        userName(dlg)->clear();
        // After an unknown user the typed password is still there; without this the next keys
        // would be added to it and give "pw1pw1".
        password(dlg)->clear();
        QTest::keyClicks(userName(dlg), QStringLiteral("clerk"));
        QTest::keyClicks(password(dlg), QStringLiteral("pw1"));
        // Return in the password field must work like a click on the default button.
        QTest::keyClick(password(dlg), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Still the one message of the failed attempt: success shows none.
        QCOMPARE(dlg.messages.size(), 1);
    }

    // The first dialog lives in an inner block, so it is gone before the file is read and the
    // second dialog is opened.
    void successAcceptsAndIsRememberedAtNextOpening()
    {
        {
            RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
            dlg.show();
            QVERIFY(userName(dlg)->text().isEmpty());
            QTest::keyClicks(userName(dlg), QStringLiteral("clerk"));
            QTest::keyClicks(password(dlg), QStringLiteral("pw1"));
            help(dlg)->setChecked(true);
            QTest::mouseClick(okButton(dlg), Qt::LeftButton);

            QVERIFY(dlg.messages.isEmpty());
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(!dlg.isVisible());
            // The name is kept in two forms: in capitals as typed, and as spelled in the table,
            // for looking up the row again.
            QCOMPARE(dlg.user().name, QStringLiteral("CLERK"));
            QCOMPARE(dlg.user().storedName, QStringLiteral("clerk"));
            QCOMPARE(dlg.user().classList, QStringLiteral("@3@"));
            QVERIFY(dlg.user().isGranted(Permission::Users));
            QVERIFY(dlg.user().showHelp);
        }

        QFile file(rememberedFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The remembered name is followed by three asterisks. The file must not contain the typed
        // password.
        QVERIFY(bytes.startsWith("CLERK***"));
        QVERIFY(!bytes.contains("pw1"));

        RecordingLoginDlg next(m_fixture->appDir(), m_fixture->dataDir());
        QCOMPARE(userName(next)->text(), QStringLiteral("CLERK"));
        QVERIFY(password(next)->text().isEmpty());
        // The help box was ticked in the first dialog, but that choice is not carried over; the
        // name is.
        QVERIFY(!help(next)->isChecked());
    }

    // The number selects the way of closing in the test: 0 clicks the button, 1 presses Escape,
    // and other values close the window.
    void cancelWritesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("cancel button") << 0;
        QTest::newRow("escape") << 1;
        QTest::newRow("close box") << 2;
    }

    void cancelWritesNothing()
    {
        QFETCH(int, how);
        RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
        dlg.show();
        // A valid name and password are typed, so nothing but the cancelling can be the reason
        // that no login takes place.
        QTest::keyClicks(userName(dlg), QStringLiteral("clerk"));
        QTest::keyClicks(password(dlg), QStringLiteral("pw1"));
        if (how == 0)
            QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("button2")), Qt::LeftButton);
        else if (how == 1)
            QTest::keyClick(password(dlg), Qt::Key_Escape);
        else
            dlg.close();
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // Rejected is also the result of a dialog still open, so this check is needed to show that
        // it has closed.
        QVERIFY(!dlg.isVisible());
        QVERIFY(dlg.messages.isEmpty());
        QVERIFY(!QFile::exists(rememberedFile()));
    }

    void damagedRememberedFileLeavesNameEmpty()
    {
        QFile file(rememberedFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Pads the five letters with 45 zero bytes to 50. The asterisks that follow the name in a
        // saved file are absent, so the dialog must ignore the content and not take over the
        // readable part.
        file.write(QByteArray("CLERK").leftJustified(50, '\0'));
        // Closed before the dialog is created, because the constructor fills in the name from this
        // file.
        file.close();
        RecordingLoginDlg dlg(m_fixture->appDir(), m_fixture->dataDir());
        QVERIFY(userName(dlg)->text().isEmpty());
    }

private:
    // This and the next three lookups return null when no child has the given name and type, so
    // renaming a control breaks the tests that use it.
    static QLineEdit *userName(const QDialog &dlg)
    {
        return dlg.findChild<QLineEdit *>(QStringLiteral("edit1000"));
    }
    static QLineEdit *password(const QDialog &dlg)
    {
        return dlg.findChild<QLineEdit *>(QStringLiteral("edit1001"));
    }
    static QCheckBox *help(const QDialog &dlg)
    {
        return dlg.findChild<QCheckBox *>(QStringLiteral("check1002"));
    }
    static QPushButton *okButton(const QDialog &dlg)
    {
        return dlg.findChild<QPushButton *>(QStringLiteral("button1"));
    }
    // Takes the path from InstallLayout instead of spelling it out here, so a change of the layout
    // needs no change in the tests.
    QString rememberedFile() const
    {
        return InstallLayout::rememberedLoginFile(m_fixture->appDir());
    }

    std::unique_ptr<UserFixture> m_fixture;
};

// The tests create widgets, so they need a full QApplication.
QTEST_MAIN(tst_CLoginDlg)
#include "tst_CLoginDlg.moc"
