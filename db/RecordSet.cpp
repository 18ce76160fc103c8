/*
 * Walks and changes the rows of one table through a list of keys held in memory. open() collects
 * the keys, each move goes through settle() and loadRow() to read one row into the bound members,
 * and fieldValue() and setFieldValue() translate between members and database values. Writes take
 * two steps: addNew() or edit() sets m_pending, then update() sends the row through insertRow() or
 * updateRow(). m_pos, m_keys and m_removed together define the current row, so code that drops a
 * key must keep the three in step. The members can be used only after bindFields() has filled
 * m_columns and m_fields.
 */
#include "RecordSet.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "WriteTransaction.h"

#include "SqlDialect.h"

namespace {

const SqlDialect &dialect()
{
    return SqlDialect::current();
}

} // namespace

RecordSet::RecordSet(const QString &dataDir, DbFile file, const QString &table)
    : m_dataDir(dataDir), m_file(file), m_table(table)
{
}

// Out of line: QSqlQuery is complete here.
RecordSet::~RecordSet() = default;

// columnsOf() passes the index of the variant alternative, so a QString member, index 4, gives
// Text. A type added to the variants needs its kind at the same position here, and an overload in
// both visitors below.
ColumnKind RecordSet::kindOf(std::size_t variantIndex)
{
    // The order of the types in FieldMember / FieldRef.
    static constexpr ColumnKind kinds[] = {ColumnKind::Long, ColumnKind::Currency, ColumnKind::Double,
                                           ColumnKind::Bool, ColumnKind::Text,     ColumnKind::Date};
    return kinds[variantIndex];
}

// Numbers become 0, bools false, and texts and dates null. The members belong to the subclass
// object; m_fields only points at them.
void RecordSet::clearFields()
{
    for (const FieldRef &field : std::as_const(m_fields)) {
        std::visit([](auto *member) { *member = {}; }, field);
    }
}

QVariant RecordSet::fieldValue(qsizetype index) const
{
    struct ToVariant
    {
        QVariant operator()(const int *v) const { return *v; }
        QVariant operator()(const qint64 *v) const { return *v; }
        QVariant operator()(const double *v) const { return *v; }
        QVariant operator()(const bool *v) const { return *v ? 1 : 0; }
        // An empty text is stored as '' (a null QString would be bound as NULL).
        QVariant operator()(const QString *v) const { return v->isNull() ? QString(QLatin1String("")) : *v; }
        QVariant operator()(const QDateTime *v) const { return dialect().dateValue(*v); }
    };
    return std::visit(ToVariant{}, m_fields.at(index));
}

// A NULL from the database becomes 0, false, a null text or a null date, so the members cannot
// tell NULL from an empty value. edit() keeps the raw values separately for that reason.
void RecordSet::setFieldValue(qsizetype index, const QVariant &value)
{
    struct FromVariant
    {
        const QVariant &value;
        void operator()(int *v) const { *v = value.toInt(); }
        void operator()(qint64 *v) const { *v = value.toLongLong(); }
        void operator()(double *v) const { *v = value.toDouble(); }
        // Any nonzero number reads as true, so a stored -1 or 2 is true here, while fieldValue()
        // gives 1 for it.
        void operator()(bool *v) const { *v = value.toLongLong() != 0; }
        void operator()(QString *v) const { *v = value.toString(); }
        void operator()(QDateTime *v) const
        {
            const QString text = value.toString();
            *v = text.isEmpty() ? QDateTime() : QDateTime::fromString(text, Qt::ISODate);
        }
    };
    std::visit(FromVariant{value}, m_fields.at(index));
}

// Returns false so that a caller can record the message and leave in one statement.
bool RecordSet::fail(const QString &message)
{
    m_lastError = message;
    return false;
}

// Needs a non-empty m_columns, which bindFields() provides; the key is the first column of the
// table description.
QString RecordSet::keyColumn() const
{
    return m_columns.constFirst().name;
}

// On failure the message is already in m_lastError, so callers just return false. It is asked for
// again in each operation rather than stored, because the connection belongs to the calling
// thread.
QSqlDatabase RecordSet::connection()
{
    QString error;
    QSqlDatabase db = Database::connection(m_dataDir, m_file, &error);
    if (!db.isValid())
        m_lastError = error;
    return db;
}

