#pragma once

#include "RecordSet.h"

// Record set of table FLOW in Arch.db: the print-job register. Row sn = 1 holds the settings
// and, in n9, the last job number handed out; every other row is one job.
// Every member below is a column, in table order, and starts empty.
class CFLOWSET final : public RecordSet
{
public:
    explicit CFLOWSET(const QString &dataDir);

    // The columns of table FLOW in order.
    static TableColumns tableColumns();

    int m_sn, m_n1, m_n2, m_n3, m_n4, m_n5, m_n6, m_n7;
    int m_n8, m_n9, m_n10;
    QString m_s1, m_s2, m_s3, m_s4, m_s5, m_s6, m_s7, m_s8;
    QString m_s9, m_s10, m_s11, m_s12, m_m1, m_m2, m_m3;
    double m_g1, m_g2, m_g3;
    QDateTime m_d1, m_d2, m_d3;
    bool m_b1, m_b2, m_b3, m_b4;
    QDateTime m_d4, m_d5, m_d6, m_d7, m_d8, m_d9, m_d10, m_d11;
    QDateTime m_d12, m_d13, m_d14, m_d15, m_d16;
    qint64 m_cr1, m_cr2, m_cr3, m_cr4, m_cr5, m_cr6, m_cr7, m_cr8;
    qint64 m_cr9, m_cr10, m_cr11, m_cr12, m_cr13, m_cr14, m_cr15;

private:
    static std::span<const FieldBinding<CFLOWSET>> fieldTable();
};
