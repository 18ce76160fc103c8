#pragma once

#include "RecordSet.h"

// Record set of table USERS in SUS.db: one row per user. The permission members grant when
// they equal 7; user is unique without regard to letter case (a second user of the same name
// is refused); s3 is the user's class list ("@" + code + "@" per class).
// Every member below is a column, in table order, and starts empty.
class CUserSet final : public RecordSet
{
public:
    explicit CUserSet(const QString &dataDir);

    // The columns of table USERS in order.
    static TableColumns tableColumns();

    int m_id, m_sn, m_FilesBask, m_ScanneBask, m_FaxBask, m_constant, m_classes, m_docser;
    int m_fileser, m_docnew, m_docadd, m_docdel, m_docmod, m_printjob;
    QString m_user, m_password;
    int m_ex1, m_ex2, m_ex3, m_ex4, m_ex5, m_ex6, m_ex7, m_ex8;
    QString m_s1, m_s2, m_s4, m_s3;
    QDateTime m_d1, m_d2;

private:
    static std::span<const FieldBinding<CUserSet>> fieldTable();
};
