#pragma once

#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <array>

#include "CFLOWSET.h"
#include "CUserSet.h"
#include "Database.h"
#include "ServerCluster.h"
#include "SqlDialect.h"

// A database folder for the workflow tests, made by Database::create (the FLOW settings row
// and user MASTER with every right), with helpers to add users with chosen print-job rights
// and to write jobs as another workstation would.
class WorkflowFixture final
{
public:
    WorkflowFixture()
    {
        // In the server run of a test (ServerCluster) the folder names a new database of its cluster.
        m_ok = m_dir.isValid() && (!ServerCluster::requested() || ServerCluster::cluster().start(&m_error))
            && ServerCluster::prepare(m_dir.path(), &m_error) && Database::create(m_dir.path(), &m_error);
    }

    bool isValid() const { return m_ok; }
    QString error() const { return m_error; }
    QString dataDir() const { return m_dir.path(); }

    // A user whose rights ex1..ex8 are granted (7) where rights holds true.
    bool addUser(const QString &name, const std::array<bool, 8> &rights)
    {
        CUserSet users(dataDir());
        if (!users.open() || !users.addNew())
            return false;
        users.m_user = name;
        int *fields[] = {&users.m_ex1, &users.m_ex2, &users.m_ex3, &users.m_ex4,
                         &users.m_ex5, &users.m_ex6, &users.m_ex7, &users.m_ex8};
        for (std::size_t i = 0; i < rights.size(); ++i)
            *fields[i] = rights[i] ? 7 : 0;
        return users.update();
    }

    struct Job
    {
        int number = 0;
        QString title;
        QString owner;
        QDate delivery;
        bool printed = false; // b1
        bool bound = false;   // b2
        bool done = false;    // b3
    };

    // Writes a job row directly (as another workstation does); returns its key, 0 on failure.
    qint64 addJob(const Job &job)
    {
        CFLOWSET set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM FLOW WHERE sn = ?"), {0}) || !set.addNew())
            return 0;
        set.m_n2 = job.number;
        set.m_s1 = job.title;
        set.m_s2 = job.owner;
        set.m_d6 = job.delivery.isValid() ? job.delivery.startOfDay() : QDateTime();
        set.m_b1 = job.printed;
        set.m_b2 = job.bound;
        set.m_b3 = job.done;
        return set.update() ? set.m_sn : 0;
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) const
    {
        QSqlQuery query(Database::connection(dataDir(), DbFile::Arch));
        query.prepare(sql);
        for (const QVariant &param : params)
            query.addBindValue(param);
        if (!query.exec() || !query.next())
            return {};
        return query.value(0);
    }

    bool exec(const QString &sql, const QVariantList &params = {}) const
    {
        QSqlQuery query(Database::connection(dataDir(), DbFile::Arch));
        query.prepare(sql);
        for (const QVariant &param : params)
            query.addBindValue(param);
        return query.exec();
    }

    static constexpr std::array<bool, 8> AllRights{true, true, true, true, true, true, true, true};

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};
