#pragma once

#include <QString>

#include "ReportRequest.h"

// The diagnostic copy of the last search query, "SQLT.txt" in the user's private folder: the
// query text with each parameter written in place of its placeholder as an SQL literal, so
// that it can be read, or pasted into an SQLite shell, as the query that ran. Each search
// replaces the file; the text has no line end.
class LastQueryFile final
{
public:
    static const QString FileName; // "SQLT.txt"

    // The query with its values shown: texts quoted with their quotes doubled, numbers as
    // they are, NULL for a missing value.
    static QString text(const ReportRequest &request);

    // Replaces the file at filePath with text(request) in UTF-8, readable by its owner only.
    static bool write(const ReportRequest &request, const QString &filePath, QString *error = nullptr);

    // write() into the private folder; false with *error when the folder is unavailable.
    static bool writeToPrivateFolder(const ReportRequest &request, QString *error = nullptr);
};
