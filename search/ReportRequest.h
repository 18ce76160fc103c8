#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// What a window asks for when it opens a report window: the query over FILESERVER with its
// bound parameter values, the window title and the mode. One request opens one new window.
// The query selects every column of FILESERVER and orders its rows by n1, n2, then sn: the
// report window resumes a stopped load after the last row it walked in that order.
struct ReportRequest
{
    QString query;       // full SQL text with '?' placeholders, "... ORDER BY n1, n2, sn"
    QVariantList params; // the values bound to the placeholders, in order
    QString title;       // m_strReportTitle
    int mode = 0;
    // The phrase when the search also looked in the text read off pictures: the report marks
    // the picture rows that hold it only there.
    QString pageTextPhrase;
    bool pageTextFolded = false; // the search compared folded texts (flexible Arabic matching)
    // What the search looked for, which the report marks where its rows show it: the phrase of
    // a general search (in every text a row shows), or the pieces of the keywords (in the
    // keywords only). markFolded: compared folded (flexible Arabic matching).
    QStringList markPhrases;
    bool markKeywordsOnly = false;
    bool markFolded = false;
};
