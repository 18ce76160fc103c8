#include "ClassificationStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "CClaSet.h"
#include "CDFSet.h"
#include "ClassMarks.h"
#include "Database.h"
#include "SqlDialect.h"

const QString ClassificationStore::RootName = QStringLiteral("الارشيف");
const QString ClassificationStore::RootCode = QStringLiteral("main");
const QString ClassificationStore::FirstMessage = QStringLiteral("هذا هو التصنيف الأول");
const QString ClassificationStore::LastMessage = QStringLiteral("هذا هو التصنيف الأخير");
const QString ClassificationStore::RefusedMessage = QStringLiteral(" يوجد تصنيف سابق بنفس   الرمز");
const QString ClassificationStore::SaveFailedMessage = QStringLiteral("تعذر حفظ التصنيف في قاعدة البيانات");
const QString ClassificationStore::HasCardsMessage = QStringLiteral("توجد وثائق فرعية");
const QString ClassificationStore::DeletedMessage = QStringLiteral("تم الحذف");
const QString ClassificationStore::NoSuchCodeMessage = QStringLiteral("لا يوجد تصنيف بهذا الرمز");
const QString ClassificationStore::NoSuchNumberMessage = QStringLiteral("لا يوجد تصنيف بهذا الرقم");
const QString ClassificationStore::InvalidCodeMessage = QStringLiteral("ادخل رمز التصنيف بالأرقام فقط (0 إلى 9)");
const QString ClassificationStore::ZeroCodeMessage =
    QStringLiteral("رمز التصنيف لا يبدأ بالصفر ولا يكون صفرًا: اكتب مثلًا 12 لا 012");
const QString ClassificationStore::ChangedMeanwhileMessage =
    QStringLiteral("غيّر مستخدم آخر هذا التصنيف بعد أن عرضته، فلم تحفظ تعديلاتك حتى لا تضيع تعديلاته. "
                   "اعرض التصنيف من جديد ثم أعد التعديل.");
const QString ClassificationStore::ChangedCodeMessage =
    QStringLiteral("غيّر مستخدم آخر هذا التصنيف بعد أن عرضته، فلم يغيَّر رمزه ولم يحفظ شيء، فالبطاقات مرتبطة "
                   "بالرمز. اعرض التصنيف من جديد ثم غيّر الرمز إن بقيت الحاجة إلى ذلك.");

namespace {

const QString AllBySn = QStringLiteral("SELECT * FROM Class ORDER BY sn");
// Several stored codes can share one n5, for example 7 and 007; the sn order decides which of them
// counts as the first.
const QString ByCodeValue = QStringLiteral("SELECT * FROM Class WHERE n5 = ? ORDER BY sn");
const QString BySn = QStringLiteral("SELECT * FROM Class WHERE sn = ?");

// Copies the record the set stands on, so the row outlives the set; the set must be on a record.
ClassRow rowOf(const CClaSet &set)
{
    ClassRow row;
    row.sn = set.m_sn;
    row.code = set.m_s1;
    row.codeValue = set.m_n5;
    row.name = set.m_s2;
    row.notes = set.m_s3;
    row.parentValue = set.m_n14;
    row.parentCode = set.m_n11;
    row.parentName = set.m_n12;
    row.depth = set.m_n15;
    row.number = set.m_n13;
    return row;
}

// The fields Add writes, from the dialog's fields and the resolved parent.
void assign(CClaSet &set, const ClassEntry &entry, const ParentResolution &parent)
{
    // A parent at depth 2 puts the class at 3; the root and an unknown parent both have level 0
    // and give 1.
    set.m_n15 = parent.level + 1;
    set.m_n14 = parent.value;
    set.m_n11 = parent.codeText;
    set.m_n12 = parent.name;
    // Taken from the number field, not from the row's sn: a class added with that field empty
    // stores 0.
    set.m_n13 = ClassMarks::codeValue(entry.number);
    set.m_s1 = entry.code;
    // Derived from the same text as s1 in the same write; lookups go by n5, so the two must change
    // together.
    set.m_n5 = ClassMarks::codeValue(entry.code);
    set.m_s2 = entry.name;
    set.m_s3 = entry.notes;
}

ClassResult failure(const QString &message, const QString &detail = QString())
{
    return {false, std::nullopt, message, detail};
}

// Why a new or changed code cannot be stored; empty when it can.
QString codeProblem(const QString &code)
{
    switch (ClassMarks::checkCode(code)) {
    case ClassMarks::CodeCheck::Valid:
        return {};
    case ClassMarks::CodeCheck::NotDigits:
        return ClassificationStore::InvalidCodeMessage;
    case ClassMarks::CodeCheck::Zero:
        return ClassificationStore::ZeroCodeMessage;
    }
    return ClassificationStore::InvalidCodeMessage;
}

// The parent as the dialog's fields give it: its numeric code and the name in its field.
bool sameParent(const ClassEntry &entry, const ClassRow &row)
{
    const int value = ClassMarks::codeValue(entry.parentCode);
    const QString name = value == 0 ? ClassificationStore::RootName : entry.parentName;
    return value == row.parentValue && name == row.parentName;
}

ClassResult success(const ClassRow &row)
{
    return {true, row, QString(), QString()};
}

} // namespace