bool RecordSet::open(const QString &sql, const QVariantList &params)
{
    close();
    m_lastError.clear();
    const QSqlDatabase db = connection();
    if (!db.isValid())
        return false;
    const QString path = Database::displayName(m_dataDir, m_file);

    QSqlQuery query(db);
    // The result is read once from start to end, so the driver need not keep rows for going back.
    query.setForwardOnly(true);
    const QString text = sql.isEmpty()
        ? QLatin1String("SELECT * FROM ") + dialect().quoteIdentifier(m_table)
        : sql;
    if (!query.prepare(text))
        return fail(dialect().errorMessage(query.lastError(), path));
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        return fail(dialect().errorMessage(query.lastError(), path));

    const int keyIndex = query.record().indexOf(keyColumn());
    if (keyIndex < 0) {
        // The single arg() call with three values replaces all the places in one pass, so a "%1"
        // inside the query text is shown as it is.
        return fail(QStringLiteral("الاستعلام لا يختار العمود \"%1\" من الجدول %2: %3")
                        .arg(keyColumn(), m_table, text));
    }
    QList<qint64> keys;
    while (query.next())
        keys.append(query.value(keyIndex).toLongLong());
    if (query.lastError().isValid())
        return fail(dialect().errorMessage(query.lastError(), path));

    // Taken over only after the whole result was read, so a read that breaks off halfway never
    // leaves a partial set open.
    m_keys = keys;
    m_open = true;
    moveFirst();
    // moveFirst() returns nothing; it clears the message first, so a text here can only come from
    // failing to load a row. An empty result leaves no message and counts as success. close() does
    // not touch m_lastError, so the reason survives it.
    if (!m_lastError.isEmpty()) {
        close();
        return false;
    }
    return true;
}

// Drops the keys, the position and any pending add or edit. The bound members keep their last
// values.
void RecordSet::close()
{
    m_insert.reset();
    m_open = false;
    m_keys.clear();
    m_pos = -1;
    m_removed = false;
    m_pending = Pending::None;
}

bool RecordSet::isOpen() const
{
    return m_open;
}

// An empty or closed set is at both ends at once, so isEOF() and isBOF() are then both true.
bool RecordSet::isEOF() const
{
    return !m_open || m_keys.isEmpty() || m_pos >= m_keys.size();
}

bool RecordSet::isBOF() const
{
    return !m_open || m_keys.isEmpty() || m_pos < 0;
}

// Falls when a move, an edit or a write finds a row deleted, and grows by one with each added row.
int RecordSet::recordCount() const
{
    return m_open ? int(m_keys.size()) : 0;
}

// The m_removed test matters because m_pos then already points at the following row: without it a
// second remove() would delete that row too.
bool RecordSet::hasCurrentRow() const
{
    return m_open && !m_removed && m_pos >= 0 && m_pos < m_keys.size();
}

// Found means the members hold the row. Missing and Failed leave them as they were, and only
// Failed sets m_lastError.
RecordSet::Load RecordSet::loadRow(qint64 key, QVariantList *stored)
{
    const QSqlDatabase db = connection();
    if (!db.isValid())
        return Load::Failed;

    // The columns are named in the order of m_columns, which is also the order of m_fields, so
    // result column i belongs to field i whatever the order in the table itself.
    QStringList names;
    for (const TableColumn &column : std::as_const(m_columns))
        names.append(dialect().quoteIdentifier(column.name));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A refused prepare keeps the engine's reason in lastError(); exec() would replace it.
    const bool prepared = query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                            .arg(names.join(QLatin1String(", ")), dialect().quoteIdentifier(m_table),
                                                 dialect().quoteIdentifier(keyColumn())));
    query.addBindValue(key);
    if (!prepared || !query.exec()) {
        m_lastError = dialect().errorMessage(query.lastError(), Database::displayName(m_dataDir, m_file));
        return Load::Failed;
    }
    // next() is false both for no row and for a read error; only lastError() tells a deleted row
    // from a failure.
    if (!query.next()) {
        if (query.lastError().isValid()) {
            m_lastError = dialect().errorMessage(query.lastError(), Database::displayName(m_dataDir, m_file));
            return Load::Failed;
        }
        return Load::Missing;
    }
    if (stored)
        stored->clear();
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        const QVariant value = query.value(int(i));
        setFieldValue(i, value);
        if (stored)
            stored->append(value);
    }
    return Load::Found;
}

