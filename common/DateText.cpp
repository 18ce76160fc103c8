#include "DateText.h"

#include <QStringList>

namespace DateText {

QString format(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

namespace {

// A run of decimal digits of any script; -1 when the part is empty or holds anything else.
int number(const QString &part, int maxDigits)
{
    // The length limit, at most 4 digits here, also keeps the value from overflowing.
    if (part.isEmpty() || part.size() > maxDigits)
        return -1;
    int value = 0;
    for (const QChar c : part) {
        const int digit = c.digitValue();
        if (digit < 0 || c.category() != QChar::Number_DecimalDigit)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

QDate parse(const QString &text, const QDate &fill)
{
    QString plain = text.trimmed();
    plain.replace(QLatin1Char('-'), QLatin1Char('/')).replace(QLatin1Char('.'), QLatin1Char('/'));
    const QStringList parts = plain.split(QLatin1Char('/'));
    if (parts.size() > 3 || (parts.size() < 3 && !fill.isValid()))
        return {};
    const int day = number(parts.at(0).trimmed(), 2);
    const int month = parts.size() > 1 ? number(parts.at(1).trimmed(), 2) : fill.month();
    int year = fill.year();
    if (parts.size() == 3) {
        const QString yearText = parts.at(2).trimmed();
        if (yearText.size() != 2 && yearText.size() != 4)
            return {};
        year = number(yearText, 4);
        if (year >= 0 && yearText.size() == 2)
            year = twoDigitYear(year);
    }
    if (day < 0 || month < 0 || year < 0)
        return {};
    return QDate(year, month, day); // invalid when the month has no such day
}

int twoDigitYear(int year)
{
    // An office's dates lie within fifty years of today on either side; "98" was written in
    // the last century, not in 2098, where a delivery date would never turn overdue.
    return year < 50 ? 2000 + year : 1900 + year;
}

QString invalidMessage()
{
    return QStringLiteral("التاريخ غير صحيح: اكتب اليوم/الشهر/السنة، مثل 31/1/2026");
}

} // namespace DateText
