/*
 * Describes the columns of table FILESERVER once, as a static list that pairs each column name
 * with a member. Constructing an object binds the list to that object's members, while
 * tableColumns() turns the same list into the column descriptions without an object.
 */
#include "CDFSet.h"

CDFSet::CDFSet(const QString &dataDir)
    : RecordSet(dataDir, DbFile::Arch, QStringLiteral("FILESERVER"))
{
    bindFields(this, fieldTable());
}

TableColumns CDFSet::tableColumns()
{
    return columnsOf(fieldTable());
}

std::span<const RecordSet::FieldBinding<CDFSet>> CDFSet::fieldTable()
{
    // The entries follow the header's declaration order, in which s12 stands between s9 and s10;
    // sorting them by number would break the agreement with the table order.
    static const FieldBinding<CDFSet> table[] = {
        {"sn", &CDFSet::m_sn},
        {"n1", &CDFSet::m_n1},
        {"n2", &CDFSet::m_n2},
        {"n3", &CDFSet::m_n3},
        {"n4", &CDFSet::m_n4},
        {"n5", &CDFSet::m_n5},
        {"n6", &CDFSet::m_n6},
        {"n7", &CDFSet::m_n7},
        {"n8", &CDFSet::m_n8},
        {"n9", &CDFSet::m_n9},
        {"n10", &CDFSet::m_n10},
        {"s1", &CDFSet::m_s1},
        {"s2", &CDFSet::m_s2},
        {"s3", &CDFSet::m_s3},
        {"s4", &CDFSet::m_s4},
        {"s5", &CDFSet::m_s5},
        {"s6", &CDFSet::m_s6},
        {"s7", &CDFSet::m_s7},
        {"s8", &CDFSet::m_s8},
        {"s9", &CDFSet::m_s9},
        {"s12", &CDFSet::m_s12},
        {"s10", &CDFSet::m_s10},
        {"s11", &CDFSet::m_s11},
        {"m1", &CDFSet::m_m1},
        {"m2", &CDFSet::m_m2},
        {"m3", &CDFSet::m_m3},
        {"g1", &CDFSet::m_g1},
        {"g2", &CDFSet::m_g2},
        {"g3", &CDFSet::m_g3},
        {"d1", &CDFSet::m_d1},
        {"d2", &CDFSet::m_d2},
        {"d3", &CDFSet::m_d3},
        {"b1", &CDFSet::m_b1},
        {"b2", &CDFSet::m_b2},
        {"b3", &CDFSet::m_b3},
        {"b4", &CDFSet::m_b4},
    };
    return table;
}
