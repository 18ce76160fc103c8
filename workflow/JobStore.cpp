/*
 * Turns rows of FLOW into FlowJob values and back, fetching the connection anew in each operation
 * and passing values as bound parameters. Reading centres on load, which read and job call with
 * conditions of their own, while keys runs the same kind of selection for sn alone. modify and
 * storeUnits put the values the user saw into the WHERE clause and learn from the affected row
 * count whether they still held. add needs an explicit transaction because it reads the last
 * number, raises it and inserts the job as one step. The object keeps only the data directory, so
 * nothing is cached between calls.
 */
#include "JobStore.h"

#include "Database.h"
#include "SqlDialect.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// load and keys insert the caller's condition unchanged, so that condition has to exclude this row
// itself; the job statements written out here do it with "sn > 1".
constexpr int SettingsRow = 1;

// jobOf reads these by position: sn is 0, d6 is 8, n6 is 23. A column inserted in the middle
// shifts the ones after it, so both places must change together.
const QString Columns = QStringLiteral(
    "sn, n2, s12, s9, s1, s2, n3, s8, d6, s3, s10, s4, d7, b1, n4, s5, d8, b2, n5, s6, d9, b3, s7, n6");

// Returns false in every case, so a caller can set the text and leave in one statement. A null
// error pointer just drops the text.
bool fail(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The day of a stored date ("yyyy-MM-ddTHH:mm:ss"); read by hand because a register of a
// hundred thousand jobs holds four hundred thousand of them.
QDate dayOf(const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString text = value.toString();
    // The length test comes first because at() must stay within the text; it also covers the
    // positions 0 to 9 read below.
    if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return {};
    // "2024-03-09T00:00:00" gives 2024, 3 and 9: for the month, '0' and '3' are read as 0 * 10 +
    // 3. The time after the tenth character is not looked at.
    const auto digits = [&text](int from, int count) {
        int result = 0;
        for (int i = from; i < from + count; ++i) {
            const int digit = text.at(i).digitValue();
            if (digit < 0 || digit > 9)
                return -1;
            result = result * 10 + digit;
        }
        return result;
    };
    // An impossible day, such as month 13, comes out as an invalid QDate, the same as a missing
    // date.
    return QDate(digits(0, 4), digits(5, 2), digits(8, 2));
}

// The query must stand on a row and must have selected Columns in their order. A NULL number
// becomes 0 and a NULL flag false, so a job cannot tell them from stored zeros.
FlowJob jobOf(const QSqlQuery &query)
{
    FlowJob job;
    const auto text = [&query](int i) { return query.value(i).toString(); };
    const auto integer = [&query](int i) { return query.value(i).toInt(); };
    const auto flag = [&query](int i) { return query.value(i).toInt() != 0; };
    job.sn = query.value(0).toLongLong();
    job.n2 = integer(1);
    job.s12 = text(2);
    job.s9 = text(3);
    job.s1 = text(4);
    job.s2 = text(5);
    job.n3 = integer(6);
    job.s8 = text(7);
    job.d6 = dayOf(query.value(8));
    job.s3 = text(9);
    job.s10 = text(10);
    job.s4 = text(11);
    job.d7 = dayOf(query.value(12));
    job.b1 = flag(13);
    job.n4 = integer(14);
    job.s5 = text(15);
    job.d8 = dayOf(query.value(16));
    job.b2 = flag(17);
    job.n5 = integer(18);
    job.s6 = text(19);
    job.d9 = dayOf(query.value(20));
    job.b3 = flag(21);
    job.s7 = text(22);
    job.n6 = integer(23);
    return job;
}

// The first letter of a column name decides its type: d a date, b a flag, s a text, and the rest
// are handled as integers. The name must not be empty, since at(0) needs a character.
QChar kindOf(const QString &field)
{
    return field.at(0);
}

// The value a field is written with.
QVariant written(const JobCells::FieldValue &field)
{
    switch (kindOf(field.field).unicode()) {
    case 'd':
        return SqlDialect::current().dateValue(field.value.toDate().startOfDay());
    case 'b':
        return field.value.toBool() ? 1 : 0;
    case 's': {
        const QString text = field.value.toString();
        // Qt binds a null QString as SQL NULL, so it is swapped for an empty, non-null one to
        // store "".
        return text.isNull() ? QStringLiteral("") : text;
    }
    default:
        return field.value.toInt();
    }
}

// "the field still holds the value": a condition with one parameter, and that parameter.
// Texts and numbers written elsewhere may be NULL where this window shows "" and 0; dates are
// compared by their day, which is all the window shows.
QString unchanged(const QString &field)
{
    // Each form brings the column to what jobOf would show before comparing. "2024-03-09T00:00:00"
    // is cut to "2024-03-09", and a flag stored as -1 counts as 1, just as flag() reads it.
    switch (kindOf(field).unicode()) {
    case 'd': return QStringLiteral("COALESCE(substr(%1, 1, 10), '') = ?").arg(field);
    case 'b': return QStringLiteral("CASE WHEN COALESCE(%1, 0) <> 0 THEN 1 ELSE 0 END = ?").arg(field);
    case 's': return QStringLiteral("COALESCE(%1, '') = ?").arg(field);
    default: return QStringLiteral("COALESCE(%1, 0) = ?").arg(field);
    }
}

// Must give the same form as the condition from unchanged: the bare ISO day for a date, not the
// stored date value, and "" for no date. A NULL parameter would never match, because "= NULL" is
// not true in SQL.
QVariant unchangedValue(const JobCells::FieldValue &field)
{
    switch (kindOf(field.field).unicode()) {
    case 'd': {
        const QDate date = field.value.toDate();
        return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("");
    }
    default:
        return written(field);
    }
}

} // namespace

