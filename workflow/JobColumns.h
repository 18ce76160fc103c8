#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The 40 columns of the job grid. Columns are numbered from 0 and shown right to left in
// descending order: the job number (33) is the first column at the right. Column 0 is the fixed
// column with the row number and the status mark; columns 1-14 and 34-39 carry no field of
// their own on screen (14 is the hidden estimated duration).
namespace JobColumns {

inline constexpr int Count = 40;

enum Column : int {
    Mark = 0,
    Duration = 14,
    WarehouseNotes = 15,
    Warehouse = 16,
    BindingNotes = 17,
    Receipt = 18,
    Binding = 19,
    PrintingNotes = 20,
    Transfer = 21,
    Printing = 22,
    AgencyNotes = 23,
    Machine = 24,
    Agency = 25,
    Delivery = 26,
    Unit = 27,
    Quantity = 28,
    Owner = 29,
    Title = 30,
    Commercial = 31,
    Incoming = 32,
    Number = 33,
};

// How a column's text is read and written.
enum class Kind { None, Integer, Text, Delivery, Stage };

struct ColumnInfo
{
    int column = 0;
    QString header;
    Kind kind = Kind::None;
    const char *field = nullptr; // FLOW column; the date of a stage column
    const char *flag = nullptr;  // stage columns: the Bool set when a stage date is entered
    int width = 0;               // pixels; 0 hidden, -1 the grid's default width
};

// Every column, 0 to 39.
const QList<ColumnInfo> &all();
const ColumnInfo &info(int column);

// Columns that carry a field, in descending column order (33 first).
QList<int> fieldColumns();

// Columns set to width 0 while the grid is printed: the fixed column, the four notes columns,
// the machine, the commercial and the incoming columns.
QList<int> hiddenWhilePrinting();

// Fixed drop-down lists of a new row.
QStringList agencies(); // initial value first
QStringList machines(); // initial value first
// Columns whose cells become drop-down cells in a new row.
QList<int> dropDownColumns();

} // namespace JobColumns
