/*
 * Compares two cell keys by their type: lists recursively, whole numbers by value, everything else
 * as text through the collator.
 */
#include "ReportOrder.h"

#include <QLocale>

ReportOrder::ReportOrder()
    : m_collator(QLocale(QLocale::Arabic))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
}

int ReportOrder::compare(const QVariant &a, const QVariant &b) const
{
    if (a.typeId() == QMetaType::QVariantList && b.typeId() == QMetaType::QVariantList) {
        const QVariantList left = a.toList();
        const QVariantList right = b.toList();
        for (qsizetype i = 0; i < qMin(left.size(), right.size()); ++i) {
            if (const int result = compare(left.at(i), right.at(i)); result != 0)
                return result;
        }
        // With all shared elements equal the shorter list comes first: (5) before (5, 2).
        return int(left.size() > right.size()) - int(left.size() < right.size());
    }
    // Both must hold a qlonglong; an int would be compared as text.
    if (a.typeId() == QMetaType::LongLong && b.typeId() == QMetaType::LongLong) {
        const qlonglong left = a.toLongLong();
        const qlonglong right = b.toLongLong();
        // Comparing instead of subtracting avoids overflow.
        return int(left > right) - int(left < right);
    }
    const int result = m_collator.compare(a.toString(), b.toString());
    return int(result > 0) - int(result < 0);
}
