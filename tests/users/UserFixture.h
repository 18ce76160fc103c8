#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include "CUserSet.h"
#include "Database.h"
#include "PasswordHash.h"

// A sandboxed installation for the users tests: "COM/" for the remembered login and a
// database folder made by Database::create (which holds MASTER without a password).
// Passwords are hashed at minimum cost to keep the tests quick.
class UserFixture final
{
public:
    UserFixture()
    {
        PasswordHash::useMinimumCost(true);
        const QDir root(m_dir.path());
        m_ok = m_dir.isValid() && root.mkpath(QStringLiteral("COM"))
            && root.mkpath(QStringLiteral("DataBase")) && Database::create(dataDir(), &m_error);
    }

    bool isValid() const { return m_ok; }
    QString error() const { return m_error; }
    QString appDir() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("DataBase")); }

    struct Row
    {
        QString user;
        QString password; // stored as given: a hash or a legacy plain value
        int permissions = 0;
        QString classList = QStringLiteral("@");
    };

    // Appends a USERS row with every general permission set to row.permissions.
    bool addUser(const Row &row)
    {
        CUserSet users(dataDir());
        if (!users.open() || !users.addNew())
            return fail(users);
        users.m_user = row.user;
        users.m_password = row.password;
        users.m_FilesBask = users.m_ScanneBask = users.m_FaxBask = users.m_constant =
            users.m_classes = users.m_docser = users.m_fileser = users.m_docnew =
                users.m_docadd = users.m_docdel = users.m_docmod = users.m_printjob =
                    row.permissions;
        users.m_s3 = row.classList;
        return users.update() || fail(users);
    }

    // The stored `password` of the user whose name is exactly name; a null string when absent.
    QString storedPassword(const QString &name) const
    {
        CUserSet users(dataDir());
        if (!users.open(QStringLiteral("SELECT * FROM USERS WHERE \"user\" = ?"), {name})
            || users.isEOF())
            return {};
        return users.m_password;
    }

private:
    bool fail(const CUserSet &users)
    {
        m_error = users.lastError();
        return false;
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};
