/*
 * Maps table FLOW onto an object with one member per column. The list in fieldTable() is the
 * single source: the constructor binds it to the new object and tableColumns() reads it without
 * one. A new column therefore needs both a member in the header and an entry in the list.
 */
#include "CFLOWSET.h"

CFLOWSET::CFLOWSET(const QString &dataDir)
    : RecordSet(dataDir, DbFile::Arch, QStringLiteral("FLOW"))
{
    // Done in the constructor body because the QString and QDateTime members are constructed only
    // after the base class, so RecordSet's own constructor could not work on them.
    bindFields(this, fieldTable());
}

TableColumns CFLOWSET::tableColumns()
{
    return columnsOf(fieldTable());
}

std::span<const RecordSet::FieldBinding<CFLOWSET>> CFLOWSET::fieldTable()
{
    // The names up to b4 are those of FILESERVER, but the order differs: here s10, s11 and s12 run
    // in sequence, there s12 comes before s10, so positions cannot be carried from one table to
    // the other. After b4 come d4 to d16, apart from d1 to d3, then cr1 to cr15, which are qint64
    // where the n columns are int.
    static const FieldBinding<CFLOWSET> table[] = {
        {"sn", &CFLOWSET::m_sn},
        {"n1", &CFLOWSET::m_n1},
        {"n2", &CFLOWSET::m_n2},
        {"n3", &CFLOWSET::m_n3},
        {"n4", &CFLOWSET::m_n4},
        {"n5", &CFLOWSET::m_n5},
        {"n6", &CFLOWSET::m_n6},
        {"n7", &CFLOWSET::m_n7},
        {"n8", &CFLOWSET::m_n8},
        {"n9", &CFLOWSET::m_n9},
        {"n10", &CFLOWSET::m_n10},
        {"s1", &CFLOWSET::m_s1},
        {"s2", &CFLOWSET::m_s2},
        {"s3", &CFLOWSET::m_s3},
        {"s4", &CFLOWSET::m_s4},
        {"s5", &CFLOWSET::m_s5},
        {"s6", &CFLOWSET::m_s6},
        {"s7", &CFLOWSET::m_s7},
        {"s8", &CFLOWSET::m_s8},
        {"s9", &CFLOWSET::m_s9},
        {"s10", &CFLOWSET::m_s10},
        {"s11", &CFLOWSET::m_s11},
        {"s12", &CFLOWSET::m_s12},
        {"m1", &CFLOWSET::m_m1},
        {"m2", &CFLOWSET::m_m2},
        {"m3", &CFLOWSET::m_m3},
        {"g1", &CFLOWSET::m_g1},
        {"g2", &CFLOWSET::m_g2},
        {"g3", &CFLOWSET::m_g3},
        {"d1", &CFLOWSET::m_d1},
        {"d2", &CFLOWSET::m_d2},
        {"d3", &CFLOWSET::m_d3},
        {"b1", &CFLOWSET::m_b1},
        {"b2", &CFLOWSET::m_b2},
        {"b3", &CFLOWSET::m_b3},
        {"b4", &CFLOWSET::m_b4},
        {"d4", &CFLOWSET::m_d4},
        {"d5", &CFLOWSET::m_d5},
        {"d6", &CFLOWSET::m_d6},
        {"d7", &CFLOWSET::m_d7},
        {"d8", &CFLOWSET::m_d8},
        {"d9", &CFLOWSET::m_d9},
        {"d10", &CFLOWSET::m_d10},
        {"d11", &CFLOWSET::m_d11},
        {"d12", &CFLOWSET::m_d12},
        {"d13", &CFLOWSET::m_d13},
        {"d14", &CFLOWSET::m_d14},
        {"d15", &CFLOWSET::m_d15},
        {"d16", &CFLOWSET::m_d16},
        {"cr1", &CFLOWSET::m_cr1},
        {"cr2", &CFLOWSET::m_cr2},
        {"cr3", &CFLOWSET::m_cr3},
        {"cr4", &CFLOWSET::m_cr4},
        {"cr5", &CFLOWSET::m_cr5},
        {"cr6", &CFLOWSET::m_cr6},
        {"cr7", &CFLOWSET::m_cr7},
        {"cr8", &CFLOWSET::m_cr8},
        {"cr9", &CFLOWSET::m_cr9},
        {"cr10", &CFLOWSET::m_cr10},
        {"cr11", &CFLOWSET::m_cr11},
        {"cr12", &CFLOWSET::m_cr12},
        {"cr13", &CFLOWSET::m_cr13},
        {"cr14", &CFLOWSET::m_cr14},
        {"cr15", &CFLOWSET::m_cr15},
    };
    return table;
}
