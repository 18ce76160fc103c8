/*
 * Replaces plain values in the password field of USERS by their hashes and gives a user without a
 * password his first one. Both writers keep the same order: hash first, then edit(), then compare
 * the reloaded password with the expected one, and only then update(). A value stored by someone
 * else in between wins, and that counts as success.
 */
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

bool replacePlainPassword(CUserSet &users, QString plainRead, QString *error)
{
    // Hashing takes a noticeable moment; the row is read again only afterwards.
    const QString hashed = PasswordHash::hash(plainRead);
    // An empty hash means that hashing failed; storing it would leave the user without a password.
    if (hashed.isEmpty())
        return fail(error, LoginService::hashFailedMessage());
    if (!users.edit())
        return fail(error, users.lastError());
    if (users.m_password != plainRead) {
        users.cancelUpdate();
        return true;
    }
    users.m_password = hashed;
    if (users.update())
        return true;
    // Changed between edit() and update(): the other value stands.
    const bool changedMeanwhile = users.lastWriteConflicted();
    // Read before cancelUpdate(), so that the reported text is that of the failed update().
    const QString reason = users.lastError();
    users.cancelUpdate();
    return changedMeanwhile || fail(error, reason);
}

bool rehashPlainPasswords(const QString &dataDir, QString *error)
{
    CUserSet users(dataDir);
    if (!users.open(QStringLiteral("SELECT * FROM USERS")))
        return fail(error, users.lastError());
    for (; !users.isEOF(); users.moveNext()) {
        if (users.m_password.isEmpty() || PasswordHash::isHashed(users.m_password))
            continue;
        if (!replacePlainPassword(users, users.m_password, error))
            return false;
    }
    // The loop also ends when a row cannot be read, so its end means success only without an error
    // text.
    return users.lastError().isEmpty() || fail(error, users.lastError());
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
    // Tested here to spare the hashing, and again after edit(), since the row may change while the
    // hash is made.
    if (!users.m_password.isEmpty())
        return true;
    const QString hashed = PasswordHash::hash(password);
    if (hashed.isEmpty())
        return fail(error, LoginService::hashFailedMessage());
    if (!users.edit())
        return fail(error, users.lastError());
    if (!users.m_password.isEmpty()) { // given one meanwhile; that one stays
        users.cancelUpdate();
        return true;
    }
    users.m_password = hashed;
    if (!users.update())
        return users.lastWriteConflicted() || fail(error, users.lastError());
    return true;
}

} // namespace UserPasswords
