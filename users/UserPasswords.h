#pragma once

#include <QString>

// Maintenance of the stored passwords of table USERS, run outside a login: at start-up and by
// the setup program. Errors come back as a text for the caller to show.
namespace UserPasswords {

// Re-stores every non-empty `password` that is not yet in hash form as its hash, so that no
// plain password stays in the table. Rows already hashed and empty passwords are left alone.
// false with *error when the table cannot be read or a row cannot be written; rows re-stored
// before the failure stay re-stored.
bool rehashPlainPasswords(const QString &dataDir, QString *error = nullptr);

// Gives user (matched as at login, letter case ignored) the hash of password when the user has
// no password yet; a user who already has one keeps it, so a second installation over the same
// database changes nothing. An empty password sets nothing. false with *error when the user
// does not exist or the table cannot be read or written.
bool setPasswordIfEmpty(const QString &dataDir, const QString &user, const QString &password,
                        QString *error = nullptr);

} // namespace UserPasswords
