#pragma once

#include <QString>
#include <QStringList>

#include "PageTextMatch.h"

// Where the texts a report row shows hold what its search looked for, so that the window can
// mark it. The search compared the fields as LIKE does (ASCII letters in either case, every
// other character exactly) or, for the flexible search, folded on both sides
// (ArabicFolding): the places are found the same way, as stretches of the text as shown.
namespace ReportMatches {

// The places of every phrase in text, in order, overlapping places joined; empty phrases
// find nothing.
TextSpans find(const QString &text, const QStringList &phrases, bool folded);

} // namespace ReportMatches