JobStore::JobStore(const QString &dataDir)
    : m_dataDir(dataDir)
{
}

QString JobStore::missingJobMessage()
{
    return QStringLiteral("هذا العمل لم يعد موجودا: ربما حذفه مستخدم آخر. اضغط بحث لتحديث القائمة.");
}

QString JobStore::unitsChangedMeanwhileMessage()
{
    return QStringLiteral("غيّر مستخدم آخر قائمة الوحدات بعد أن عرضتها، فلم يُحفظ شيء. افتح القائمة من جديد ثم أعد التعديل.");
}

QString JobStore::changedMeanwhileMessage()
{
    return QStringLiteral("غيّر مستخدم آخر بعض ما عدّلته في هذا العمل بعد أن عرضته، فلم يُحفظ شيء. "
                          "اضغط بحث لعرض القيم الحالية ثم أعد التعديل.");
}

// The list is emptied before anything can fail, so after a false return it holds no jobs. A query
// that already carries an error is refused before the database is opened.
bool JobStore::load(const JobQuery &query, QList<FlowJob> *jobs, QString *error) const
{
    jobs->clear();
    if (!query.error.isEmpty())
        return fail(error, query.error);
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    QSqlQuery select(db);
    // Rows are copied out one after another and never revisited, so the driver need not keep them
    // all for scrolling back.
    select.setForwardOnly(true);
    select.prepare(QStringLiteral("SELECT %1 FROM FLOW WHERE %2 ORDER BY n2, sn").arg(Columns, query.where));
    for (const QVariant &param : query.params)
        select.addBindValue(param);
    if (!select.exec())
        return fail(error, SqlDialect::current().errorMessage(select.lastError(), db.databaseName()));
    while (select.next())
        jobs->append(jobOf(select));
    // next() returns false both at the end and on a read error; only lastError tells them apart. A
    // partly read list is discarded so it cannot pass for the whole result.
    if (select.lastError().isValid()) {
        jobs->clear();
        return fail(error, SqlDialect::current().errorMessage(select.lastError(), db.databaseName()));
    }
    return true;
}

