#include "NamePattern.h"

NamePattern::NamePattern(const QString &typed)
{
    // A run of stars stands for what one star does; collapsed first, the finder's "*%s*"
    // around a typed "*.*" ("**.**") is "*.*" again and matches every name.
    QString pattern;
    pattern.reserve(typed.size());
    for (const QChar c : typed) {
        if (c != QLatin1Char('*') || !pattern.endsWith(QLatin1Char('*')))
            pattern += c;
    }
    if (pattern == QLatin1String("*.*") || pattern == QLatin1String("*")) {
        m_kind = Kind::Everything;
        return;
    }
    // The finder's "*text*": a plain search for the text, the common case by far.
    QString inner = pattern;
    while (inner.startsWith(QLatin1Char('*')))
        inner.remove(0, 1);
    while (inner.endsWith(QLatin1Char('*')))
        inner.chop(1);
    if (pattern.startsWith(QLatin1Char('*')) && pattern.endsWith(QLatin1Char('*'))
        && !inner.contains(QLatin1Char('*')) && !inner.contains(QLatin1Char('?'))) {
        m_kind = Kind::Contains;
        m_literal = inner;
        return;
    }
    m_kind = Kind::General;
    QString expression;
    QString literal;
    const auto flush = [&] {
        expression += QRegularExpression::escape(literal);
        literal.clear();
    };
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*') || c == QLatin1Char('?')) {
            flush();
            expression += c == QLatin1Char('*') ? QStringLiteral(".*") : QStringLiteral(".");
        } else {
            literal += c;
        }
    }
    flush();
    m_regex.setPattern(QRegularExpression::anchoredPattern(expression));
    m_regex.setPatternOptions(QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption
                              | QRegularExpression::UseUnicodePropertiesOption);
    m_regex.optimize();
}

bool NamePattern::matches(QStringView name) const
{
    switch (m_kind) {
    case Kind::Everything:
        return true;
    case Kind::Contains:
        return name.contains(m_literal, Qt::CaseInsensitive);
    case Kind::General:
        return m_regex.match(name).hasMatch();
    }
    return false;
}
