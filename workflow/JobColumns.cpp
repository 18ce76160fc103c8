/*
 * Holds the one table that gives each grid column its header, its width, the way its text is read
 * and the FLOW field and flag behind it. The table is built on first use and then shared
 * read-only; info() and fieldColumns() draw on it, and through them JobSheet decides which cells
 * can be edited and in which order they are read for storing. The other functions are fixed lists
 * for printing and for the drop-down cells of a new row.
 */
#include "JobColumns.h"

namespace JobColumns {

const QList<ColumnInfo> &all()
{
    static const QList<ColumnInfo> columns = [] {
        QList<ColumnInfo> list;
        // Filling every place first makes the position in the list equal to the column number, so
        // the entries below may come in any order and a column without one keeps width 0 and no
        // field.
        for (int c = 0; c < Count; ++c)
            list.append(ColumnInfo{c, {}, Kind::None, nullptr, nullptr, 0});
        const auto set = [&list](ColumnInfo info) { list[info.column] = info; };
        set({Mark, {}, Kind::None, nullptr, nullptr, 40});
        set({Number, QStringLiteral("الرقم"), Kind::Integer, "n2", nullptr, 40});
        set({Incoming, QStringLiteral("الوارد"), Kind::Text, "s12", nullptr, 70});
        set({Commercial, QStringLiteral("التجاري"), Kind::Text, "s9", nullptr, 90});
        set({Title, QStringLiteral("اسم المطبوعة"), Kind::Text, "s1", nullptr, 110});
        set({Owner, QStringLiteral("عائديتها"), Kind::Text, "s2", nullptr, 110});
        set({Quantity, QStringLiteral("الكمية"), Kind::Integer, "n3", nullptr, 50});
        set({Unit, QStringLiteral("الوحدة"), Kind::Text, "s8", nullptr, 50});
        set({Delivery, QStringLiteral("التسليم"), Kind::Delivery, "d6", nullptr, 70});
        set({Agency, QStringLiteral("الجهة"), Kind::Text, "s3", nullptr, 60});
        set({Machine, QStringLiteral("آلة الطباعة"), Kind::Text, "s10", nullptr, 80});
        set({AgencyNotes, QStringLiteral("ملاحظات الجهة"), Kind::Text, "s4", nullptr, 100});
        set({Printing, QStringLiteral("طبع"), Kind::Stage, "d7", "b1", 70});
        set({Transfer, QStringLiteral("رقم التحويل"), Kind::Integer, "n4", nullptr, 60});
        set({PrintingNotes, QStringLiteral("ملاحظات الطبع"), Kind::Text, "s5", nullptr, 100});
        set({Binding, QStringLiteral("تجليد"), Kind::Stage, "d8", "b2", 70});
        set({Receipt, QStringLiteral("ضبط الاستلام"), Kind::Integer, "n5", nullptr, 70});
        set({BindingNotes, QStringLiteral("ملاحظات التجليد"), Kind::Text, "s6", nullptr, 100});
        set({Warehouse, QStringLiteral("المستودع"), Kind::Stage, "d9", "b3", 70});
        set({WarehouseNotes, QStringLiteral("ملاحظات المستودع"), Kind::Text, "s7", nullptr, -1});
        set({Duration, QStringLiteral("المدة التقديرية"), Kind::Integer, "n6", nullptr, 0});
        set({13, QStringLiteral("مرفقات"), Kind::None, nullptr, nullptr, 0});
        return list;
    }();
    return columns;
}

// column must be from 0 to 39, since at() needs a valid index; JobSheet::isEditable() checks the
// range before it calls this.
const ColumnInfo &info(int column)
{
    return all().at(column);
}

QList<int> fieldColumns()
{
    QList<int> columns;
    for (int c = Count - 1; c >= 0; --c) {
        // The hidden Duration column has a field too (n6), so it is in the result, as the last
        // one.
        if (info(c).field)
            columns.append(c);
    }
    return columns;
}

QList<int> hiddenWhilePrinting()
{
    return {Mark, WarehouseNotes, BindingNotes, PrintingNotes, AgencyNotes, Machine, Commercial, Incoming};
}

QStringList agencies()
{
    return {QStringLiteral("مونتاج"), QStringLiteral("حاسب"), QStringLiteral("رصاصي"), QStringLiteral("ريزو")};
}

QStringList machines()
{
    return {QStringLiteral("GTO/1"), QStringLiteral("كليشة"), QStringLiteral("مروحية"),
            QStringLiteral("أربعة ألوان"), QStringLiteral("50 X 70"), QStringLiteral("70 X 100"),
            QStringLiteral("50 X 35")};
}

// JobSheet::choices() has a case for each of these columns, so one added here needs its list
// there.
QList<int> dropDownColumns()
{
    return {Unit, Agency, Machine};
}

} // namespace JobColumns
