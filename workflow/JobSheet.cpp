/*
 * Holds the grid's rows as an ordered list of job keys, with a map from key to the jobs read so
 * far and the texts typed over them. Asking for a row's content goes through rowAt() and
 * ensureRead(), which fetch its page through the reader on first use, even from const methods;
 * hence the mutable map. The optional new row lives outside both containers and always has the
 * index just after the last key. Typed texts stay beside the stored job until changes() or
 * newJob() turns them into field values, and the register reports the stored result back through
 * replaceJob() or commitNewRow().
 */
#include "JobSheet.h"

#include "JobColumns.h"

#include <QSet>

#include <algorithm>

void JobSheet::setKeys(QList<qint64> keys, PageReader reader, bool complete)
{
    // Only the keys: a register of a hundred thousand jobs costs its keys (800 KB) until its
    // rows are read, not a row object each.
    m_keys = std::move(keys);
    // Rows already read are dropped even if their keys come again, so their jobs are read afresh.
    m_rows.clear();
    m_complete = complete;
    m_reader = std::move(reader);
    m_readError.clear();
    m_newRow.reset();
}

// Rows 5, 4, 3 are extended by 5, 4, 3, 2, 1 but not by 6, 5, 4, 3. The sizes are compared first
// because equal() would otherwise run past the end of a shorter list.
bool JobSheet::extends(const QList<qint64> &keys) const
{
    return keys.size() >= m_keys.size() && std::equal(m_keys.cbegin(), m_keys.cend(), keys.cbegin());
}

// The reader stays in place for the pages not read yet, and a new row stays too, its index moving
// behind the last of the new keys.
void JobSheet::completeKeys(QList<qint64> keys)
{
    if (!extends(keys)) {
        // Another workstation changed the first rows meanwhile: the rows read stay only where
        // their jobs still are.
        const QSet<qint64> kept(keys.cbegin(), keys.cend());
        // erase() returns the next element, so the loop advances in its body and never steps from
        // an erased one. Texts typed over a dropped row go with it.
        for (auto it = m_rows.begin(); it != m_rows.end();)
            it = kept.contains(it->first) ? std::next(it) : m_rows.erase(it);
    }
    m_keys = std::move(keys);
    m_complete = true;
}

void JobSheet::setJobs(QList<FlowJob> jobs)
{
    m_keys.clear();
    m_rows.clear();
    m_keys.reserve(jobs.size());
    for (FlowJob &job : jobs) {
        // Copied before the job is moved into its row.
        const qint64 key = job.sn;
        m_keys.append(key);
        m_rows.insert_or_assign(key, Row{std::move(job), {}, false});
    }
    m_complete = true;
    // Each key already has its row, so ensureRead() returns before it would need a reader.
    m_reader = nullptr;
    m_newRow.reset();
}

void JobSheet::ensureRead(int row) const
{
    if (m_rows.count(m_keys.at(row)))
        return;
    // The unread rows of row's page; they count as read even when the reading fails (they
    // show nothing), so that a register that cannot be read is not tried again on every paint.
    const int first = row - row % PageRows;
    const int last = qMin(int(m_keys.size()), first + PageRows);
    QList<qint64> keys;
    for (int r = first; r < last; ++r) {
        const qint64 key = m_keys.at(r);
        // A page can be partly read: when a row is removed, row 400 becomes 399 and joins the page
        // before it. Skipping the rows already there keeps their typed texts.
        if (m_rows.count(key))
            continue;
        Row unread;
        unread.job.sn = key;
        unread.missing = true;
        m_rows.emplace(key, unread);
        keys.append(key);
    }
    QList<FlowJob> jobs;
    QString error;
    if (!m_reader || !m_reader(keys, &jobs, &error)) {
        m_readError = error;
        return;
    }
    // Matched by key, since the jobs may come in any order. A key for which no job came back keeps
    // its missing mark.
    for (FlowJob &job : jobs) {
        const auto found = m_rows.find(job.sn);
        if (found == m_rows.end())
            continue;
        found->second.job = std::move(job);
        found->second.missing = false;
    }
}

const JobSheet::Row *JobSheet::rowAt(int row) const
{
    if (row < 0 || row >= m_keys.size())
        return nullptr;
    ensureRead(row);
    // The lookup cannot fail, because ensureRead() has put an entry for each key of the page into
    // the map. The pointer holds until that row is erased.
    return &m_rows.find(m_keys.at(row))->second;
}

int JobSheet::rowCount() const
{
    return int(m_keys.size()) + (m_newRow ? 1 : 0);
}

bool JobSheet::isNewRow(int row) const
{
    return m_newRow && row == int(m_keys.size());
}

// Also nullptr for a missing row, so callers that test the result need no separate check.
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
    // Looked up with constFind() so that a cell the user emptied, stored as an empty text, differs
    // from one never typed in.
    const auto typed = shown->typed.constFind(column);
    return typed != shown->typed.cend() ? *typed : JobCells::text(shown->job, column);
}

