/*
 * Connects the columns of table USERS with the members of one object through a static list. The
 * constructor applies the list to the object being built, and tableColumns() derives the table's
 * columns from it without needing a data folder.
 */
#include "CUserSet.h"

CUserSet::CUserSet(const QString &dataDir)
    : RecordSet(dataDir, DbFile::Users, QStringLiteral("USERS"))
{
    bindFields(this, fieldTable());
}

TableColumns CUserSet::tableColumns()
{
    return columnsOf(fieldTable());
}

std::span<const RecordSet::FieldBinding<CUserSet>> CUserSet::fieldTable()
{
    // Column names cannot be derived from member names: the first one is Arabic and belongs to
    // m_id. Saving this file in another encoding would change that name. s4 stands before s3, as
    // in the header.
    static const FieldBinding<CUserSet> table[] = {
        {"رقم معرف", &CUserSet::m_id},
        {"sn", &CUserSet::m_sn},
        {"FilesBask", &CUserSet::m_FilesBask},
        {"ScanneBask", &CUserSet::m_ScanneBask},
        {"FaxBask", &CUserSet::m_FaxBask},
        {"constant", &CUserSet::m_constant},
        {"classes", &CUserSet::m_classes},
        {"docser", &CUserSet::m_docser},
        {"fileser", &CUserSet::m_fileser},
        {"docnew", &CUserSet::m_docnew},
        {"docadd", &CUserSet::m_docadd},
        {"docdel", &CUserSet::m_docdel},
        {"docmod", &CUserSet::m_docmod},
        {"printjob", &CUserSet::m_printjob},
        {"user", &CUserSet::m_user},
        {"password", &CUserSet::m_password},
        {"ex1", &CUserSet::m_ex1},
        {"ex2", &CUserSet::m_ex2},
        {"ex3", &CUserSet::m_ex3},
        {"ex4", &CUserSet::m_ex4},
        {"ex5", &CUserSet::m_ex5},
        {"ex6", &CUserSet::m_ex6},
        {"ex7", &CUserSet::m_ex7},
        {"ex8", &CUserSet::m_ex8},
        {"s1", &CUserSet::m_s1},
        {"s2", &CUserSet::m_s2},
        {"s4", &CUserSet::m_s4},
        {"s3", &CUserSet::m_s3},
        {"d1", &CUserSet::m_d1},
        {"d2", &CUserSet::m_d2},
    };
    // The returned span only refers to the array; it stays valid after the call because the array
    // is static.
    return table;
}
