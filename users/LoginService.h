#pragma once

#include <QString>

#include "LoginUser.h"

// Outcome of a login attempt: the status, the text the dialog shows for a failure, and on
// success the filled user record.
struct LoginResult
{
    enum class Status { Ok, UnknownUser, WrongPassword, NoPassword, DatabaseError };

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
    // literally) and compares typedPassword with its stored password. A user whose stored
    // password is empty never logs in (NoPassword): an administrator or the setup program
    // must give him one first. A table or row that cannot be read is a DatabaseError with the
    // engine's text, never an unknown user. The user's name in the result is typedName as
    // given. A legacy plain password that matched is re-stored as its hash unless the row was
    // changed meanwhile; when that write fails the login still succeeds and the plain value
    // stays for the next login or the setup program.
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
    static QString noPasswordMessage();
    static QString hashFailedMessage();
};