void JobSheet::setText(int row, int column, const QString &text)
{
    if (!isEditable(row, column))
        return;
    if (isNewRow(row)) {
        m_newRow->texts.insert(column, text);
        return;
    }
    Row &shown = m_rows.at(m_keys.at(row)); // read by isEditable()
    // Keeps typed free of texts equal to the stored ones; isChanged() and changedRows() take any
    // entry in it as a change.
    if (text == JobCells::text(shown.job, column))
        shown.typed.remove(column);
    else
        shown.typed.insert(column, text);
}

bool JobSheet::isEditable(int row, int column) const
{
    // The range is checked first, so that info() is not asked for a column outside the grid.
    if (column < 0 || column >= JobColumns::Count || !JobColumns::info(column).field || column == JobColumns::Number)
        return false;
    return isNewRow(row) || job(row) != nullptr;
}

QStringList JobSheet::choices(int row, int column) const
{
    if (!isNewRow(row))
        return {};
    switch (column) {
    // The units are those given when the row was appended; storing other units does not alter a
    // new row already open.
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
    if (row < 0 || row >= m_keys.size())
        return false;
    // Looks straight into the map and not through rowAt(), so asking about an unread row does not
    // read its page; such a row has no typed texts.
    const auto found = m_rows.find(m_keys.at(row));
    return found != m_rows.cend() && !found->second.typed.isEmpty();
}

bool JobSheet::isCellChanged(int row, int column) const
{
    // A column without a default compares with an empty text, so a cell typed in and then emptied
    // counts as unchanged.
    if (isNewRow(row))
        return m_newRow->texts.value(column) != m_newRow->defaults.value(column);
    if (row < 0 || row >= m_keys.size())
        return false;
    const auto found = m_rows.find(m_keys.at(row));
    return found != m_rows.cend() && found->second.typed.contains(column);
}

QList<int> JobSheet::changedRows() const
{
    // Only rows read can hold typed texts: their keys are looked up once each.
    QSet<qint64> changed;
    for (const auto &[key, row] : m_rows) {
        if (!row.typed.isEmpty())
            changed.insert(key);
    }
    QList<int> rows;
    // Ends as soon as all changed keys are found: with three changed rows the scan stops at the
    // third. This relies on each key standing in the list once.
    for (int row = 0; row < m_keys.size() && rows.size() < changed.size(); ++row) {
        if (changed.contains(m_keys.at(row)))
            rows.append(row);
    }
    return rows;
}

bool JobSheet::isNewRowTyped() const
{
    if (!m_newRow)
        return false;
    for (auto it = m_newRow->texts.cbegin(); it != m_newRow->texts.cend(); ++it) {
        if (it.value() != m_newRow->defaults.value(it.key()))
            return true;
    }
    return false;
}

void JobSheet::appendNewRow(int proposedNumber, const QStringList &units)
{
    NewRow row;
    row.units = units;
    row.texts.insert(JobColumns::Number, QString::number(proposedNumber));
    // value(0) gives an empty text when there are no units, where constFirst() would need a
    // non-empty list.
    row.texts.insert(JobColumns::Unit, units.value(0));
    row.texts.insert(JobColumns::Agency, JobColumns::agencies().constFirst());
    row.texts.insert(JobColumns::Machine, JobColumns::machines().constFirst());
    // Must follow the inserts above: a text put in after this copy would count as typed by the
    // user.
    row.defaults = row.texts;
    m_newRow = row;
}

JobSheet::NewJob JobSheet::newJob() const
{
    NewJob result;
    if (!m_newRow)
        return result;
    for (const int column : JobColumns::fieldColumns()) {
        // The proposed number is not among the fields, because the store gives the job its number
        // when it is added.
        if (column == JobColumns::Number)
            continue;
        const JobCells::CellRead read = JobCells::read(column, m_newRow->texts.value(column));
        if (!read.error.isEmpty()) {
            result.error = read.error;
            // Cleared so that an error never comes with part of a job.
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
    // The key goes to the end, so the job keeps the index its new row had and needs no reading.
    m_keys.append(stored.sn);
    m_rows.insert_or_assign(stored.sn, Row{stored, {}, false});
}

JobSheet::Changes JobSheet::changes(int row) const
{
    Changes result;
    if (!job(row))
        return result;
    // job() returned a job, so the row is in range and read, and rowAt() cannot be nullptr here.
    const Row &shown = *rowAt(row);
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
        // One column may yield several field values. They are paired by position, so values() must
        // list the same fields in the same order as read() and at least as many.
        const QList<JobCells::FieldValue> before = JobCells::values(shown.job, column);
        for (qsizetype i = 0; i < read.values.size(); ++i)
            result.changes.append({before.at(i), read.values.at(i)});
    }
    return result;
}

void JobSheet::replaceJob(int row, const FlowJob &job)
{
    // The new Row also clears the typed texts and the missing mark. It is stored under the key the
    // row already has, whatever the key in job.
    if (row >= 0 && row < m_keys.size())
        m_rows.insert_or_assign(m_keys.at(row), Row{job, {}, false});
}

void JobSheet::removeRow(int row)
{
    // takeAt() removes the key and hands it to erase(), so list and map stay in step. Later rows
    // move up by one, and a pointer job() gave for this row is no longer valid.
    if (row >= 0 && row < m_keys.size())
        m_rows.erase(m_keys.takeAt(row));
}
