#pragma once

#include <QString>
#include <QVariantList>

// What a window asks for when it opens a report window: the query over FILESERVER with its
// bound parameter values, the window title and the mode. One request opens one new window.
struct ReportRequest
{
    QString query;       // full SQL text with '?' placeholders
    QVariantList params; // the values bound to the placeholders, in order
    QString title;       // m_strReportTitle
    int mode = 0;
};
