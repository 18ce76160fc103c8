/*
 * Decides whether a typed name and password match a row of USERS, and turns that row into the
 * record that later permission checks read. Each test in check() returns at once with its own
 * status and message, so the record is filled only after the password has matched. A password
 * still stored as plain text is replaced by its hash last, when the outcome is already settled.
 * Remembering the name is a separate call that check() does not make.
 */
#include "LoginService.h"

#include <QLoggingCategory>

#include "CUserSet.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "RememberedLogin.h"
#include "UserLookup.h"
#include "UserPasswords.h"

Q_LOGGING_CATEGORY(lcLogin, "marqelo.users.login")

namespace {

// The user part keeps its defaults, so a failed result grants nothing: its permission values are
// all 0.
LoginResult failure(LoginResult::Status status, const QString &message)
{
    LoginResult result;
    result.status = status;
    result.message = message;
    return result;
}

// Replaces a matched legacy plain password by its hash. Best effort: the user has proved the
// password already, and the next login or the setup program tries again.
void restoreAsHash(CUserSet &users, const QString &plainRead)
{
    QString error;
    if (!UserPasswords::replacePlainPassword(users, plainRead, &error))
        qCWarning(lcLogin) << "could not re-store a plain password as hash:" << error;
}

} // namespace

LoginResult LoginService::check(const QString &dataDir, const QString &typedName,
                                const QString &typedPassword)
{
    CUserSet users(dataDir);
    if (!UserLookup::find(users, typedName))
        return failure(LoginResult::Status::DatabaseError, users.lastError());
    if (users.isEOF())
        return failure(LoginResult::Status::UnknownUser, unknownUserMessage());
    // Must come before verify(): an empty stored value is not a hash, so an empty typed password
    // would compare equal and log in.
    if (users.m_password.isEmpty())
        return failure(LoginResult::Status::NoPassword, noPasswordMessage());
    if (!PasswordHash::verify(users.m_password, typedPassword))
        return failure(LoginResult::Status::WrongPassword, wrongPasswordMessage());

    LoginResult result;
    result.status = LoginResult::Status::Ok;
    LoginUser &user = result.user;
    user.name = typedName;
    user.storedName = users.m_user;
    // The integers are copied unconverted. isGranted() accepts exactly 7, so a column holding 1
    // grants nothing.
    user.constant = users.m_constant;
    user.users = users.m_FilesBask;
    user.classes = users.m_classes;
    user.search = users.m_fileser;
    user.print = users.m_printjob;
    user.docAdd = users.m_docadd;
    user.docDelete = users.m_docdel;
    user.docModify = users.m_docmod;
    user.classList = users.m_s3;

    if (!PasswordHash::isHashed(users.m_password))
        restoreAsHash(users, users.m_password);
    return result;
}

QString LoginService::rememberedName(const QString &appDir)
{
    return RememberedLogin::read(InstallLayout::rememberedLoginFile(appDir));
}

bool LoginService::rememberName(const QString &appDir, const QString &typedName, QString *error)
{
    return RememberedLogin::write(InstallLayout::rememberedLoginFile(appDir), typedName, error);
}

QString LoginService::unknownUserMessage()
{
    return QStringLiteral("مستخدم غير موجود");
}

QString LoginService::wrongPasswordMessage()
{
    return QStringLiteral("كلمة مرور خاطئة");
}

QString LoginService::noPasswordMessage()
{
    return QStringLiteral("لم توضع كلمة مرور لهذا المستخدم بعد، فلا يمكنه الدخول. "
                          "يجب أن يضع له مدير النظام كلمة مرور من نافذة المستخدمين، "
                          "أو أن توضع له في برنامج التنصيب.");
}

// UserAdmin reports this when hashing a new password yields nothing; check() does not use it.
QString LoginService::hashFailedMessage()
{
    return QStringLiteral("تعذر تشفير كلمة المرور");
}
