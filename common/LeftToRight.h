#pragma once

#include <QChar>
#include <QDir>
#include <QString>

// A path or other left-to-right text set inside an Arabic sentence: isolated (LRI … PDI) so
// that the bidirectional algorithm keeps its slashes and digits where they belong instead of
// moving a leading "/" to the far end of the line.
inline QString leftToRight(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// A file path in the system's separators, isolated as above.
inline QString shownPath(const QString &path)
{
    return leftToRight(QDir::toNativeSeparators(path));
}
