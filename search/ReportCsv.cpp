/*
 * Turns rows of text into one CSV byte array in memory, guarding each field against formulas
 * before quoting it, and only then hands the bytes to the file replacement.
 */
#include "ReportCsv.h"

#include <QDir>

#include <csv.h>

#include "FileBytes.h"
#include "LeftToRight.h"

namespace ReportCsv {

QString guarded(const QString &field)
{
    // at(0) needs at least one character, so an empty field has to leave here.
    if (field.isEmpty())
        return field;
    switch (field.at(0).unicode()) {
    case '=':
    case '+':
    case '-':
    case '@':
    case '\t':
    case '\r':
        // Only the first character decides: "-5" becomes "'-5", while "5-3" stays as it is.
        return QLatin1Char('\'') + field;
    default:
        return field;
    }
}

QByteArray bytes(const QList<QStringList> &rows)
{
    QByteArray out("\xEF\xBB\xBF");
    for (const QStringList &row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                out += ',';
            const QByteArray field = guarded(row.at(i)).toUtf8();
            // At most every byte a quote (doubled) and the two enclosing quotes.
            QByteArray quoted(2 * field.size() + 2, Qt::Uninitialized);
            // The field a"b has 3 bytes, gets room for 8 and fills 6; the unused tail is cut off.
            const size_t written = csv_write(quoted.data(), size_t(quoted.size()), field.constData(), size_t(field.size()));
            quoted.truncate(qsizetype(written));
            out += quoted;
        }
        out += "\r\n";
    }
    return out;
}

bool write(const QString &path, const QList<QStringList> &rows, QString *error)
{
    QString reason;
    if (FileBytes::replace(path, bytes(rows), &reason))
        return true;
    if (error)
        *error = QStringLiteral("تعذر حفظ الملف %1: %2").arg(shownPath(path), reason);
    return false;
}

} // namespace ReportCsv
