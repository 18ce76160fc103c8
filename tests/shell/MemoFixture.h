#pragma once

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include "CDFSet.h"
#include "CUserSet.h"
#include "Database.h"

// A database folder for the memo and workspace-bar tests, with users and archived item rows
// to hang memos on.
class MemoFixture final
{
public:
    MemoFixture()
    {
        m_ok = m_dir.isValid() && Database::create(dataDir(), &m_error);
    }
    ~MemoFixture() { Database::closeThreadConnections(); }

    bool isValid() const { return m_ok; }
    QString error() const { return m_error; }
    QString dataDir() const { return m_dir.path(); }

    bool addUser(const QString &name, const QString &classList = QStringLiteral("@"))
    {
        CUserSet users(dataDir());
        if (!users.open() || !users.addNew())
            return fail(users.lastError());
        users.m_user = name;
        users.m_s3 = classList;
        return users.update() || fail(users.lastError());
    }

    struct Item
    {
        QString fileName;
        QString keywords;
        QString addressee;
        QString text;
        QDate reminderDate;
        bool remind = false;
    };

    // An archived item row of card 7; returns its sn (-1 on failure). The other fields are
    // filled so that a test can see they are never written by the memo code.
    int addItem(const Item &item)
    {
        CDFSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE 0 = 1")) || !set.addNew()) {
            fail(set.lastError());
            return -1;
        }
        set.m_n1 = 7;
        set.m_n2 = 1;
        set.m_n3 = 1;
        set.m_s1 = QStringLiteral("@1@");
        set.m_s2 = QStringLiteral("card name");
        set.m_s5 = item.fileName;
        set.m_s6 = item.keywords;
        set.m_s10 = item.addressee;
        set.m_s11 = item.text;
        set.m_d2 = QDate(2020, 3, 4).startOfDay();
        set.m_d3 = item.reminderDate.isValid() ? item.reminderDate.startOfDay() : QDateTime();
        set.m_b1 = item.remind;
        if (!set.update()) {
            fail(set.lastError());
            return -1;
        }
        return set.m_sn;
    }

    // The whole row, to compare before and after a save.
    bool readItem(int sn, CDFSet &set) const
    {
        return set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {sn}) && !set.isEOF();
    }

    bool removeItem(int sn)
    {
        CDFSet set(dataDir());
        return readItem(sn, set) && set.remove();
    }

private:
    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};
