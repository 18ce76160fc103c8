/*
 * Reads and writes the memo fields of FILESERVER rows and builds the texts shown for them. Reads
 * go through a record set whose current row recordOf() copies out, so a returned memo does not
 * depend on an open set. save() goes past the record set with a single UPDATE on the archive
 * connection. Failures come back as an empty result or false, with the reason in *error when the
 * caller passed one.
 */
#include "MemoStore.h"

#include <QSqlError>
#include <QSqlQuery>

#include "CDFSet.h"
#include "CUserSet.h"
#include "Database.h"
#include "DateText.h"
#include "SqlDialect.h"

const QString MemoStore::VanishedMessage =
    QStringLiteral("لم يعد هذا الملف موجودا في الارشيف، ولم تحفظ المذكرة");

namespace {

const QString RowBySn = QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ? ORDER BY sn");

// Copies the current row, so the set must not be at EOF. The dates drop their time of day.
MemoRecord recordOf(const CDFSet &set)
{
    MemoRecord memo;
    memo.sn = set.m_sn;
    memo.fileName = set.m_s5;
    memo.keywords = set.m_s6;
    memo.addressee = set.m_s10;
    memo.text = set.m_s11;
    memo.entryDate = set.m_d2.date();
    memo.reminderDate = set.m_d3.date();
    memo.remind = set.m_b1;
    return memo;
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

MemoStore::MemoStore(const QString &dataDir)
    : m_dataDir(dataDir)
{
}

QList<MemoRecord> MemoStore::memosOf(const QString &userName, QString *error) const
{
    CDFSet set(m_dataDir);
    QList<MemoRecord> memos;
    // LOWER() on both sides: letter case is ignored the same way on every engine.
    if (set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE b1 = ? AND LOWER(s10) = LOWER(?) ORDER BY sn"),
                 {1, userName})) {
        for (; !set.isEOF(); set.moveNext())
            memos.append(recordOf(set));
    }
    // Covers a failed open and an error during the loop alike: memos gathered before the error are
    // discarded, so a partial list does not pass for a complete one.
    if (!set.lastError().isEmpty()) {
        setError(error, set.lastError());
        return {};
    }
    return memos;
}

std::optional<MemoRecord> MemoStore::load(int sn, QString *error) const
{
    CDFSet set(m_dataDir);
    if (!set.open(RowBySn, {sn})) {
        setError(error, set.lastError());
        return std::nullopt;
    }
    if (set.isEOF()) {
        // With no such row and no error this leaves *error empty, which tells a deleted item from
        // a failed read.
        setError(error, set.lastError());
        return std::nullopt;
    }
    return recordOf(set);
}

bool MemoStore::save(int sn, const MemoEdit &edit, QString *error) const
{
    QString connectionError;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, &connectionError);
    if (!db.isValid()) {
        setError(error, connectionError);
        return false;
    }
    // One statement naming only the memo fields, so that whatever else another workstation
    // changes in the row meanwhile is kept.
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE FILESERVER SET s10 = ?, s11 = ?, d3 = ?, b1 = ? WHERE sn = ?"));
    // A null QString would be bound as SQL NULL, so a non-null empty one takes its place. Values
    // are bound by position and must keep the statement's order: s10, s11, d3, b1, sn.
    query.addBindValue(edit.addressee.isNull() ? QString(QLatin1String("")) : edit.addressee);
    query.addBindValue(edit.text.isNull() ? QString(QLatin1String("")) : edit.text);
    query.addBindValue(SqlDialect::current().dateValue(
        edit.reminderDate.isValid() ? edit.reminderDate.startOfDay() : QDateTime()));
    query.addBindValue(edit.remind ? 1 : 0);
    query.addBindValue(sn);
    if (!query.exec()) {
        setError(error, SqlDialect::current().errorMessage(query.lastError(),
                                                            Database::filePath(m_dataDir, DbFile::Arch)));
        return false;
    }
    // An UPDATE that matches no row still succeeds, so only the row count shows that the item is
    // gone.
    if (query.numRowsAffected() == 0) {
        setError(error, VanishedMessage);
        return false;
    }
    return true;
}

QStringList MemoStore::userNames(QString *error) const
{
    CUserSet users(m_dataDir);
    QStringList names;
    if (users.open(QStringLiteral("SELECT * FROM USERS ORDER BY \"رقم معرف\""))) {
        for (; !users.isEOF(); users.moveNext())
            names.append(users.m_user);
    }
    if (!users.lastError().isEmpty()) {
        setError(error, users.lastError());
        return {};
    }
    return names;
}

bool MemoStore::isDue(const MemoRecord &memo, const QDate &today)
{
    // Two invalid dates compare equal, so the validity test keeps a memo without a date from
    // matching an invalid today.
    return memo.reminderDate.isValid() && memo.reminderDate == today;
}

QString MemoStore::dateText(const QDate &date)
{
    return DateText::format(date);
}

QString MemoStore::savedMessage(const MemoEdit &edit)
{
    const QString reminder = edit.remind
        ? QStringLiteral("بتذكير في %1، ويظهر في تبويب «مذكرة / تنبيه» عند دخوله التالي").arg(dateText(edit.reminderDate))
        : QStringLiteral("بلا تذكير");
    // Both values go into one arg() call, so a "%2" typed in the addressee is not replaced by the
    // reminder text.
    return QStringLiteral("حُفظت المذكرة إلى %1 %2.").arg(edit.addressee, reminder);
}

QString MemoStore::titleOf(const MemoRecord &memo)
{
    return QStringLiteral(" الملف / ") + memo.fileName + QStringLiteral("  /  ") + memo.keywords;
}

QString MemoStore::reminderText(const MemoRecord &memo)
{
    return memo.fileName + QLatin1Char('\n') + memo.keywords + QLatin1Char('\n') + memo.text;
}
