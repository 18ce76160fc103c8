/*
 * Converts between single class codes and mark lists, texts such as "@5@12@" in which each code
 * stands between "@" signs, and reads codes as numbers. The closing sign is shared with the next
 * code, and contains searches for a code with both signs, so 1 is not found in "@12@".
 */
#include "ClassMarks.h"

#include <algorithm>
#include <limits>

#include "SqlDialect.h"

namespace ClassMarks {

QString markOf(const QString &code)
{
    return QLatin1Char('@') + code + QLatin1Char('@');
}

bool contains(const QString &marks, const QString &code)
{
    return marks.contains(markOf(code));
}

// Reads the leading ASCII digits: "12a" gives 12, while "a12" and an empty text give nothing. The
// limit is tested after each digit, so the 64-bit value cannot overflow.
std::optional<qint32> lookupValue(const QString &code)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (code.isEmpty() || !isDigit(code.front()))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : code) {
        if (!isDigit(c))
            break;
        value = value * 10 + (c.unicode() - '0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
    }
    return static_cast<qint32>(value);
}

// An empty text passes all_of but fails lookupValue, so front() is never called on it. Any leading
// zero counts as Zero: "007" as well as "0".
CodeCheck checkCode(const QString &code)
{
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (!std::all_of(code.cbegin(), code.cend(), isDigit) || !lookupValue(code).has_value())
        return CodeCheck::NotDigits;
    return code.front() == QLatin1Char('0') ? CodeCheck::Zero : CodeCheck::Valid;
}

bool isValidCode(const QString &code)
{
    return checkCode(code) == CodeCheck::Valid;
}

// maxCodes limits the places looked at, not the codes returned: "@5@@7@" with 2 gives only 5,
// where codesOf gives 5 and 7.
QStringList cardCodes(const QString &marks, int maxCodes)
{
    QStringList codes;
    const qsizetype start = marks.indexOf(QLatin1Char('@'));
    if (start < 0)
        return codes;
    const QStringList parts = marks.mid(start + 1).split(QLatin1Char('@'));
    for (qsizetype i = 0; i < parts.size() && i < maxCodes; ++i) {
        if (codeValue(parts.at(i)) > 0)
            codes.append(parts.at(i));
    }
    return codes;
}

bool anyGranted(const QStringList &codes, const QString &classList)
{
    return std::any_of(codes.cbegin(), codes.cend(),
                       [&classList](const QString &code) { return contains(classList, code); });
}

QString markCondition(const QString &marksColumn)
{
    return SqlDialect::current().containsText(marksColumn);
}

qint32 codeValue(const QString &code)
{
    return lookupValue(code).value_or(0);
}

QStringList codesOf(const QString &marks, int maxCodes)
{
    QStringList codes;
    const QStringList parts = marks.split(QLatin1Char('@'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (codes.size() >= maxCodes)
            break;
        codes.append(part);
    }
    return codes;
}

QString marksOf(const QStringList &codes)
{
    QString marks(QLatin1Char('@'));
    for (const QString &code : codes)
        marks += code + QLatin1Char('@');
    return marks;
}

// A code already present is not added twice; an empty list becomes "@5@" for code 5.
QString withCode(const QString &marks, const QString &code)
{
    if (contains(marks, code))
        return marks;
    QString result = marks;
    if (!result.endsWith(QLatin1Char('@')))
        result += QLatin1Char('@');
    return result + code + QLatin1Char('@');
}

} // namespace ClassMarks
