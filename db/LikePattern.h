#pragma once

#include <QString>

// LIKE patterns for queries with bound parameters.
//
// The system writes its patterns with "*" for any run of characters; SQL LIKE uses "%" (any
// run) and "_" (any one character). Every LIKE of the system carries an ESCAPE clause with
// the dialect's escape character (a backslash), so a pattern made here is used as
//
//     query.prepare("SELECT * FROM FILESERVER WHERE s1 LIKE ? " + LikePattern::escapeClause());
//     query.addBindValue(LikePattern::contains("@" + code + "@"));  // "%@" + escaped code + "@%"
//
// escapeLiteral() makes a typed text match only itself: "%", "_", "*" and the escape
// character are each preceded by the escape character. Its result is valid both inside a LIKE
// pattern and inside a "*" pattern given to fromWildcard(), so typed text can be joined with
// either kind of pattern.
class LikePattern final
{
public:
    // The clause to put after the pattern: "ESCAPE '\'".
    static QString escapeClause();

    // text taken literally, e.g. "50%_a*" -> "50\%\_a\*".
    static QString escapeLiteral(const QString &text);

    // "%" + escapeLiteral(text) + "%": rows whose value contains text.
    static QString contains(const QString &text);

    // A "*" pattern to a LIKE pattern: "*" -> "%"; "%" and "_" become literal; an escape
    // character keeps the character after it literal (as escapeLiteral() wrote it); a lone
    // escape character at the end matches itself. E.g. "*@12@*" -> "%@12@%".
    static QString fromWildcard(const QString &pattern);
};
