#pragma once

#include "RecordSet.h"

// Record set of table Class in Classes.db: one row per classification. The class code is s1
// (unique: a second class with the same code is refused), n5 its numeric value, n11/n12/n14
// the parent's code, name and numeric code, n15 the depth, s2 the name, s3 the notes and s4 the
// row's own sn as text.
// Every member below is a column, in table order, and starts empty.
class CClaSet final : public RecordSet
{
public:
    explicit CClaSet(const QString &dataDir);

    // The columns of table Class in order.
    static TableColumns tableColumns();

    int m_sn, m_n1, m_n2, m_n3, m_n4, m_n5;
    QString m_n6, m_n7, m_n8, m_n9, m_n10, m_n11, m_n12;
    int m_n13, m_n14, m_n15, m_n16, m_n17, m_n18, m_n19, m_n20;
    QString m_s1, m_s2, m_s3, m_s4, m_s5, m_s6, m_s7, m_s8;
    QString m_s9, m_s10;
    QDateTime m_d1, m_d2;
    double m_f1, m_f2, m_f3;

private:
    static std::span<const FieldBinding<CClaSet>> fieldTable();
};
