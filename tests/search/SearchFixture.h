#pragma once

#include <QDateTime>
#include <QStringList>

#include "CDFSet.h"
#include "ClassificationStore.h"
#include "ReportRequest.h"

// A small archive for the search tests: classes and card item rows in a real database, and
// the rows that a report request finds, as "card/item" texts in the order the query gives.
namespace SearchFixture {

struct Item
{
    int card = 0;
    int item = 0;
    int kind = 2; // n3
    QString marks; // s1
    QDateTime date; // d1
    QString fileName; // s5
    QString keywords; // s6
    QString description; // m3
    QString text; // m1
};

// The card's own fields, which every item row of the card repeats.
struct CardFields
{
    QString name; // s2
    QString notes; // s3
    QString editor; // s4
};

inline bool addClass(const QString &dataDir, const QString &code, const QString &name)
{
    return ClassificationStore(dataDir).add({QString(), QString(), code, name, QString(), QString()}).ok;
}

inline bool addItem(const QString &dataDir, const Item &item, const CardFields &card = {})
{
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) || !set.addNew())
        return false;
    set.m_n1 = item.card;
    set.m_n2 = item.item;
    set.m_n3 = item.kind;
    set.m_s1 = item.marks;
    set.m_d1 = item.date;
    set.m_s5 = item.fileName;
    set.m_s6 = item.keywords;
    set.m_m3 = item.description;
    set.m_m1 = item.text;
    set.m_s2 = card.name;
    set.m_s3 = card.notes;
    set.m_s4 = card.editor;
    return set.update();
}

// "card/item" of every row the request finds; "error: ..." when the query fails.
inline QStringList found(const QString &dataDir, const ReportRequest &request)
{
    CDFSet set(dataDir);
    if (!set.open(request.query, request.params))
        return {QStringLiteral("error: ") + set.lastError()};
    QStringList rows;
    for (; !set.isEOF(); set.moveNext())
        rows.append(QStringLiteral("%1/%2").arg(set.m_n1).arg(set.m_n2));
    return rows;
}

// Hour 0 is the start of the day, which is later than 00:00 where a clock change skips midnight.
inline QDateTime at(int year, int month, int day, int hour = 0)
{
    const QDate date(year, month, day);
    return hour == 0 ? date.startOfDay() : QDateTime(date, QTime(hour, 0));
}

} // namespace SearchFixture
