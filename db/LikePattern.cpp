/*
 * Builds LIKE pattern text from typed text or from "*" patterns. The escape character and the
 * ESCAPE clause both come from the current dialect, so a query needs the pattern and the clause
 * together.
 */
#include "LikePattern.h"

#include "SqlDialect.h"

namespace {

QChar escapeChar()
{
    return SqlDialect::current().likeEscapeChar();
}

} // namespace

QString LikePattern::escapeClause()
{
    return SqlDialect::current().likeEscapeClause();
}

QString LikePattern::escapeLiteral(const QString &text)
{
    const QChar escape = escapeChar();
    QString result;
    // Room for the worst case, where every character gets an escape in front.
    result.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('*') || c == escape)
            result += escape;
        result += c;
    }
    return result;
}

QString LikePattern::contains(const QString &text)
{
    // An empty text gives "%%", which matches every value but NULL.
    return QLatin1Char('%') + escapeLiteral(text) + QLatin1Char('%');
}

QString LikePattern::fromWildcard(const QString &pattern)
{
    const QChar escape = escapeChar();
    QString result;
    result.reserve(pattern.size() * 2);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Tested before "*", so that an escaped star is copied and not turned into "%": with a
        // backslash as escape, a\*b* becomes a\*b%.
        if (c == escape) {
            result += escape;
            // The escaped character, or the escape character itself when it ends the pattern.
            result += i + 1 < pattern.size() ? pattern.at(++i) : escape;
        } else if (c == QLatin1Char('*')) {
            result += QLatin1Char('%');
        } else if (c == QLatin1Char('%') || c == QLatin1Char('_')) {
            result += escape;
            result += c;
        } else {
            result += c;
        }
    }
    return result;
}
