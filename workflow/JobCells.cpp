/*
 * Translates between a FlowJob's members and what its grid cells show and accept. Three lookups
 * (integerOf, textOf, stageOf) turn a column number into pointers to members, and text(), values()
 * and apply() go through them. read() works from the column's kind in JobColumns instead and
 * touches no job: it returns field and value pairs, which apply() can put into one. No state is
 * kept here, so the functions can be called in any order.
 */
#include "JobCells.h"

#include "DateText.h"
#include "JobColumns.h"

#include <limits>

namespace JobCells {

namespace {

QString number(int value)
{
    return QString::number(value);
}

// A cleared stage, stored as 1 January 1999, comes out blank through the year test. The stage flag
// is not looked at here.
QString stageText(const QDate &date)
{
    return date.isValid() && date.year() >= 2000 ? DateText::format(date) : QString();
}

// The two members that make up one stage, held as pointers to members so that the same code serves
// printing, binding and warehouse.
struct StageFields
{
    QDate FlowJob::*date;
    bool FlowJob::*flag;
};

std::optional<StageFields> stageOf(int column)
{
    switch (column) {
    case JobColumns::Printing: return StageFields{&FlowJob::d7, &FlowJob::b1};
    case JobColumns::Binding: return StageFields{&FlowJob::d8, &FlowJob::b2};
    case JobColumns::Warehouse: return StageFields{&FlowJob::d9, &FlowJob::b3};
    default: return std::nullopt;
    }
}

// A null result means the column holds no integer; callers test for it and go on to the next
// lookup. A new integer column needs a case here as well as its kind in JobColumns, or apply()
// would match its field and change nothing.
int FlowJob::*integerOf(int column)
{
    switch (column) {
    case JobColumns::Number: return &FlowJob::n2;
    case JobColumns::Quantity: return &FlowJob::n3;
    case JobColumns::Transfer: return &FlowJob::n4;
    case JobColumns::Receipt: return &FlowJob::n5;
    case JobColumns::Duration: return &FlowJob::n6;
    default: return nullptr;
    }
}

QString FlowJob::*textOf(int column)
{
    switch (column) {
    case JobColumns::Incoming: return &FlowJob::s12;
    case JobColumns::Commercial: return &FlowJob::s9;
    case JobColumns::Title: return &FlowJob::s1;
    case JobColumns::Owner: return &FlowJob::s2;
    case JobColumns::Unit: return &FlowJob::s8;
    case JobColumns::Agency: return &FlowJob::s3;
    case JobColumns::Machine: return &FlowJob::s10;
    case JobColumns::AgencyNotes: return &FlowJob::s4;
    case JobColumns::PrintingNotes: return &FlowJob::s5;
    case JobColumns::BindingNotes: return &FlowJob::s6;
    case JobColumns::WarehouseNotes: return &FlowJob::s7;
    default: return nullptr;
    }
}

} // namespace

// The order of the tests matters: without a delivery date even a completed job has no mark, and a
// completed job is Done however late it was.
Mark mark(const FlowJob &job, const QDate &today)
{
    if (!job.d6.isValid())
        return Mark::None;
    if (job.b3)
        return Mark::Done;
    // addMonths keeps the day or, when the month is shorter, takes its last day: the job is
    // overdue from the day after that, across a year end as well.
    return today > job.d6.addMonths(2) ? Mark::Overdue : Mark::None;
}

QString markText(Mark mark)
{
    switch (mark) {
    case Mark::Overdue: return QStringLiteral("متأخر عن موعد التسليم");
    case Mark::Done: return QStringLiteral("منجز");
    case Mark::None: break;
    }
    return {};
}

QString text(const FlowJob &job, int column)
{
    if (int FlowJob::*member = integerOf(column))
        return number(job.*member);
    if (QString FlowJob::*member = textOf(column))
        return job.*member;
    if (column == JobColumns::Delivery)
        return DateText::format(job.d6);
    if (const auto stage = stageOf(column))
        return stageText(job.*(stage->date));
    return {};
}

QDate clearedStageDate()
{
    return QDate(1999, 1, 1);
}

std::optional<int> readInteger(const QString &text)
{
    const QString plain = text.trimmed();
    if (plain.isEmpty())
        return 0;
    qsizetype i = 0;
    const bool negative = plain.at(0) == QLatin1Char('-');
    if (negative)
        ++i;
    qint64 value = 0;
    const qsizetype start = i;
    for (; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (c.category() != QChar::Number_DecimalDigit)
            break;
        value = value * 10 + c.digitValue();
        // Checked after each digit, so value never exceeds the int maximum before the next
        // multiplication and the 64-bit sum cannot overflow. "3000000000" is refused at its tenth
        // digit, while "12a" stops at the letter and gives 12.
        if (value > std::numeric_limits<int>::max())
            return std::nullopt;
    }
    // No digit was read, as with "-", "abc" or "+5".
    if (i == start)
        return std::nullopt;
    return int(negative ? -value : value);
}

QString columnMessage(int column, const QString &problem)
{
    // Both texts go into one arg() call, so a "%2" inside the header would not be taken for a
    // placeholder.
    return QStringLiteral("العمود «%1»: %2").arg(JobColumns::info(column).header, problem);
}

// Fills either values or error, and leaves both empty for a column of kind None. The text is
// judged by itself, without the job's present contents.
CellRead read(int column, const QString &text)
{
    const JobColumns::ColumnInfo &info = JobColumns::info(column);
    const QString field = QString::fromLatin1(info.field ? info.field : "");
    CellRead result;
    switch (info.kind) {
    case JobColumns::Kind::None:
        break;
    case JobColumns::Kind::Integer:
        if (const auto value = readInteger(text))
            result.values.append({field, *value});
        else
            result.error = columnMessage(column, QStringLiteral("اكتب عددا صحيحا."));
        break;
    case JobColumns::Kind::Text:
        // Stored as typed: spaces at the ends are kept, unlike in the other kinds, which trim or
        // ignore them when testing for an empty cell.
        result.values.append({field, text});
        break;
    case JobColumns::Kind::Delivery:
        if (text.trimmed().isEmpty()) {
            result.values.append({field, QDate()});
        } else if (const QDate date = DateText::parse(text); date.isValid()) {
            result.values.append({field, date});
        } else {
            result.error = columnMessage(column, DateText::invalidMessage());
        }
        break;
    case JobColumns::Kind::Stage: {
        const QString flag = QString::fromLatin1(info.flag);
        // The length is taken after trimming and before any parsing, so "5/3" or "abc" clears the
        // stage instead of giving an error. Date and flag are always returned together, to keep
        // the pair consistent.
        if (text.trimmed().size() < 5) {
            result.values = {{field, clearedStageDate()}, {flag, false}};
        } else if (const QDate date = DateText::parse(text); date.isValid() && date.year() < 2000) {
            // A stage date before 2000 is never shown (that is how a cleared stage reads), so
            // the user would see the stage entered with no date: refused, as a typing slip.
            result.error = columnMessage(column, QStringLiteral("تاريخ المرحلة قبل سنة 2000 لا يظهر في الجدول: "
                                                                "اكتب السنة كاملة، مثل 5/3/2026"));
        } else if (date.isValid()) {
            result.values = {{field, date}, {flag, true}};
        } else {
            result.error = columnMessage(column, DateText::invalidMessage());
        }
        break;
    }
    }
    return result;
}

// A stage gives its date first and then its flag, the same order as in read(), so the two lists
// can be compared item by item. The date is given as held: a stage with no date gives a null date
// here, whereas read() gives 1 January 1999 for an empty cell.
QList<FieldValue> values(const FlowJob &job, int column)
{
    const JobColumns::ColumnInfo &info = JobColumns::info(column);
    const QString field = QString::fromLatin1(info.field ? info.field : "");
    if (int FlowJob::*member = integerOf(column))
        return {{field, job.*member}};
    if (QString FlowJob::*member = textOf(column))
        return {{field, job.*member}};
    if (column == JobColumns::Delivery)
        return {{field, job.d6}};
    if (const auto stage = stageOf(column))
        return {{field, job.*(stage->date)}, {QString::fromLatin1(info.flag), job.*(stage->flag)}};
    return {};
}

// Finds the member by field name, trying each column in turn. A stage column answers to two names,
// and each call sets only one of them, so a stage change needs a call for the date and another for
// the flag. An unknown name leaves the job as it was.
void apply(FlowJob *job, const FieldValue &field)
{
    for (const int column : JobColumns::fieldColumns()) {
        const JobColumns::ColumnInfo &info = JobColumns::info(column);
        if (field.field == QLatin1String(info.field)) {
            if (int FlowJob::*member = integerOf(column))
                job->*member = field.value.toInt();
            else if (QString FlowJob::*member = textOf(column))
                job->*member = field.value.toString();
            else if (column == JobColumns::Delivery)
                job->d6 = field.value.toDate();
            else if (const auto stage = stageOf(column))
                job->*(stage->date) = field.value.toDate();
            return;
        }
        if (info.flag && field.field == QLatin1String(info.flag)) {
            // The result of stageOf() is used unchecked, so a column may carry a flag name in
            // JobColumns only if stageOf() knows it.
            job->*(stageOf(column)->flag) = field.value.toBool();
            return;
        }
    }
}

} // namespace JobCells