// Makes the row at m_pos current, skipping rows deleted by others in the direction of travel.
void RecordSet::settle(bool forward)
{
    m_removed = false;
    m_pending = Pending::None;
    // With keys 5, 7, 9 and m_pos at 7, which is gone: removing it puts 9 at the same index, so
    // going forward m_pos stays, while going backward it steps down to 5. The loop ends at a row
    // that loads or outside the list, where the members keep their old values.
    while (m_pos >= 0 && m_pos < m_keys.size()) {
        switch (loadRow(m_keys.at(m_pos))) {
        case Load::Found:
            return;
        case Load::Missing:
            m_keys.removeAt(m_pos);
            if (!forward)
                --m_pos;
            break;
        case Load::Failed:
            // Going to the end in the direction of travel stops a caller's loop on isEOF() or
            // isBOF() instead of retrying the same row for ever.
            m_pos = forward ? m_keys.size() : -1;
            return;
        }
    }
}

void RecordSet::moveFirst()
{
    m_lastError.clear();
    if (!m_open)
        return;
    m_pos = 0;
    settle(true);
}

void RecordSet::moveNext()
{
    m_lastError.clear();
    if (!m_open)
        return;
    // After a removal m_pos already stands on the following row, so stepping again would skip one.
    // From before the first row, -1, the step leads to index 0.
    if (!m_removed && m_pos < m_keys.size())
        ++m_pos;
    settle(true);
}

void RecordSet::movePrevious()
{
    m_lastError.clear();
    if (!m_open)
        return;
    // Right even after a removal: the row before the removed one is still one index below.
    if (m_pos >= 0)
        --m_pos;
    settle(false);
}

void RecordSet::moveLast()
{
    m_lastError.clear();
    if (!m_open)
        return;
    // Gives -1 for an empty set, which settle() leaves alone.
    m_pos = m_keys.size() - 1;
    settle(false);
}

// Touches only the members and m_pending; nothing reaches the database until update(). Unsaved
// values in the members are lost.
bool RecordSet::addNew()
{
    m_lastError.clear();
    if (!m_open)
        return fail(QStringLiteral("مجموعة سجلات الجدول %1 غير مفتوحة.").arg(m_table));
    clearFields();
    m_pending = Pending::Add;
    return true;
}

bool RecordSet::edit()
{
    m_lastError.clear();
    if (!hasCurrentRow())
        return fail(QStringLiteral("لا يوجد سجل حالي في الجدول %1 لتعديله.").arg(m_table));
    // Dropped before the row is read, so that a failed read leaves nothing for update() to write.
    m_pending = Pending::None;
    switch (loadRow(m_keys.at(m_pos), &m_editStored)) {
    case Load::Found:
        // Two snapshots are kept: m_editStored as the database gave the values, for the guard, and
        // m_editValues after their passage through the members, for finding what changed.
        m_editValues.clear();
        for (qsizetype i = 0; i < m_fields.size(); ++i)
            m_editValues.append(fieldValue(i));
        m_pending = Pending::Edit;
        return true;
    case Load::Missing:
        m_keys.removeAt(m_pos);
        m_removed = true;
        return fail(QStringLiteral("حذف مستخدم آخر هذا السجل من الجدول %1.").arg(m_table));
    case Load::Failed:
        break;
    }
    return false;
}

bool RecordSet::update()
{
    m_lastError.clear();
    m_conflict = false;
    if (m_pending == Pending::None)
        return fail(QStringLiteral("لا يوجد سجل مضاف أو معدل في الجدول %1 لكتابته.").arg(m_table));
    // The write methods clear m_pending themselves once the row is written, so after a refused
    // statement update() can be called again.
    return serverWrite([this] { return m_pending == Pending::Add ? insertRow() : updateRow(); });
}

