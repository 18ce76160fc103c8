#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

// The search of the workflow window: its criteria become the conditions of a query on FLOW
// whose values are all bound parameters; nothing typed is ever part of the SQL text.
struct JobCriteria
{
    QString fromNumber; // 1000; the number range applies only when both ends are filled
    QString toNumber;   // 1001
    QString title;      // 1002: contained in the title (s1)
    QString owner;      // 1003: contained in the owner (s2)
    bool useDates = false; // 1008
    QDate fromDate;     // 1058
    QDate toDate;       // 1059, included whole
    int completion = 1; // 1010: 1 all, 2 completed, 3 not completed
    int stage = 1;      // 1011: 1 all, 2 agency, 3 printing, 4 binding-warehouse
};

// A WHERE clause (without the word) and its parameters in order; error set when the criteria
// cannot be read (then there is no query).
struct JobQuery
{
    QString where;
    QVariantList params;
    QString error;
};

namespace JobSearch {

// Every job (sn > 1).
JobQuery all();

// The jobs matching criteria, always restricted to sn > 1:
// - completed (2): stage 1 or 4 the warehouse flag b3, 2 the printing flag b1, 3 the binding
//   flag b2 is set; not completed (3): stage 1 none of b1, b2, b3, 2 not b1, 3 not b2, 4 not b3;
// - number range: both ends inclusive, ignored unless both are filled;
// - title and owner: contain the typed text, taken literally (%, _ and * match themselves);
// - dates: delivery date from the first day through the whole last day.
JobQuery compose(const JobCriteria &criteria);

// The value of a drop-down text such as "2-المنجزة": the number before the hyphen; 1 when none.
int choiceValue(const QString &text);

} // namespace JobSearch