ClassificationStore::ClassificationStore(const QString &dataDir)
    : m_dataDir(dataDir)
{
}

QList<ClassRow> ClassificationStore::loadAll(QString *error) const
{
    CClaSet set(m_dataDir);
    QList<ClassRow> rows;
    if (set.open(AllBySn)) {
        for (; !set.isEOF(); set.moveNext())
            rows.append(rowOf(set));
    }
    // Checked after the loop, so an error while moving discards the rows gathered so far instead
    // of passing off a short list as the whole table.
    if (!set.lastError().isEmpty()) {
        if (error)
            *error = set.lastError();
        return {};
    }
    return rows;
}

ClassResult ClassificationStore::show(int sn) const
{
    return showFirstOf(BySn, {sn}, false, NoSuchNumberMessage);
}

ClassResult ClassificationStore::first() const
{
    // An empty table has nothing to show and nothing to say.
    return showFirstOf(AllBySn, {}, false, QString());
}

ClassResult ClassificationStore::last() const
{
    return showFirstOf(AllBySn, {}, true, QString());
}

ClassResult ClassificationStore::previous(const QString &number) const
{
    // The order stays ascending and the last row is taken: with sn 1, 2 and 5, number 5 selects 1
    // and 2 and shows 2. The number itself need not exist, so 4 also shows 2.
    return showFirstOf(QStringLiteral("SELECT * FROM Class WHERE sn < ? ORDER BY sn"),
                       {ClassMarks::codeValue(number)}, true, FirstMessage);
}

ClassResult ClassificationStore::next(const QString &number) const
{
    // With sn 1, 2 and 5, number 2 selects only 5; an empty field counts as 0 and leads to 1.
    return showFirstOf(QStringLiteral("SELECT * FROM Class WHERE sn > ? ORDER BY sn"),
                       {ClassMarks::codeValue(number)}, false, LastMessage);
}

ClassResult ClassificationStore::showFirstOf(const QString &sql, const QVariantList &params,
                                             bool last, const QString &emptyMessage) const
{
    CClaSet set(m_dataDir);
    if (!set.open(sql, params))
        return failure(set.lastError());
    if (set.isEOF())
        return failure(emptyMessage);
    if (last)
        set.moveLast();
    // moveLast may leave the set on no record, so the position is tested again before rowOf reads
    // the fields.
    if (set.isEOF() || set.isBOF())
        return failure(set.lastError().isEmpty() ? emptyMessage : set.lastError());
    return success(rowOf(set));
}

std::optional<QString> ClassificationStore::parentName(const QString &parentCode, QString *error) const
{
    // Value 0 stands for the root without asking the table, so a class whose n5 is 0 is not found
    // as a parent.
    if (ClassMarks::codeValue(parentCode) == 0)
        return RootName;
    CClaSet set(m_dataDir);
    if (!set.open(ByCodeValue, {ClassMarks::codeValue(parentCode)})) {
        if (error)
            *error = set.lastError();
        return std::nullopt;
    }
    // *error stays untouched here, which is how a caller tells an unknown code from a failed read.
    if (set.isEOF())
        return std::nullopt;
    return set.m_s2;
}

