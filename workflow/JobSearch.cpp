/*
 * Turns the search criteria into a WHERE clause and the list of values bound to it. compose()
 * collects conditions joined with AND and appends each value right after the condition that uses
 * it; the placeholders are positional, so the two lists must keep the same order. choiceValue()
 * turns drop-down texts into the numbers that compose() compares.
 */
#include "JobSearch.h"

#include "JobCells.h"
#include "LikePattern.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QStringList>

namespace JobSearch {

namespace {

// Part of both all() and compose(), so the clause is never empty, even when no criterion is
// filled.
const QString JobsOnly = QStringLiteral("sn > 1");

QString numberProblem(const QString &which)
{
    return QStringLiteral("اكتب عددا صحيحا في حقل الرقم «%1».").arg(which);
}

} // namespace

JobQuery all()
{
    return {JobsOnly, {}, {}};
}

JobQuery compose(const JobCriteria &criteria)
{
    JobQuery query;
    QStringList conditions;

    // Flags are stored 0/1; an unset flag may also be NULL in rows written elsewhere.
    const auto set = [](const char *flag) { return QStringLiteral("COALESCE(%1, 0) <> 0").arg(QLatin1String(flag)); };
    const auto unset = [](const char *flag) { return QStringLiteral("COALESCE(%1, 0) = 0").arg(QLatin1String(flag)); };
    // Any other completion value, 1 included, adds no condition, and the stage then has no effect.
    if (criteria.completion == 2) {
        switch (criteria.stage) {
        case 2: conditions << set("b1"); break;
        case 3: conditions << set("b2"); break;
        default: conditions << set("b3"); break;
        }
    } else if (criteria.completion == 3) {
        switch (criteria.stage) {
        case 2: conditions << unset("b1"); break;
        case 3: conditions << unset("b2"); break;
        case 4: conditions << unset("b3"); break;
        // All three flags must be unset. A job with b1 set but b2 and b3 unset is therefore found
        // neither here nor as completed for all stages, which looks at b3 alone.
        default: conditions << unset("b1") << unset("b2") << unset("b3"); break;
        }
    }

    if (!criteria.fromNumber.trimmed().isEmpty() && !criteria.toNumber.trimmed().isEmpty()) {
        const auto from = JobCells::readInteger(criteria.fromNumber);
        const auto to = JobCells::readInteger(criteria.toNumber);
        if (!from || !to) {
            // When both ends are unreadable the first one is named, as the second is blamed only
            // if the first could be read.
            query.error = numberProblem(from ? QStringLiteral("الى") : QStringLiteral("من"));
            return query;
        }
        // The ends are not swapped: from 20 to 10 asks for n2 >= 20 and n2 <= 10, which matches no
        // job.
        conditions << QStringLiteral("n2 >= ?") << QStringLiteral("n2 <= ?");
        query.params << *from << *to;
    }

    const auto like = [](const QString &column) { return SqlDialect::current().likeCondition(column); };
    // Not trimmed, unlike the numbers, so a title of blanks still adds a condition.
    if (!criteria.title.isEmpty()) {
        conditions << like(QStringLiteral("s1"));
        query.params << LikePattern::contains(criteria.title);
    }
    if (!criteria.owner.isEmpty()) {
        conditions << like(QStringLiteral("s2"));
        query.params << LikePattern::contains(criteria.owner);
    }

    if (criteria.useDates) {
        // Stored dates are texts that sort as dates; the day after the last one is excluded,
        // so the whole last day counts and nothing of the next day does.
        const SqlDialect &dialect = SqlDialect::current();
        // A job whose d6 is NULL meets neither comparison, so jobs without a delivery date drop
        // out once dates are used.
        conditions << QStringLiteral("d6 >= ?") << QStringLiteral("d6 < ?");
        query.params << dialect.dateValue(criteria.fromDate.startOfDay())
                     << dialect.dateValue(criteria.toDate.addDays(1).startOfDay());
    }

    conditions << JobsOnly;
    query.where = conditions.join(QStringLiteral(" AND "));
    return query;
}

int choiceValue(const QString &text)
{
    // Without a hyphen, section() returns the whole text, so "3" gives 3. A zero or negative
    // number falls back to 1, as an unreadable one does.
    const auto value = JobCells::readInteger(text.section(QLatin1Char('-'), 0, 0));
    return value && *value > 0 ? *value : 1;
}

} // namespace JobSearch
