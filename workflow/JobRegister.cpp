/*
 * Runs the actions of the job grid by joining three parts: the user's rights, the store that reads
 * and writes the jobs, and the sheet that holds the rows shown. Opening and searching both end in
 * fill(), which gives the sheet the keys and a reader for the jobs behind them; readRest() and
 * showRest() then complete a reading that stopped at the first page. Adding, saving and modifying
 * go to the store before they touch the sheet, so a refusal or a failed write leaves the rows and
 * the typed texts as they were. The last query links fill() to readRest(), and the proposed number
 * links addNew() to save().
 */
#include "JobRegister.h"

#include <algorithm>

JobRegister::JobRegister(const QString &dataDir, const QString &userName)
    : m_dataDir(dataDir)
    , m_userName(userName)
    , m_store(dataDir)
{
}

JobRegister::Result JobRegister::open(Reading reading)
{
    QString error;
    if (!WorkflowAccess::read(m_dataDir, m_userName, &m_access, &error)) {
        // Emptying the sheet with setJobs() also marks it complete, so hasRestToRead() is false
        // after a failed opening.
        m_sheet.setJobs({});
        return {false, error};
    }
    return fill(JobSearch::all(), reading);
}

JobRegister::Result JobRegister::fill(const JobQuery &query, Reading reading)
{
    QList<qint64> keys;
    QString error;
    // One key more than a page tells whether there is more than the first page.
    const int limit = reading == Reading::FirstPage ? JobSheet::PageRows + 1 : -1;
    if (!m_store.keys(query, &keys, &error, limit))
        return {false, error};
    // With PageRows at 200 the limit is 201: 201 keys mean that more follow, so the list is cut to
    // 200 and marked incomplete, while 200 keys are the whole result. A limit of -1 counts as
    // complete whatever its size.
    const bool complete = limit < 0 || keys.size() < limit;
    if (!complete)
        keys.resize(JobSheet::PageRows);
    // Set only after the keys were read, so that after a failed search the query still belongs to
    // the rows that stay shown.
    m_lastQuery = query;
    // The reader outlives this call inside the sheet, so it captures its own copy of the store and
    // not a reference to a local or to this object.
    const JobStore store = m_store;
    m_sheet.setKeys(
        std::move(keys),
        [store](const QList<qint64> &page, QList<FlowJob> *jobs, QString *readError) {
            return store.read(page, jobs, readError);
        },
        complete);
    return {};
}

bool JobRegister::unitSlots(QStringList *fields, QString *error) const
{
    return m_store.unitSlots(fields, error);
}

JobRegister::Result JobRegister::storeUnits(const QStringList &shown, const QStringList &typed)
{
    if (!canSetUnits())
        return {false, QStringLiteral("وحدات الأعمال يضبطها من يملك صلاحية «الثوابت».")};
    // Emptied units stay in the list, so each text keeps the position of its field.
    QStringList trimmed;
    for (const QString &unit : typed)
        trimmed.append(unit.trimmed());
    // An empty list is refused here too, since all_of is true when there is nothing to test.
    if (std::all_of(trimmed.cbegin(), trimmed.cend(), [](const QString &unit) { return unit.isEmpty(); }))
        return {false, QStringLiteral("اكتب وحدة واحدة على الأقل: الأولى هي ما يقترحه كل عمل جديد.")};
    QString error;
    if (!m_store.storeUnits(shown, trimmed, &error))
        return {false, error};
    return {};
}

// Changes nothing in the sheet: the keys travel in the returned Rest until showRest() puts them
// in. For a complete sheet the Rest is empty and successful, and showRest() ignores it.
JobRegister::Rest JobRegister::readRest() const
{
    Rest rest;
    if (m_sheet.isComplete())
        return rest;
    QString error;
    if (!m_store.keys(m_lastQuery, &rest.keys, &error)) {
        rest.result = {false, QStringLiteral("تعذرت قراءة بقية الأعمال، فالجدول يعرض أولها فقط: %1").arg(error)};
        return rest;
    }
    rest.appends = m_sheet.extends(rest.keys);
    return rest;
}