bool JobStore::keys(const JobQuery &query, QList<qint64> *keys, QString *error, int limit) const
{
    keys->clear();
    if (!query.error.isEmpty())
        return fail(error, query.error);
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    QSqlQuery select(db);
    select.setForwardOnly(true);
    // A negative limit leaves the LIMIT clause out, while 0 keeps it and selects nothing. Ordering
    // by sn after n2 fixes the order of jobs that share a number, so it matches load.
    select.prepare(QStringLiteral("SELECT sn FROM FLOW WHERE %1 ORDER BY n2, sn%2")
                       .arg(query.where, limit >= 0 ? QStringLiteral(" LIMIT ?") : QString()));
    for (const QVariant &param : query.params)
        select.addBindValue(param);
    // Parameters are positional: LIMIT stands last in the statement, so its value is bound after
    // those of the condition.
    if (limit >= 0)
        select.addBindValue(limit);
    if (!select.exec())
        return fail(error, SqlDialect::current().errorMessage(select.lastError(), db.databaseName()));
    while (select.next())
        keys->append(select.value(0).toLongLong());
    if (select.lastError().isValid()) {
        keys->clear();
        return fail(error, SqlDialect::current().errorMessage(select.lastError(), db.databaseName()));
    }
    return true;
}

bool JobStore::read(const QList<qint64> &keys, QList<FlowJob> *jobs, QString *error) const
{
    jobs->clear();
    // Without this, no keys would produce "IN ()", which is not standard SQL.
    if (keys.isEmpty())
        return true;
    QVariantList params;
    params.reserve(keys.size());
    for (const qint64 key : keys)
        params.append(key);
    // Three keys give "?,?,?". The result follows load's order by number, not the order of the
    // keys, and a key given twice selects its row once.
    const QString marks = QStringList(keys.size(), QStringLiteral("?")).join(QLatin1Char(','));
    return load({QStringLiteral("sn IN (%1) AND sn > 1").arg(marks), params, {}}, jobs, error);
}

// nullopt covers two cases told apart by the text: load failed and set its own message, or the
// query ran and found no such job.
std::optional<FlowJob> JobStore::job(qint64 sn, QString *error) const
{
    QList<FlowJob> jobs;
    if (!load({QStringLiteral("sn = ? AND sn > 1"), {sn}, {}}, &jobs, error))
        return std::nullopt;
    if (jobs.isEmpty()) {
        fail(error, missingJobMessage());
        return std::nullopt;
    }
    return jobs.constFirst();
}

bool JobStore::unitSlots(QStringList *fields, QString *error) const
{
    fields->clear();
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT s1, s2, s3, s4, s5, s6, s7, s8, s9, s10 FROM FLOW WHERE sn = ?"));
    query.addBindValue(SettingsRow);
    if (!query.exec())
        return fail(error, SqlDialect::current().errorMessage(query.lastError(), db.databaseName()));
    // A missing settings row is not an error here: the caller still gets exactly UnitSlots texts,
    // all empty. Entry i belongs to field s(i+1), which storeUnits relies on.
    const bool found = query.next();
    for (int i = 0; i < UnitSlots; ++i)
        fields->append(found ? query.value(i).toString() : QString());
    return true;
}

bool JobStore::storeUnits(const QStringList &shown, const QStringList &typed, QString *error) const
{
    // The loop below indexes both lists up to UnitSlots, so their sizes are checked first.
    if (shown.size() != UnitSlots || typed.size() != UnitSlots)
        return fail(error, QStringLiteral("عدد الوحدات غير صحيح"));
    QStringList assignments;
    QStringList guards{QStringLiteral("sn = ?")};
    QVariantList values;
    QVariantList guardValues{SettingsRow};
    // If only the third unit goes from "A" to "B", this builds SET s3 = ? WHERE sn = ? AND
    // COALESCE(s3, '') = ?, with the values "B", 1, "A". Untouched units are neither written nor
    // compared, so another user's edit to a different slot survives.
    for (int i = 0; i < UnitSlots; ++i) {
        if (shown.at(i) == typed.at(i))
            continue;
        const QString field = QStringLiteral("s%1").arg(i + 1);
        assignments.append(field + QLatin1String(" = ?"));
        values.append(typed.at(i));
        guards.append(QStringLiteral("COALESCE(%1, '') = ?").arg(field));
        guardValues.append(shown.at(i));
    }
    // With no difference the call succeeds without opening the database; an UPDATE with an empty
    // SET list would be invalid.
    if (assignments.isEmpty())
        return true;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    // One statement: written only where every changed field still holds what was shown.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE FLOW SET %1 WHERE %2")
                      .arg(assignments.join(QLatin1String(", ")), guards.join(QLatin1String(" AND "))));
    // SET comes before WHERE in the statement, so the new values must be bound before the guard
    // values.
    for (const QVariant &value : values + guardValues)
        query.addBindValue(value);
    if (!query.exec())
        return fail(error, SqlDialect::current().errorMessage(query.lastError(), db.databaseName()));
    return query.numRowsAffected() == 1 || fail(error, unitsChangedMeanwhileMessage());
}