std::optional<ParentResolution> ClassificationStore::resolveParent(const QString &parentCode,
                                                                   const QString &parentName,
                                                                   QString *error) const
{
    // Starts out as the answer for an unknown parent: the typed value and name, with the root's
    // code text and level.
    ParentResolution parent;
    parent.value = ClassMarks::codeValue(parentCode);
    parent.name = parentName;
    parent.codeText = RootCode;
    parent.level = 0;
    if (parent.value == 0) {
        parent.name = RootName;
        return parent;
    }
    CClaSet set(m_dataDir);
    if (!set.open(ByCodeValue, {parent.value})) {
        if (error)
            *error = set.lastError();
        return std::nullopt;
    }
    // A parent code that names no class is kept in n14; the class then waits at the top
    // level for such a parent to be created.
    if (!set.isEOF()) {
        // Only the code text and depth come from the found class; the name stays the one passed
        // in. For parent 12 at depth 2, n14 becomes 12 and assign stores depth 3.
        parent.codeText = set.m_s1;
        parent.level = set.m_n15;
    }
    return parent;
}

ClassResult ClassificationStore::add(const ClassEntry &entry) const
{
    if (const QString problem = codeProblem(entry.code); !problem.isEmpty())
        return failure(problem);
    QString error;
    const std::optional<ParentResolution> parent = resolveParent(entry.parentCode, entry.parentName, &error);
    if (!parent)
        return failure(error);

    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Classes, &error);
    if (!db.isValid())
        return failure(SaveFailedMessage, error);
    // The row and its own sn in s4 are written together or not at all.
    if (!db.transaction())
        return failure(SaveFailedMessage, db.lastError().text());

    CClaSet set(m_dataDir);
    bool written = set.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) && set.addNew();
    if (written) {
        assign(set, entry, *parent);
        written = set.update();
    }
    if (written) {
        set.moveLast(); // the row just added
        written = !set.isEOF() && set.edit();
    }
    if (written) {
        set.m_s4 = QString::number(set.m_sn);
        written = set.update();
    }
    if (!written || !db.commit()) {
        const QString detail = set.lastError().isEmpty() ? db.lastError().text() : set.lastError();
        db.rollback();
        return refusal(entry.code, 0, detail);
    }
    return success(rowOf(set));
}

ClassResult ClassificationStore::modify(const ClassEntry &entry, const ClassRow &shown) const
{
    const bool codeChanged = entry.code != shown.code;
    // A code stored before codes were checked may stay as it is; a changed one must be valid.
    if (codeChanged) {
        if (const QString problem = codeProblem(entry.code); !problem.isEmpty())
            return failure(problem);
    }
    const bool parentChanged = !sameParent(entry, shown);
    std::optional<ParentResolution> parent;

    QString error;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Classes, &error);
    if (!db.isValid())
        return failure(SaveFailedMessage, error);
    // The class is read, compared with what was shown and written under the write lock, so
    // that no other administrator's change can come in between.
    QSqlQuery begin(db);
    if (!SqlDialect::current().beginWrite(db, begin))
        return failure(SaveFailedMessage, SqlDialect::current().errorMessage(begin.lastError(), db.databaseName()));
    const auto rollback = [&db](const ClassResult &result) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return result;
    };

    CClaSet set(m_dataDir);
    if (!set.open(BySn, {ClassMarks::codeValue(entry.number)}))
        return rollback(failure(set.lastError()));
    if (set.isEOF())
        return rollback(failure(NoSuchNumberMessage));
    if (parentChanged) {
        parent = resolveParent(entry.parentCode, entry.parentName, &error);
        if (!parent)
            return rollback(failure(error));
    }
    if (!set.edit())
        return rollback(failure(SaveFailedMessage, set.lastError()));

    // Each field is written only when this dialog changed it, and then only when nobody else
    // changed it since it was shown (unless to the same value).
    const ClassRow current = rowOf(set);
    bool clash = current.sn != shown.sn;
    const auto take = [&clash](auto &member, const auto &before, const auto &now, const auto &wanted) {
        if (wanted == before)
            return;
        clash = clash || (now != before && now != wanted);
        member = wanted;
    };
    if (codeChanged) {
        // The cards carry the code in their marks: a new code is given only to the class as
        // this administrator saw it.
        if (current != shown)
            return rollback(failure(ChangedCodeMessage));
        set.m_s1 = entry.code;
        set.m_n5 = ClassMarks::codeValue(entry.code);
    }
    take(set.m_s2, shown.name, current.name, entry.name);
    take(set.m_s3, shown.notes, current.notes, entry.notes);
    if (parentChanged) {
        const bool parentMoved = current.parentValue != shown.parentValue || current.parentName != shown.parentName;
        const bool toTheSame = current.parentValue == parent->value && current.parentName == parent->name;
        clash = clash || (parentMoved && !toTheSame);
        set.m_n14 = parent->value;
        set.m_n11 = parent->codeText;
        set.m_n12 = parent->name;
        set.m_n15 = parent->level + 1;
    }
    // The number field at the time of saving, as Add stores it.
    set.m_n13 = ClassMarks::codeValue(entry.number);
    if (clash)
        return rollback(failure(ChangedMeanwhileMessage));

    if (!set.update()) {
        const QString detail = set.lastError();
        const bool conflicted = set.lastWriteConflicted();
        set.close();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        if (conflicted)
            return failure(ChangedMeanwhileMessage);
        return refusal(entry.code, shown.sn, detail);
    }
    const ClassRow stored = rowOf(set);
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QString detail = SqlDialect::current().errorMessage(commit.lastError(), db.databaseName());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return failure(SaveFailedMessage, detail);
    }
    return success(stored);
}

