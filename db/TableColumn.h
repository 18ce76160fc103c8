#pragma once

#include <QList>
#include <QString>

// How a column is stored and held in memory:
//   Long     INTEGER, int (32-bit)
//   Text     TEXT, QString (short texts and memos alike)
//   Double   REAL, double
//   Date     TEXT "yyyy-MM-ddTHH:mm:ss" in local time, QDateTime; NULL / invalid = no date
//   Bool     INTEGER 0/1, bool
//   Currency INTEGER in ten-thousandths, qint64
enum class ColumnKind { Long, Text, Double, Date, Bool, Currency };

// One column of a table, as the record sets bind it.
struct TableColumn
{
    QString name;
    ColumnKind kind;
};

using TableColumns = QList<TableColumn>;
