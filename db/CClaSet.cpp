/*
 * Ties the columns of table Class to the members of one object. One static table of name and
 * member pairs serves both the constructor, which binds it to the new object, and tableColumns(),
 * which needs no object, so the two cannot disagree about the columns.
 */
#include "CClaSet.h"

CClaSet::CClaSet(const QString &dataDir)
    : RecordSet(dataDir, DbFile::Classes, QStringLiteral("Class"))
{
    bindFields(this, fieldTable());
}

TableColumns CClaSet::tableColumns()
{
    return columnsOf(fieldTable());
}

std::span<const RecordSet::FieldBinding<CClaSet>> CClaSet::fieldTable()
{
    // Holds pointers to members, not addresses, so one table serves every object. The letter of a
    // column does not tell its type: n5 is an int, n6 to n12 are QString, and n13 is an int again.
    static const FieldBinding<CClaSet> table[] = {
        {"sn", &CClaSet::m_sn},
        {"n1", &CClaSet::m_n1},
        {"n2", &CClaSet::m_n2},
        {"n3", &CClaSet::m_n3},
        {"n4", &CClaSet::m_n4},
        {"n5", &CClaSet::m_n5},
        {"n6", &CClaSet::m_n6},
        {"n7", &CClaSet::m_n7},
        {"n8", &CClaSet::m_n8},
        {"n9", &CClaSet::m_n9},
        {"n10", &CClaSet::m_n10},
        {"n11", &CClaSet::m_n11},
        {"n12", &CClaSet::m_n12},
        {"n13", &CClaSet::m_n13},
        {"n14", &CClaSet::m_n14},
        {"n15", &CClaSet::m_n15},
        {"n16", &CClaSet::m_n16},
        {"n17", &CClaSet::m_n17},
        {"n18", &CClaSet::m_n18},
        {"n19", &CClaSet::m_n19},
        {"n20", &CClaSet::m_n20},
        {"s1", &CClaSet::m_s1},
        {"s2", &CClaSet::m_s2},
        {"s3", &CClaSet::m_s3},
        {"s4", &CClaSet::m_s4},
        {"s5", &CClaSet::m_s5},
        {"s6", &CClaSet::m_s6},
        {"s7", &CClaSet::m_s7},
        {"s8", &CClaSet::m_s8},
        {"s9", &CClaSet::m_s9},
        {"s10", &CClaSet::m_s10},
        {"d1", &CClaSet::m_d1},
        {"d2", &CClaSet::m_d2},
        {"f1", &CClaSet::m_f1},
        {"f2", &CClaSet::m_f2},
        {"f3", &CClaSet::m_f3},
    };
    return table;
}