void JobRegister::showRest(Rest rest)
{
    if (m_sheet.isComplete())
        return;
    if (!rest.result.ok) {
        // The first page stands for the whole: it is not read again at every action.
        QList<qint64> shown;
        // The new row has no key of its own, so the loop stops before it; it stays in the sheet,
        // after the stored rows.
        for (int row = 0; row < m_sheet.rowCount() && !m_sheet.isNewRow(row); ++row)
            shown.append(m_sheet.key(row));
        m_sheet.completeKeys(std::move(shown));
        return;
    }
    m_sheet.completeKeys(std::move(rest.keys));
}

QString JobRegister::unsavedQuestion() const
{
    const QList<int> rows = m_sheet.changedRows();
    const bool newRow = m_sheet.isNewRowTyped();
    if (rows.isEmpty() && !newRow)
        return {};
    QStringList parts;
    if (!rows.isEmpty()) {
        QStringList numbers;
        // Rows count from 0 in the sheet and from 1 for the user. With 12 changed rows the text
        // gives the count 12, lists the first ten numbers and ends the list with the ellipsis.
        for (qsizetype i = 0; i < rows.size() && i < 10; ++i)
            numbers << QString::number(rows.at(i) + 1);
        if (rows.size() > 10)
            numbers << QStringLiteral("…");
        parts << QStringLiteral("تعديلات لم تحفظ في %1 من الصفوف (%2): يحفظ كل صف بالضغط على «تعديل» وهو محدد.")
                     .arg(rows.size())
                     .arg(numbers.join(QStringLiteral("، ")));
    }
    if (newRow)
        parts << QStringLiteral("عمل جديد لم يحفظ: يحفظ بالضغط على «حفظ».");
    return parts.join(QLatin1Char('\n')) + QStringLiteral("\nإن تابعت ضاع ما لم يحفظ. هل تريد المتابعة؟");
}

// Units and number are both read before the row is appended, so a failure of either leaves no
// half-made row. The empty message of the first refusal means there is nothing to tell the user.
JobRegister::Result JobRegister::addNew()
{
    if (!canAdd())
        return {false, {}};
    QString error;
    QStringList units;
    if (!m_store.units(&units, &error))
        return {false, error};
    const std::optional<int> number = m_store.proposedNumber(&error);
    if (!number)
        return {false, error};
    m_proposedNumber = *number;
    m_sheet.appendNewRow(*number, units);
    return {};
}

// Needs only a new row, since the right to add was checked by addNew(). If a cell cannot be read
// or the store fails, the row stays with its texts and can be saved again.
JobRegister::Result JobRegister::save()
{
    if (!canSave())
        return {false, {}};
    const JobSheet::NewJob job = m_sheet.newJob();
    if (!job.error.isEmpty())
        return {false, job.error};
    FlowJob stored;
    QString error;
    if (!m_store.add(job.fields, &stored, &error))
        return {false, error};
    m_sheet.commitNewRow(stored);
    // If 120 was proposed and the job was stored as 121, the result is still a success, but its
    // message names both numbers.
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
    // Asked before job(), which returns nullptr for a missing row as well as for one out of range;
    // only the missing one has a message.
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
    // The change is already stored here, so failing to read the job back is no failure of the
    // action: the row then shows the old job with the typed values applied.
    if (const std::optional<FlowJob> stored = m_store.job(shown->sn, &error))
        updated = *stored;
    m_sheet.replaceJob(row, updated);
    return {};
}

// Dropping the unsaved row needs no right, because it was never in the table; the right to delete
// is checked for stored rows only.
JobRegister::Result JobRegister::remove(int row)
{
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

// Unreadable criteria return before fill(), so the rows, typed texts and new row survive. A
// successful search drops them without asking, so unsavedQuestion() has to be put to the user
// beforehand.
JobRegister::Result JobRegister::search(const JobCriteria &criteria, Reading reading)
{
    const JobQuery query = JobSearch::compose(criteria);
    if (!query.error.isEmpty())
        return {false, query.error};
    return fill(query, reading);
}
