#include "UserPasswords.h"

#include "CUserSet.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "UserLookup.h"

namespace UserPasswords {

namespace {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

bool rehashPlainPasswords(const QString &dataDir, QString *error)
{
    CUserSet users(dataDir);
    if (!users.open(QStringLiteral("SELECT * FROM USERS")))
        return fail(error, users.lastError());
    for (; !users.isEOF(); users.moveNext()) {
        if (users.m_password.isEmpty() || PasswordHash::isHashed(users.m_password))
            continue;
        const QString hashed = PasswordHash::hash(users.m_password);
        if (hashed.isEmpty())
            return fail(error, LoginService::hashFailedMessage());
        if (!users.edit())
            return fail(error, users.lastError());
        users.m_password = hashed;
        if (!users.update())
            return fail(error, users.lastError());
    }
    return true;
}

bool setPasswordIfEmpty(const QString &dataDir, const QString &user, const QString &password,
                        QString *error)
{
    if (password.isEmpty())
        return true;
    CUserSet users(dataDir);
    if (!UserLookup::find(users, user))
        return fail(error, users.lastError());
    if (users.isEOF())
        return fail(error, LoginService::unknownUserMessage());
    if (!users.m_password.isEmpty())
        return true;
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        return fail(error, LoginService::hashFailedMessage());
    if (!users.edit())
        return fail(error, users.lastError());
    users.m_password = hashed;
    if (!users.update())
        return fail(error, users.lastError());
    return true;
}

} // namespace UserPasswords
