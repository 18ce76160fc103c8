#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

#include "FlowJob.h"

// The texts of a job's grid cells and their reading back into FLOW fields.
//
// Shown: integers as "%d"; the delivery date day/month/year, nothing when not set; a stage
// date the same way, but nothing when not set or before the year 2000 (a cleared stage stores
// 1 January 1999). Read back: an empty integer cell is 0 and a cell beginning with digits
// gives those digits; dates are day/month/year (DateText, "5/3/98" is 1998); a stage cell
// shorter than 5 characters clears the stage (1 January 1999, flag off), a longer one enters
// it, with a date from 2000 on (an earlier one would not show). A cell that
// cannot be read gives a message naming its column; nothing is guessed.
namespace JobCells {

enum class Mark { None, Overdue, Done };

// The status mark of a job on the day today: none without a delivery date; done when the
// warehouse stage is entered; overdue once more than two calendar months have passed since
// the delivery date (due 30 May: from 31 July; due 31 May: from 1 August; due 31 December:
// from 1 March).
Mark mark(const FlowJob &job, const QDate &today);
QString markText(Mark mark); // tooltip of the mark; empty for none

QString text(const FlowJob &job, int column);

// A FLOW field and a value for it: int for Long, QString for Text, QDate for Date (a null
// QDate for no date), bool for Bool.
struct FieldValue
{
    QString field;
    QVariant value;
};

struct CellRead
{
    QList<FieldValue> values; // empty for a column without a field
    QString error;            // set when the text cannot be read
};

// The stored date of a cleared stage.
QDate clearedStageDate();

// The fields column's text gives. An empty delivery cell gives no date (null).
CellRead read(int column, const QString &text);
// The fields of column as job holds them (the values read() is compared with).
QList<FieldValue> values(const FlowJob &job, int column);

// Sets the member of job that holds field.
void apply(FlowJob *job, const FieldValue &field);

// An integer typed in a cell or field: empty is 0; leading digits (Western or Arabic-Indic,
// with an optional minus sign) are read and the rest ignored; nullopt when there are no
// leading digits or the number does not fit a Long.
std::optional<int> readInteger(const QString &text);

// "العمود «header»: " + problem.
QString columnMessage(int column, const QString &problem);

} // namespace JobCells