bool RecordSet::serverWrite(const std::function<bool()> &write)
{
    if (dialect().engine() == SqlDialect::Engine::SQLite)
        return write();
    // On SQLite a write outside a transaction waits for the writer that holds the file, like
    // one inside; on a server that rule is the file's write lock, so the write takes it for
    // its own statement (a savepoint inside a caller's transaction, which a refused write then
    // leaves usable).
    WriteTransaction transaction(m_dataDir, m_file);
    if (!transaction.isActive())
        return fail(transaction.error());
    // Leaves without commit(); the write has already put its reason in m_lastError.
    if (!write())
        return false;
    return transaction.commit() || fail(transaction.error());
}

bool RecordSet::insertRow()
{
    const QSqlDatabase db = connection();
    if (!db.isValid())
        return false;
    // Kept only for the connection it was prepared on (a thread's connection can be closed and
    // opened again under the same name).
    if (m_insert && m_insert->driver() != db.driver())
        m_insert.reset();
    // Column names and marks depend only on the table description, so the prepared statement
    // serves every later add; only the values are bound anew.
    if (!m_insert) {
        QStringList names;
        QStringList marks;
        for (qsizetype i = 1; i < m_columns.size(); ++i) { // the database gives the key
            names.append(dialect().quoteIdentifier(m_columns.at(i).name));
            marks.append(QStringLiteral("?"));
        }
        m_insert = std::make_unique<QSqlQuery>(db);
        m_insert->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(dialect().quoteIdentifier(m_table), names.join(QLatin1String(", ")),
                                   marks.join(QLatin1String(", ")))
                          + dialect().returningKey(dialect().quoteIdentifier(m_columns.at(0).name)));
    }
    QSqlQuery &query = *m_insert;
    // Field i goes to mark i - 1, since the key at index 0 has no mark: the first column after the
    // key is bound at position 0.
    for (qsizetype i = 1; i < m_fields.size(); ++i)
        query.bindValue(int(i - 1), fieldValue(i));
    if (!query.exec()) {
        const QString message = dialect().errorMessage(query.lastError(), Database::displayName(m_dataDir, m_file));
        m_insert.reset(); // prepared afresh next time, whatever the failure left behind
        return fail(message);
    }

    // An empty returningKey() means the INSERT carries no clause that returns the key, so the
    // driver is asked for it; otherwise the key is the first value of the statement's own result.
    const qint64 key = dialect().returningKey(QString()).isEmpty() ? query.lastInsertId().toLongLong()
                                                                  : (query.next() ? query.value(0).toLongLong() : 0);
    // Ends the result but keeps the statement prepared for the next add. It must come after the
    // key was read.
    query.finish();
    setFieldValue(0, key);
    // m_pos is not moved, but at the end of the set the new key lands exactly there: with three
    // keys and m_pos 3, the added row gets index 3 and isEOF() turns false.
    m_keys.append(key);
    m_pending = Pending::None;
    return true;
}

