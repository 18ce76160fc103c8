#pragma once

#include "RecordSet.h"

// Record set of table FILESERVER in Arch.db: one row per item of a document card (repeating
// the card's n1 number, s1 class marks, s2 name, s3 notes, s4 editor and d1 date), plus the
// counter row sn = 1 whose n9 is the last card number handed out. n3 is the item kind
// (1 file, 2 picture, 3 folder, 55 text, 44 marker); a memo lives in s10, s11, d3 and b1.
// Every member below is a column, in table order, and starts empty.
class CDFSet final : public RecordSet
{
public:
    explicit CDFSet(const QString &dataDir);

    // The columns of table FILESERVER in order.
    static TableColumns tableColumns();

    int m_sn, m_n1, m_n2, m_n3, m_n4, m_n5, m_n6, m_n7;
    int m_n8, m_n9, m_n10;
    QString m_s1, m_s2, m_s3, m_s4, m_s5, m_s6, m_s7, m_s8;
    QString m_s9, m_s12, m_s10, m_s11, m_m1, m_m2, m_m3;
    double m_g1, m_g2, m_g3;
    QDateTime m_d1, m_d2, m_d3;
    bool m_b1, m_b2, m_b3, m_b4;

private:
    static std::span<const FieldBinding<CDFSet>> fieldTable();
};
