#pragma once

#include <QString>

#include "LoginUser.h"

// Outcome of a login attempt: the status, the text the dialog shows for a failure, and on
// success the filled user record.
struct LoginResult
{
    enum class Status { Ok, UnknownUser, WrongPassword, DatabaseError };

    Status status = Status::DatabaseError;
    QString message; // empty for Ok
    LoginUser user;  // filled for Ok (showHelp is the dialog's to set)
};

// Checks a login against table USERS and keeps the remembered-login file "COM/CUSR.txt".
// No widgets: the login dialog shows what it returns.
class LoginService final
{
public:
    LoginService() = delete;

    // Looks up the row whose `user` equals typedName ignoring letter case (the text taken
    // literally) and compares typedPassword with its stored password. The user's name in the
    // result is typedName as given. A legacy plain password that matched is re-stored as its
    // hash; when that write fails the login still succeeds and the value stays for the next
    // rehash at start-up.
    static LoginResult check(const QString &dataDir, const QString &typedName,
                             const QString &typedPassword);

    // The name of the last successful login on this workstation; empty when the file is
    // missing, damaged or holds no marker.
    static QString rememberedName(const QString &appDir);
    // Replaces the remembered-login file with typedName. It never holds a password. A failure
    // (false, *error) must not stop the login.
    static bool rememberName(const QString &appDir, const QString &typedName,
                             QString *error = nullptr);

    static QString unknownUserMessage();
    static QString wrongPasswordMessage();
    static QString hashFailedMessage();
};