// Empty slots are dropped, so a position here is not a slot number: with s2 empty, s3 arrives at
// index 1. Use unitSlots where the slot matters.
bool JobStore::units(QStringList *units, QString *error) const
{
    units->clear();
    QStringList fields;
    if (!unitSlots(&fields, error))
        return false;
    for (const QString &unit : std::as_const(fields)) {
        if (!unit.isEmpty())
            units->append(unit);
    }
    return true;
}

namespace {

// The last number handed out: n9 of the settings row, or the highest stored number when a
// job carries a higher one. nullopt and *error when it cannot be read.
std::optional<int> lastNumber(QSqlQuery &query, const QString &path, QString *error)
{
    // With n9 at 120 and a highest n2 of 125 the result is 125, and the next job gets 126. The
    // COALESCE calls turn a NULL n9 and a register without jobs into 0.
    query.prepare(QStringLiteral("SELECT COALESCE(n9, 0), (SELECT COALESCE(MAX(n2), 0) FROM FLOW WHERE sn > 1) "
                                 "FROM FLOW WHERE sn = ?"));
    query.addBindValue(SettingsRow);
    if (!query.exec()) {
        fail(error, SqlDialect::current().errorMessage(query.lastError(), path));
        return std::nullopt;
    }
    if (!query.next()) {
        fail(error, QStringLiteral("صف ترقيم الأعمال مفقود من قاعدة البيانات %1").arg(path));
        return std::nullopt;
    }
    const int last = qMax(query.value(0).toInt(), query.value(1).toInt());
    // Ends the read before the caller goes on using the same query object.
    query.finish();
    return last;
}

} // namespace

// Reads without the write lock and reserves nothing, so another workstation may take this number
// first. add therefore reads the last number again instead of accepting one from the form.
std::optional<int> JobStore::proposedNumber(QString *error) const
{
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return std::nullopt;
    QSqlQuery query(db);
    const std::optional<int> last = lastNumber(query, db.databaseName(), error);
    return last ? std::optional<int>(*last + 1) : std::nullopt;
}

