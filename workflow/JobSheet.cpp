/*
 * Keeps the rows of the grid as keys first and fills them with jobs a page at a time. Reading a
 * row's text, job or mark goes through rowAt(), which has ensureRead() fetch the page when needed,
 * so even const methods may call the reader. Typed texts lie over the stored job until changes()
 * turns them into fields, and replaceJob() then clears them. The new row is held apart from the
 * stored rows, and its index is always the number of stored rows.
 */
#include "JobSheet.h"

#include "JobColumns.h"

void JobSheet::setKeys(QList<qint64> keys, PageReader reader)
{
    m_rows = QList<Row>(keys.size());
    // Until its page is read, a row's job holds nothing but this key, which ensureRead() uses to
    // ask for it.
    for (qsizetype i = 0; i < keys.size(); ++i)
        m_rows[i].job.sn = keys.at(i);
    m_reader = std::move(reader);
    m_readError.clear();
    m_newRow.reset();
}

void JobSheet::setJobs(QList<FlowJob> jobs)
{
    m_rows.clear();
    m_rows.reserve(jobs.size());
    // The rows count as read from the start, so no reader is needed for them.
    for (FlowJob &job : jobs)
        m_rows.append(Row{std::move(job), {}, true, false});
    m_reader = nullptr;
    m_newRow.reset();
}

// row must be the index of a stored row; rowAt() checks that first.
void JobSheet::ensureRead(int row) const
{
    if (m_rows.at(row).read)
        return;
    // The unread rows of row's page; they are marked read even when the reading fails, so
    // that a register that cannot be read is not tried again on every paint.
    const int first = row - row % PageRows;
    // With 200 rows a page, row 450 reads rows 400 to 599; the last page ends with the list.
    const int last = qMin(int(m_rows.size()), first + PageRows);
    QList<qint64> keys;
    QHash<qint64, int> rowOfKey;
    for (int r = first; r < last; ++r) {
        Row &unread = m_rows[r];
        // A page can hold both kinds of rows, because removeRow() shifts the later ones up: after
        // a removal in a page already read, the unread row 200 becomes row 199. Rows already read
        // keep their job and typed texts.
        if (unread.read)
            continue;
        unread.read = true;
        // Taken as missing until its job arrives below, so a key the reader returns no job for
        // needs no further step.
        unread.missing = true;
        keys.append(unread.job.sn);
        rowOfKey.insert(unread.job.sn, r);
    }
    QList<FlowJob> jobs;
    QString error;
    if (!m_reader || !m_reader(keys, &jobs, &error)) {
        m_readError = error;
        return;
    }
    for (FlowJob &job : jobs) {
        // Matched by key, since the jobs may come in any order; one that was not asked for is
        // passed over.
        const auto found = rowOfKey.constFind(job.sn);
        if (found == rowOfKey.cend())
            continue;
        Row &read = m_rows[*found];
        read.job = std::move(job);
        read.missing = false;
    }
}

const JobSheet::Row *JobSheet::rowAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    ensureRead(row);
    return &m_rows.at(row);
}

int JobSheet::rowCount() const
{
    return int(m_rows.size()) + (m_newRow ? 1 : 0);
}

bool JobSheet::isNewRow(int row) const
{
    return m_newRow && row == int(m_rows.size());
}

// The pointer leads into the list of rows, so it must not be used after rows are replaced, added
// or removed.
const FlowJob *JobSheet::job(int row) const
{
    const Row *shown = rowAt(row);
    return shown && !shown->missing ? &shown->job : nullptr;
}

QString JobSheet::text(int row, int column) const
{
    if (isNewRow(row))
        return m_newRow->texts.value(column);
    const Row *shown = rowAt(row);
    if (!shown || shown->missing)
        return {};
    // A typed text wins over the stored one, even when it is empty.
    const auto typed = shown->typed.constFind(column);
    return typed != shown->typed.cend() ? *typed : JobCells::text(shown->job, column);
}

void JobSheet::setText(int row, int column, const QString &text)
{
    if (!isEditable(row, column))
        return;
    // Kept as typed; whether it can be read shows only in newJob().
    if (isNewRow(row)) {
        m_newRow->texts.insert(column, text);
        return;
    }
    Row &shown = m_rows[row]; // read by isEditable()
    // Compared with the stored job's text, not with what was typed before, so typed holds only
    // cells that differ from the job.
    if (text == JobCells::text(shown.job, column))
        shown.typed.remove(column);
    else
        shown.typed.insert(column, text);
}

