#pragma once

#include <QString>

class CUserSet;

// Maintenance of the stored passwords of table USERS: the re-storing of legacy plain
// passwords as hashes (after a login and by the setup program) and the setup program's first
// password for the administrator. Errors come back as a text for the caller to show.
namespace UserPasswords {

// Re-stores the plain password plainRead of the current row of users as its hash. plainRead
// is the value read before (and, at login, verified), taken as a copy since edit() reloads
// the members. The hash is written only while the row still holds exactly that value, so a
// password changed meanwhile by an administrator or another workstation is kept as it is.
// true when the hash was written or the row no longer holds plainRead (nothing to do);
// false with *error when the row cannot be read or written.
bool replacePlainPassword(CUserSet &users, QString plainRead, QString *error = nullptr);

// Re-stores every non-empty `password` that is not yet in hash form as its hash, each with
// replacePlainPassword(), so that no plain password stays in the table. Rows already hashed
// and empty passwords are left alone. false with *error when the table cannot be read or a
// row cannot be written; rows re-stored before the failure stay re-stored.
bool rehashPlainPasswords(const QString &dataDir, QString *error = nullptr);

// Gives user (matched as at login, letter case ignored) the hash of password when the user has
// no password yet; a user who already has one keeps it, so a second installation over the same
// database changes nothing. An empty password sets nothing. false with *error when the user
// does not exist or the table cannot be read or written.
bool setPasswordIfEmpty(const QString &dataDir, const QString &user, const QString &password,
                        QString *error = nullptr);

} // namespace UserPasswords