bool JobStore::add(const QList<JobCells::FieldValue> &fields, FlowJob *stored, QString *error) const
{
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    const SqlDialect &dialect = SqlDialect::current();
    const QString path = db.databaseName();
    QSqlQuery query(db);
    // The write lock is taken before the last number is read: another workstation's Save
    // waits here until this one has stored its job under the number it took.
    if (!dialect.beginWrite(db, query))
        return fail(error, dialect.errorMessage(query.lastError(), path));
    // The caller's message is built before this runs, so the query's lastError is read before
    // finish() and the rollback. finish() comes first because an open statement can stand in the
    // way of a ROLLBACK.
    const auto rollBack = [&](const QString &message) {
        query.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(error, message);
    };

    QString readError;
    const std::optional<int> last = lastNumber(query, path, &readError);
    if (!last)
        return rollBack(readError);
    const int number = *last + 1;

    // remove leaves n9 alone, so deleting the newest job does not free its number for the next
    // one.
    query.prepare(QStringLiteral("UPDATE FLOW SET n9 = ? WHERE sn = ?"));
    query.addBindValue(number);
    query.addBindValue(SettingsRow);
    if (!query.exec())
        return rollBack(dialect.errorMessage(query.lastError(), path));

    // names and values grow in step, so each placeholder meets its own column. n2 is put in first
    // with the number just taken, and one among the fields is skipped so the column is not listed
    // twice.
    QStringList names{QStringLiteral("n2")};
    QVariantList values{number};
    for (const JobCells::FieldValue &field : fields) {
        if (field.field == QLatin1String("n2"))
            continue;
        names.append(field.field);
        values.append(written(field));
    }
    query.prepare(QStringLiteral("INSERT INTO FLOW (%1) VALUES (%2)")
                      .arg(names.join(QLatin1String(", ")),
                           QStringList(names.size(), QStringLiteral("?")).join(QLatin1String(", "))));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        return rollBack(dialect.errorMessage(query.lastError(), path));
    // Read before COMMIT runs on the same query object, which would replace the result of the
    // INSERT.
    const qint64 sn = query.lastInsertId().toLongLong();
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollBack(dialect.errorMessage(query.lastError(), path));

    // The job is rebuilt from the fields, not read back from the table. Key and number are set
    // after the fields so that a typed n2 cannot override the real one, and *stored is touched
    // only once the commit has succeeded.
    FlowJob job;
    for (const JobCells::FieldValue &field : fields)
        JobCells::apply(&job, field);
    job.sn = sn;
    job.n2 = number;
    *stored = job;
    return true;
}

bool JobStore::modify(qint64 sn, int n2, const QList<Change> &changes, QString *error) const
{
    if (changes.isEmpty())
        return true;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    const QString path = db.databaseName();
    QStringList assignments;
    QStringList guards{QStringLiteral("sn = ?"), QStringLiteral("n2 = ?"), QStringLiteral("sn > 1")};
    QVariantList values;
    QVariantList guardValues{sn, n2};
    // Changing n4 from 3 to 5 adds "n4 = ?" with 5 to the SET part and "COALESCE(n4, 0) = ?" with
    // 3 to the guards. Both halves of a Change must name the same field, or the guard would watch
    // a different column from the one written.
    for (const Change &change : changes) {
        assignments.append(change.typed.field + QLatin1String(" = ?"));
        values.append(written(change.typed));
        guards.append(unchanged(change.shown.field));
        guardValues.append(unchangedValue(change.shown));
    }
    // One statement: the fields are written only where the job is still there and still holds
    // what the user saw in every one of them.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE FLOW SET %1 WHERE %2")
                      .arg(assignments.join(QLatin1String(", ")), guards.join(QLatin1String(" AND "))));
    for (const QVariant &value : values + guardValues)
        query.addBindValue(value);
    if (!query.exec())
        return fail(error, SqlDialect::current().errorMessage(query.lastError(), path));
    if (query.numRowsAffected() == 1)
        return true;

    // Nothing has been written at this point; this second query only picks the message, separating
    // a vanished job from one whose fields differ.
    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM FLOW WHERE sn = ? AND n2 = ? AND sn > 1"));
    exists.addBindValue(sn);
    exists.addBindValue(n2);
    if (!exists.exec())
        return fail(error, SqlDialect::current().errorMessage(exists.lastError(), path));
    return fail(error, exists.next() ? changedMeanwhileMessage() : missingJobMessage());
}

bool JobStore::remove(qint64 sn, int n2, QString *error) const
{
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, error);
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    // Key and number must both match, so a row with this key but another number stays. Other
    // fields are not compared, so an edit made elsewhere does not stop the delete.
    query.prepare(QStringLiteral("DELETE FROM FLOW WHERE sn = ? AND n2 = ? AND sn > 1"));
    query.addBindValue(sn);
    query.addBindValue(n2);
    if (!query.exec())
        return fail(error, SqlDialect::current().errorMessage(query.lastError(), db.databaseName()));
    return query.numRowsAffected() == 1 || fail(error, missingJobMessage());
}