bool JobSheet::isEditable(int row, int column) const
{
    if (column < 0 || column >= JobColumns::Count || !JobColumns::info(column).field || column == JobColumns::Number)
        return false;
    return isNewRow(row) || job(row) != nullptr;
}

QStringList JobSheet::choices(int row, int column) const
{
    if (!isNewRow(row))
        return {};
    switch (column) {
    case JobColumns::Unit: return m_newRow->units;
    case JobColumns::Agency: return JobColumns::agencies();
    case JobColumns::Machine: return JobColumns::machines();
    default: return {};
    }
}

JobCells::Mark JobSheet::mark(int row, const QDate &today) const
{
    const FlowJob *shown = job(row);
    return shown ? JobCells::mark(*shown, today) : JobCells::Mark::None;
}

bool JobSheet::isMissing(int row) const
{
    const Row *shown = rowAt(row);
    return shown && shown->missing;
}

bool JobSheet::isChanged(int row) const
{
    // Needs no reading of the page: setText() reads a row before it stores a typed text, so an
    // unread row has none.
    return row >= 0 && row < m_rows.size() && !m_rows.at(row).typed.isEmpty();
}

void JobSheet::appendNewRow(int proposedNumber, const QStringList &units)
{
    NewRow row;
    row.units = units;
    row.texts.insert(JobColumns::Number, QString::number(proposedNumber));
    // value(0) gives an empty text when there are no units, whereas the lists of agencies and
    // machines must not be empty.
    row.texts.insert(JobColumns::Unit, units.value(0));
    row.texts.insert(JobColumns::Agency, JobColumns::agencies().constFirst());
    row.texts.insert(JobColumns::Machine, JobColumns::machines().constFirst());
    m_newRow = row;
}

JobSheet::NewJob JobSheet::newJob() const
{
    NewJob result;
    if (!m_newRow)
        return result;
    // Cells never filled in are read as well, as empty texts, so an untouched integer column is
    // stored as 0. The number is left out because the store assigns it.
    for (const int column : JobColumns::fieldColumns()) {
        if (column == JobColumns::Number)
            continue;
        const JobCells::CellRead read = JobCells::read(column, m_newRow->texts.value(column));
        if (!read.error.isEmpty()) {
            result.error = read.error;
            // Cleared so that a row with one unreadable cell never yields part of its fields.
            result.fields.clear();
            return result;
        }
        result.fields += read.values;
    }
    return result;
}

void JobSheet::commitNewRow(const FlowJob &stored)
{
    if (!m_newRow)
        return;
    m_newRow.reset();
    // The job takes the index the new row had, so the row count stays the same.
    m_rows.append(Row{stored, {}, true, false});
}

JobSheet::Changes JobSheet::changes(int row) const
{
    Changes result;
    if (row < 0 || row >= m_rows.size())
        return result;
    // Besides ruling out a missing job, this makes sure the row is read before its values are
    // compared.
    if (!job(row))
        return result;
    const Row &shown = m_rows.at(row);
    // In column order, so that the first unreadable cell from the right is the one named.
    for (const int column : JobColumns::fieldColumns()) {
        const auto typed = shown.typed.constFind(column);
        if (typed == shown.typed.cend())
            continue;
        if (column == JobColumns::Delivery && typed->trimmed().isEmpty())
            continue;
        const JobCells::CellRead read = JobCells::read(column, *typed);
        if (!read.error.isEmpty()) {
            result.error = read.error;
            result.changes.clear();
            return result;
        }
        // Old and new values are paired by position, so JobCells::values() must give a column's
        // fields in the order of read() and at least as many. A stage column such as Printing has
        // two, the date d7 and the flag b1.
        const QList<JobCells::FieldValue> before = JobCells::values(shown.job, column);
        for (qsizetype i = 0; i < read.values.size(); ++i)
            result.changes.append({before.at(i), read.values.at(i)});
    }
    return result;
}

void JobSheet::replaceJob(int row, const FlowJob &job)
{
    if (row >= 0 && row < m_rows.size())
        m_rows[row] = Row{job, {}, true, false};
}

// Later rows move up by one, and so does the new row, whose index follows the size of the list.
void JobSheet::removeRow(int row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
}
