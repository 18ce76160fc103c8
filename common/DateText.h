#pragma once

#include <QDate>
#include <QString>

// Dates as the office writes them: day/month/year without leading zeros ("31/1/2026"), in
// every field and grid cell that shows a date to the user.
namespace DateText {

// "d/M/yyyy"; an invalid date gives an empty text.
QString format(const QDate &date);

// Reads a date typed by a user: day, month and year separated by "/" (also "-" or "."),
// with Western or Arabic-Indic digits and surrounding spaces allowed. A two-digit year is read
// by one rule in every date field (twoDigitYear): 00-49 are 2000-2049, 50-99 are 1950-1999,
// so "5/3/98" is 5 March 1998. With a valid fill date, the year, or the month and year, may be left
// out and are taken from it ("5/3" is 5 March of fill's year). Anything else, or a day that
// the month does not have, gives an invalid date.
QDate parse(const QString &text, const QDate &fill = {});

// The year a two-digit year (0-99) stands for.
int twoDigitYear(int year);

// What the user is told when a typed date cannot be read.
QString invalidMessage();

} // namespace DateText
