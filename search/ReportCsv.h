#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The rows a report shows, as a CSV file that an office spreadsheet opens: UTF-8 with a byte
// order mark (without it spreadsheets read the Arabic as another code page), every field
// quoted as RFC 4180 has it by libcsv's writer (quotes doubled; commas and line ends stay
// inside the field), records ended by CR LF. The values were typed by users: a field that a
// spreadsheet would take for a formula (one starting with "=", "+", "-", "@", a tab or a
// carriage return) is written after an apostrophe, so that it shows as the text it is.
namespace ReportCsv {

// The field as written: guarded when a spreadsheet would read it as a formula.
QString guarded(const QString &field);

// The whole file: the byte order mark, then one record per row.
QByteArray bytes(const QList<QStringList> &rows);

// Writes the file durably (a temporary file renamed over the old one, the folder flushed).
// False with the reason, in Arabic, when it cannot.
bool write(const QString &path, const QList<QStringList> &rows, QString *error = nullptr);

} // namespace ReportCsv