bool RecordSet::updateRow()
{
    if (!hasCurrentRow())
        return fail(QStringLiteral("لا يوجد سجل حالي في الجدول %1 لكتابته.").arg(m_table));
    QList<qsizetype> changed;
    for (qsizetype i = 1; i < m_fields.size(); ++i) {
        // Compared with the values as the members gave them right after edit(), not with the
        // stored ones. A bool stored as 2 reads as true and gives 1 both times, so it does not
        // count as changed.
        if (fieldValue(i) != m_editValues.at(i))
            changed.append(i);
    }
    if (changed.isEmpty()) {
        m_pending = Pending::None;
        return true;
    }
    const QSqlDatabase db = connection();
    if (!db.isValid())
        return false;

    // One statement writes the changed columns only if none of them moved since edit(), so
    // the check and the write cannot be split by another workstation's write.
    QStringList assignments;
    // One condition for each changed column, each taking one bound value: the one edit() read.
    QStringList guards;
    for (const qsizetype i : std::as_const(changed)) {
        const QString column = dialect().quoteIdentifier(m_columns.at(i).name);
        assignments.append(column + QLatin1String(" = ?"));
        guards.append(dialect().unchangedCondition(column));
    }
    const QString key = dialect().quoteIdentifier(keyColumn());
    const QString table = dialect().quoteIdentifier(m_table);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ? AND %4")
                      .arg(table, assignments.join(QLatin1String(", ")), key,
                           guards.join(QLatin1String(" AND "))));
    // The binding order follows the marks in the text: new values, key, then old values. With
    // fields 2 and 5 changed that is new 2, new 5, key, stored 2, stored 5.
    for (const qsizetype i : std::as_const(changed))
        query.addBindValue(fieldValue(i));
    query.addBindValue(m_keys.at(m_pos));
    for (const qsizetype i : std::as_const(changed))
        query.addBindValue(m_editStored.at(i));
    const QString path = Database::displayName(m_dataDir, m_file);
    if (!query.exec())
        return fail(dialect().errorMessage(query.lastError(), path));
    if (query.numRowsAffected() > 0) {
        m_pending = Pending::None;
        return true;
    }

    // Nothing written: the row is gone, or one of the columns holds another value now.
    QSqlQuery exists(db);
    // Zero affected rows does not say why, so the row is looked up by key alone: if it is there, a
    // guard failed; if not, it was deleted.
    exists.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?").arg(table, key));
    exists.addBindValue(m_keys.at(m_pos));
    if (!exists.exec())
        return fail(dialect().errorMessage(exists.lastError(), path));
    if (exists.next()) {
        // m_pending and both snapshots stay, so a repeated update() checks against the same old
        // values until edit() reads the row again.
        m_conflict = true;
        return fail(conflictMessage());
    }
    if (exists.lastError().isValid())
        return fail(dialect().errorMessage(exists.lastError(), path));
    // There is nothing left to write to, so unlike after a conflict the edit is dropped, and the
    // set stands as after remove().
    m_keys.removeAt(m_pos);
    m_removed = true;
    m_pending = Pending::None;
    return fail(QStringLiteral("حذف مستخدم آخر هذا السجل من الجدول %1، "
                               "فلم يكتب التغيير.")
                    .arg(m_table));
}

// Without a current row, as at the end of the set, the members keep what was typed into them.
void RecordSet::cancelUpdate()
{
    m_pending = Pending::None;
    if (hasCurrentRow())
        reloadCurrent();
}

// The caller must have checked hasCurrentRow(), since m_pos is used as an index. A failed read
// keeps the key and the position; only a row known to be gone is dropped.
void RecordSet::reloadCurrent()
{
    if (loadRow(m_keys.at(m_pos)) == Load::Missing) {
        m_keys.removeAt(m_pos);
        m_removed = true;
    }
}

bool RecordSet::remove()
{
    m_lastError.clear();
    if (!hasCurrentRow())
        return fail(QStringLiteral("لا يوجد سجل حالي في الجدول %1 لحذفه.").arg(m_table));
    // A pending add or edit is given up even when the delete then fails.
    m_pending = Pending::None;
    return serverWrite([this] { return removeRow(); });
}

bool RecordSet::removeRow()
{
    const QSqlDatabase db = connection();
    if (!db.isValid())
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                      .arg(dialect().quoteIdentifier(m_table), dialect().quoteIdentifier(keyColumn())));
    query.addBindValue(m_keys.at(m_pos));
    if (!query.exec())
        return fail(dialect().errorMessage(query.lastError(), Database::displayName(m_dataDir, m_file)));
    // Already deleted by someone else is as good as deleted.
    m_keys.removeAt(m_pos);
    // Marks that m_pos now names the following row, or the end if the last one went, which
    // moveNext() relies on to avoid stepping past it.
    m_removed = true;
    return true;
}

QString RecordSet::lastError() const
{
    return m_lastError;
}

// Only update() resets this, so it still tells of the last update() after moves, edit() or
// cancelUpdate().
bool RecordSet::lastWriteConflicted() const
{
    return m_conflict;
}

QString RecordSet::conflictMessage()
{
    return QStringLiteral("غيّر مستخدم آخر هذه البيانات بعد أن بدأت تعديلها، فلم تحفظ تعديلاتك "
                          "حتى لا تضيع تعديلاته. افتحها من جديد ثم أعد التعديل.");
}

const QString &RecordSet::dataDir() const
{
    return m_dataDir;
}
