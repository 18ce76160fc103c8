#pragma once

#include <QCollator>
#include <QVariant>

// How the report orders its rows when the user sorts them by a column. A cell's key is a text,
// a number (qlonglong) or a list of numbers (card, then item): texts compare as an Arabic reader
// expects (the Arabic collation, letter case aside, a run of digits by its value: "ملف 9"
// before "ملف 10"), numbers by value, lists element by element.
class ReportOrder final
{
public:
    ReportOrder();

    // < 0 when a comes first in ascending order, 0 when neither does, > 0 otherwise.
    int compare(const QVariant &a, const QVariant &b) const;

private:
    QCollator m_collator;
};
