#pragma once

#include <QRegularExpression>
#include <QString>

// A file-name pattern with the wildcards "*" (any run of characters) and "?" (one
// character), letters compared without regard to case; every other character stands for
// itself. "*.*" matches every name, dot or none, as it does on the system these patterns
// come from; so does "**.**", which the finder makes of a typed "*.*" (runs of stars count as
// one).
class NamePattern final
{
public:
    explicit NamePattern(const QString &typed);

    bool matches(QStringView name) const;

private:
    enum class Kind { Everything, Contains, General };
    Kind m_kind = Kind::Everything;
    QString m_literal;          // Contains: the text between the stars
    QRegularExpression m_regex; // General
};
