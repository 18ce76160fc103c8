/*
 * Checks a typed name and password through LoginService and holds the dialog open until the check
 * passes or the user cancels. The OK button leads to tryLogin() rather than straight to accept(),
 * so nothing closes the dialog as accepted without a successful check. The application directory
 * serves the remembered name, read in the constructor and written after a login; the data
 * directory serves the check itself. m_user is filled just before accept(), so callers read user()
 * only after acceptance.
 */
#include "CLoginDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "LoginService.h"

namespace {

// Turns every letter to upper case as it is typed, so the field shows the name in the form
// that later names the user's folder and memos.
class UpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;

    // Returns Acceptable for whatever is typed, an empty field included, so the validator rewrites
    // the text but never refuses a key; judging the name is left to LoginService::check().
    State validate(QString &input, int &) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

} // namespace

CLoginDlg::CLoginDlg(const QString &appDir, const QString &dataDir, QWidget *parent)
    : QDialog(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
{
    setObjectName(QStringLiteral("dialog196"));
    setWindowTitle(QStringLiteral("تسجيل الدخول"));

    m_userEdit = new QLineEdit(this);
    m_userEdit->setObjectName(QStringLiteral("edit1000"));
    // setValidator() does not take ownership; the edit is passed as the validator's parent so that
    // both are deleted together.
    m_userEdit->setValidator(new UpperCaseValidator(m_userEdit));
    m_userEdit->setText(LoginService::rememberedName(m_appDir));

    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setObjectName(QStringLiteral("edit1001"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    const int fieldWidth = fontMetrics().averageCharWidth() * 24;
    m_userEdit->setMinimumWidth(fieldWidth);
    m_passwordEdit->setMinimumWidth(fieldWidth);

    m_helpCheck = new QCheckBox(QStringLiteral("عرض ملف المساعدة"), this);
    m_helpCheck->setObjectName(QStringLiteral("check1002"));

    auto *userLabel = new QLabel(QStringLiteral("المستخدم:"), this);
    userLabel->setBuddy(m_userEdit);
    auto *passwordLabel = new QLabel(QStringLiteral("كلمة المرور:"), this);
    passwordLabel->setBuddy(m_passwordEdit);

    auto *form = new QFormLayout;
    form->addRow(userLabel, m_userEdit);
    form->addRow(passwordLabel, m_passwordEdit);
    form->addRow(m_helpCheck);

    auto *buttons = new QDialogButtonBox(this);
    auto *okButton = buttons->addButton(QStringLiteral("موافق"), QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("button1"));
    // As the default button it also answers Enter pressed in either field.
    okButton->setDefault(true);
    auto *cancelButton = buttons->addButton(QStringLiteral("الغاء"), QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CLoginDlg::tryLogin);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // A remembered name leaves only the password to type.
    if (m_userEdit->text().isEmpty())
        m_userEdit->setFocus();
    else
        m_passwordEdit->setFocus();
}

void CLoginDlg::showMessage(const QString &text)
{
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), text);
}

// A failure returns from inside the switch with the dialog still open, and only Ok falls through
// to the code below. The message comes first and the field is cleared once it is closed. An
// unknown user loses the name but keeps the typed password, a password failure keeps the name, and
// a database error keeps both so that the same attempt can be repeated.
void CLoginDlg::tryLogin()
{
    const QString name = m_userEdit->text();
    const LoginResult result = LoginService::check(m_dataDir, name, m_passwordEdit->text());
    switch (result.status) {
    case LoginResult::Status::Ok:
        break;
    case LoginResult::Status::UnknownUser:
        showMessage(result.message);
        m_userEdit->clear();
        m_userEdit->setFocus();
        return;
    case LoginResult::Status::WrongPassword:
    case LoginResult::Status::NoPassword:
        showMessage(result.message);
        m_passwordEdit->clear();
        m_passwordEdit->setFocus();
        return;
    case LoginResult::Status::DatabaseError:
        showMessage(result.message);
        return;
    }

    // The whole user is copied first and the check box applied after it; in the other order the
    // copy would overwrite showHelp.
    m_user = result.user;
    m_user.showHelp = m_helpCheck->isChecked();
    // The login stands even when the name cannot be remembered.
    LoginService::rememberName(m_appDir, name);
    accept();
}
