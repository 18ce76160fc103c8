#pragma once

#include <QString>

// The permissions that commands and buttons are governed by, named after what they open.
enum class Permission { Constant, Users, Classes, Search, Print, Add, Delete, Modify };

// A permission field grants exactly when it holds this value; the users dialog writes it or 0.
inline constexpr int PermissionGranted = 7;

// The logged-in user (`CurrentUser`): filled once from the USERS row at a successful login and
// never changed afterwards, so permission changes take effect at the next login. Every
// enabling rule asks isGranted().
struct LoginUser
{
    QString name;       // as typed at login (upper-cased); names the user's folder and memos
    QString storedName; // `user` of the matched row

    int constant = 0;  // `constant`
    int users = 0;     // `FilesBask`
    int classes = 0;   // `classes`
    int search = 0;    // `fileser`
    int print = 0;     // `printjob`
    int docAdd = 0;    // `docadd`
    int docDelete = 0; // `docdel`
    int docModify = 0; // `docmod`

    QString classList; // `s3`: "@" + code + "@" for every permitted class
    bool showHelp = false;

    bool isGranted(Permission permission) const
    {
        return valueOf(permission) == PermissionGranted;
    }

    int valueOf(Permission permission) const
    {
        switch (permission) {
        case Permission::Constant: return constant;
        case Permission::Users: return users;
        case Permission::Classes: return classes;
        case Permission::Search: return search;
        case Permission::Print: return print;
        case Permission::Add: return docAdd;
        case Permission::Delete: return docDelete;
        case Permission::Modify: return docModify;
        }
        return 0;
    }
};
