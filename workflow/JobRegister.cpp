/*
 * Carries out the window's actions by calling the store first and the sheet second, so the grid
 * changes only after the store has accepted the work. open() has to come first, because it reads
 * the rights that the checks before adding, modifying and deleting use. open() and search() give
 * the sheet only the keys of the jobs; the jobs themselves are read when their rows are asked for.
 * An action ruled out by a right or by the editing state returns ok false with an empty message.
 */
#include "JobRegister.h"

JobRegister::JobRegister(const QString &dataDir, const QString &userName)
    : m_dataDir(dataDir)
    , m_userName(userName)
    , m_store(dataDir)
{
}

JobRegister::Result JobRegister::open()
{
    QString error;
    if (!WorkflowAccess::read(m_dataDir, m_userName, &m_access, &error)) {
        m_sheet.setJobs({});
        return {false, error};
    }
    return fill(JobSearch::all());
}

JobRegister::Result JobRegister::fill(const JobQuery &query)
{
    QList<qint64> keys;
    QString error;
    // A failed query leaves the rows shown so far, and an unsaved new row, as they were.
    if (!m_store.keys(query, &keys, &error))
        return {false, error};
    // The sheet keeps the reader after fill() has returned, so the reader holds its own copy of
    // the store. A page that cannot be read later is reported by JobSheet::takeReadError(), not by
    // this result.
    const JobStore store = m_store;
    m_sheet.setKeys(std::move(keys), [store](const QList<qint64> &page, QList<FlowJob> *jobs, QString *readError) {
        return store.read(page, jobs, readError);
    });
    return {};
}

JobRegister::Result JobRegister::addNew()
{
    if (!canAdd())
        return {false, {}};
    QString error;
    QStringList units;
    if (!m_store.units(&units, &error))
        return {false, error};
    // The row is appended only when both the units and the number are there, so a failure leaves
    // the register browsing.
    const std::optional<int> number = m_store.proposedNumber(&error);
    if (!number)
        return {false, error};
    m_proposedNumber = *number;
    m_sheet.appendNewRow(*number, units);
    return {};
}

JobRegister::Result JobRegister::save()
{
    if (!canSave())
        return {false, {}};
    const JobSheet::NewJob job = m_sheet.newJob();
    // The new row stays in the grid when a cell cannot be read or the store refuses the job, so
    // the user can correct it and save again.
    if (!job.error.isEmpty())
        return {false, job.error};
    FlowJob stored;
    QString error;
    if (!m_store.add(job.fields, &stored, &error))
        return {false, error};
    m_sheet.commitNewRow(stored);
    // Proposed 120 but stored as 121: the save succeeded, and the message only tells the user
    // about the other number.
    if (stored.n2 != m_proposedNumber) {
        return {true, QStringLiteral("حُفظ العمل بالرقم %1، لأن الرقم %2 أُعطي لعمل حُفظ من جهاز آخر.")
                          .arg(stored.n2)
                          .arg(m_proposedNumber)};
    }
    return {};
}

JobRegister::Result JobRegister::modify(int row)
{
    if (!canModify())
        return {false, {}};
    // Asked before job(), which returns nullptr for a missing row as well and would leave the user
    // without a message.
    if (m_sheet.isMissing(row))
        return {false, JobStore::missingJobMessage()};
    const FlowJob *shown = m_sheet.job(row);
    if (!shown)
        return {false, {}};
    const JobSheet::Changes changes = m_sheet.changes(row);
    if (!changes.error.isEmpty())
        return {false, changes.error};
    QString error;
    if (!m_store.modify(shown->sn, shown->n2, changes.changes, &error))
        return {false, error};
    // Shown afresh: what another workstation changed in the other fields appears now.
    FlowJob updated = *shown;
    for (const JobStore::Change &change : changes.changes)
        JobCells::apply(&updated, change.typed);
    // The typed values applied above are the fallback: when the job cannot be read again the
    // change is stored all the same, so the row shows them and the action still succeeds.
    if (const std::optional<FlowJob> stored = m_store.job(shown->sn, &error))
        updated = *stored;
    m_sheet.replaceJob(row, updated);
    return {};
}

JobRegister::Result JobRegister::remove(int row)
{
    // Comes before the check of the delete right, since dropping the unsaved row touches no stored
    // job.
    if (m_sheet.isNewRow(row)) {
        m_sheet.dropNewRow();
        return {};
    }
    if (!canDelete())
        return {false, {}};
    if (m_sheet.isMissing(row))
        return {false, JobStore::missingJobMessage()};
    const FlowJob *shown = m_sheet.job(row);
    if (!shown)
        return {false, {}};
    QString error;
    if (!m_store.remove(shown->sn, shown->n2, &error))
        return {false, error};
    m_sheet.removeRow(row);
    return {true, deletedMessage()};
}

QString JobRegister::deleteQuestion()
{
    return QStringLiteral("متأكد من الحذف");
}

QString JobRegister::deleteCaption()
{
    return QStringLiteral("تأكيد");
}

QString JobRegister::deletedMessage()
{
    return QStringLiteral("تم الحذف");
}

JobRegister::Result JobRegister::search(const JobCriteria &criteria)
{
    const JobQuery query = JobSearch::compose(criteria);
    if (!query.error.isEmpty())
        return {false, query.error};
    return fill(query);
}