ClassResult ClassificationStore::refusal(const QString &code, int sn, const QString &detail) const
{
    // A repeated code is the refusal the user can mend himself: the engine's words would
    // only get in the way. Anything else is unexpected, and its text is what helps.
    CClaSet set(m_dataDir);
    // Compares the exact text in s1, so 7 and 007 do not clash here. If this lookup fails too, the
    // general message with the original detail is used.
    if (set.open(QStringLiteral("SELECT * FROM Class WHERE s1 = ? AND sn <> ?"), {code, sn}) && !set.isEOF())
        return failure(RefusedMessage);
    return failure(SaveFailedMessage, detail);
}

ClassResult ClassificationStore::remove(const QString &code) const
{
    // Unlike codeValue, lookupValue can give no value; such text is answered without a query.
    const std::optional<qint32> value = ClassMarks::lookupValue(code);
    if (!value)
        return failure(NoSuchCodeMessage);

    // Of the classes with this numeric code, the one whose stored code is the typed text,
    // otherwise the first in sn order. The card check and the delete both use this row.
    std::optional<ClassRow> found;
    {
        CClaSet set(m_dataDir);
        if (!set.open(ByCodeValue, {*value}))
            return failure(set.lastError());
        for (; !set.isEOF(); set.moveNext()) {
            // With 007 at sn 3 and 7 at sn 5, typing 7 first keeps sn 3, then replaces it with sn
            // 5 and stops; typing 07 ends with sn 3. From the first pass on found is set, so the
            // next test may read it.
            if (!found || set.m_s1 == code)
                found = rowOf(set);
            if (found->code == code)
                break;
        }
        // A read that broke off may have missed the exact match, so its provisional choice must
        // not be deleted.
        if (!set.lastError().isEmpty())
            return failure(set.lastError());
    }
    if (!found)
        return failure(NoSuchCodeMessage);

    // The mark is built from the stored code, not the typed one, because the two may differ in
    // text. One card is enough to refuse.
    CDFSet cards(m_dataDir);
    if (!cards.open(QStringLiteral("SELECT * FROM FILESERVER WHERE ") + ClassMarks::markCondition(QStringLiteral("s1"))
                        + QStringLiteral(" LIMIT 1"),
                    {ClassMarks::markOf(found->code)})) {
        return failure(cards.lastError());
    }
    if (!cards.isEOF())
        return failure(HasCardsMessage);

    // The row as checked: another workstation may have changed its code meanwhile.
    CClaSet set(m_dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM Class WHERE sn = ? AND s1 = ?"), {found->sn, found->code}))
        return failure(set.lastError());
    // Also reached when the class was deleted after the first lookup.
    if (set.isEOF())
        return failure(NoSuchCodeMessage);
    if (!set.remove())
        return failure(set.lastError());
    // The row was copied out before the delete, so the caller still gets its fields.
    return {true, *found, DeletedMessage, QString()};
}

QString ClassificationStore::addedMessage(const ClassRow &row)
{
    return QStringLiteral("أضيف التصنيف %1 «%2» تحت «%3» برقم %4")
        .arg(row.code, row.name, row.parentName)
        .arg(row.sn);
}

QString ClassificationStore::modifiedMessage(const ClassRow &row)
{
    return QStringLiteral("حُفظت تعديلات التصنيف %1 «%2» تحت «%3»").arg(row.code, row.name, row.parentName);
}

QString ClassificationStore::deletedMessage(const ClassRow &row)
{
    return QStringLiteral("حُذف التصنيف %1 «%2»").arg(row.code, row.name);
}

bool ClassificationStore::isFilteredOut(const QString &name, const QString &filter)
{
    // contains() is true for an empty text, so an empty filter lets every name through.
    return !name.contains(filter);
}
