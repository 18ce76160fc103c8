#pragma once

#include <functional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <span>
#include <variant>

#include "Database.h"
#include "TableColumn.h"

class QSqlQuery;

// Base of the record sets (one per table). A record set is opened on a full SQL text whose
// values are bound parameters, walks its rows with move first/next/last/previous, and changes
// the current row with edit()+update(), adds with addNew()+update() and deletes with remove().
// Like the dynasets it stands in for, a row added through the record set is walked after the
// rows the query selected. Every failing operation returns false and leaves a message in
// lastError(); nothing is thrown.
//
// Mechanism: open() runs the query once and keeps the keys of the selected rows in order (a
// keyset); moving loads the current row's fields by key into the subclass's members; update
// writes by key. A row that another process deleted meanwhile is skipped when moving. Each
// write is one statement (its own short transaction); no connection or lock is held between
// calls. The record set uses the calling thread's connection, so it may be used from any
// thread, one thread at a time.
//
// A subclass describes its table once, as a list of (column name, member pointer) in table
// order with the key first, and binds it with bindFields() in its constructor.
class RecordSet
{
public:
    virtual ~RecordSet();
    Q_DISABLE_COPY_MOVE(RecordSet)

    // sql empty -> the default query, every row of the table. The query must select the
    // table's key column (as "SELECT * FROM ..." does). On success the first row is current.
    bool open(const QString &sql = QString(), const QVariantList &params = {});
    void close();
    bool isOpen() const;

    bool isEOF() const;
    bool isBOF() const;
    // Moving drops a pending add or edit. When a row cannot be read (database error) the
    // record set goes to the end (start, for moves backwards) and lastError() says why.
    void moveFirst();
    void moveNext();
    void movePrevious();
    void moveLast();
    int recordCount() const; // exact; 0 for an empty result

    bool addNew();   // every field member starts empty
    bool edit();     // the members hold the current row's values, read afresh
    // Writes the pending add or edit. After an add the members hold the added row, its key
    // included, and the position is unchanged; the row is walked after the selected ones.
    // An edit writes only the columns whose members were changed since edit(), and only when
    // each of them still holds the value edit() read: a column another workstation changed
    // meanwhile is never overwritten. Such a write returns false with conflictMessage() and
    // lastWriteConflicted(); columns the other workstation changed that this edit did not
    // touch are kept either way. An edit that changed nothing writes nothing.
    // A refused write (a repeated unique value, a conflict, ...) returns false with the
    // engine's text, changes nothing and keeps the add or edit pending; after a conflict,
    // cancelUpdate() and edit() again to work on the other workstation's values.
    bool update();
    void cancelUpdate(); // drops a pending add or edit; the members hold the current row again
    // Deletes the current row. Afterwards there is no current row until the next move;
    // moveNext() goes to the row that followed it, so "remove, moveNext" walks a whole set.
    bool remove();

    QString lastError() const;
    // The last update() failed because the row had changed underneath (see update()).
    bool lastWriteConflicted() const;
    // The text for the user when another workstation changed the row being saved.
    static QString conflictMessage();
    const QString &dataDir() const;

protected:
    RecordSet(const QString &dataDir, DbFile file, const QString &table);

    template <class Set>
    using FieldMember = std::variant<int Set::*, qint64 Set::*, double Set::*, bool Set::*,
                                     QString Set::*, QDateTime Set::*>;

    // One column of a table and the member that holds it. The member's type gives the kind:
    // int Long, qint64 Currency, double Double, bool Bool, QString Text, QDateTime Date.
    template <class Set>
    struct FieldBinding
    {
        const char *column; // UTF-8
        FieldMember<Set> member;
    };

    template <class Set>
    static TableColumns columnsOf(std::span<const FieldBinding<Set>> table)
    {
        TableColumns columns;
        columns.reserve(qsizetype(table.size()));
        for (const FieldBinding<Set> &binding : table)
            columns.append({QString::fromUtf8(binding.column), kindOf(binding.member.index())});
        return columns;
    }

    // Binds the members of self (the subclass object under construction) and empties them.
    template <class Set>
    void bindFields(Set *self, std::span<const FieldBinding<Set>> table)
    {
        m_columns = columnsOf(table);
        for (const FieldBinding<Set> &binding : table)
            m_fields.append(std::visit([self](auto member) { return FieldRef(&(self->*member)); },
                                       binding.member));
        clearFields();
    }

private:
    using FieldRef = std::variant<int *, qint64 *, double *, bool *, QString *, QDateTime *>;
    enum class Pending { None, Add, Edit };
    enum class Load { Found, Missing, Failed };

    static ColumnKind kindOf(std::size_t variantIndex);

    void clearFields();
    QVariant fieldValue(qsizetype index) const;
    void setFieldValue(qsizetype index, const QVariant &value);

    bool fail(const QString &message);
    bool hasCurrentRow() const;
    QSqlDatabase connection();
    // stored: when given, receives the row's values as the database holds them.
    Load loadRow(qint64 key, QVariantList *stored = nullptr);
    void settle(bool forward);
    void reloadCurrent();
    bool insertRow();
    bool removeRow();
    // Runs one write as the engine needs it (on a server: under the file's write lock).
    bool serverWrite(const std::function<bool()> &write);
    bool updateRow();
    QString keyColumn() const;

    QString m_dataDir;
    DbFile m_file;
    QString m_table;
    TableColumns m_columns;
    QList<FieldRef> m_fields; // same order as m_columns; [0] is the key

    bool m_open = false;
    QList<qint64> m_keys;  // selected rows, then the added ones
    qsizetype m_pos = -1;  // index into m_keys; -1 = before the first, size = after the last
    bool m_removed = false; // the current row was removed; m_pos is the row after it
    Pending m_pending = Pending::None;
    QVariantList m_editStored; // the row as edit() read it, as stored, for the write guard
    QVariantList m_editValues; // fieldValue() of every member right after edit()
    bool m_conflict = false;
    QString m_lastError;
    // The insert of addNew()/update(), prepared once while the set is open: the triggers of a
    // table with a text index make each preparation cost about a tenth of a millisecond, which
    // a card of hundreds of items paid per row.
    std::unique_ptr<QSqlQuery> m_insert;
};
