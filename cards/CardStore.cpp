#include "CardStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "CClaSet.h"
#include "CardCounter.h"
#include "CardMerge.h"
#include "CDFSet.h"
#include "ClassMarks.h"
#include "Database.h"
#include "InstallLayout.h"
#include "SqlDialect.h"
#include "WriteTransaction.h"

const QString CardStore::FirstCardMessage = QStringLiteral("هذه هي البطاقة الاولى");
const QString CardStore::LastCardMessage = QStringLiteral("هذه هي البطاقة الاخيرة");
const QString CardStore::NoPermissionMessage = QStringLiteral("لا يوجد صلاحية لهذا المستخدم");
const QString CardStore::CardGoneMessage =
    QStringLiteral("البطاقة رقم %1 لم تعد موجودة، فقد حذفت من جهاز آخر، فلم يحفظ شيء");

namespace {

// The kinds are values of n3: 55 makes a row a text, and any other value an attachment, of which 3
// gets an icon.
constexpr int TextKind = 55;
constexpr int FolderKind = 3;
constexpr int MaxClasses = 6;

// The order matters: the first row supplies the card fields in load, and the last item row gives
// saveRows the highest item number.
const QString CardRows = QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? ORDER BY n2, sn");
const QString ItemRows = QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 <> ? ORDER BY n2, sn");

// A volume folder name as ArchiveFiles writes it, and a stored file name that stays inside
// its volume folder: values read from the table must not lead a deletion anywhere else.
bool isVolumeFolder(const QString &name)
{
    static const QRegularExpression volume(QStringLiteral("^Ser[0-9]+$"));
    return volume.match(name).hasMatch();
}

bool isPlainName(const QString &name)
{
    // Just the whole names "." and ".." are refused, so "a..b.pdf" passes while "../b.pdf" fails
    // on its slash.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The stored folder is the volume folder, not the path of the copy itself. Setting archived
// together with the row key is what lets gridRowOf find this row again at Save.
AttachmentRow attachmentOf(const CDFSet &set, const QString &serverDir)
{
    AttachmentRow row;
    row.description = set.m_m3;
    row.keywords = set.m_s6;
    row.size = set.m_n6;
    row.storedFolder = InstallLayout::join(serverDir, set.m_s7);
    row.name = set.m_s5;
    row.itemNumber = set.m_n2;
    row.rowKey = set.m_sn;
    row.classMarks = set.m_s1;
    row.archived = true;
    row.withIcon = set.m_n3 == FolderKind;
    return row;
}

// A text row keeps its title in s6, the column that holds the keywords of an attachment row. The
// stored flag and the row key let findConflicts match the text with its row.
TextRow textOf(const CDFSet &set)
{
    TextRow row;
    row.itemNumber = set.m_n2;
    row.title = set.m_s6;
    row.text = set.m_m1;
    row.stored = true;
    row.rowKey = set.m_sn;
    return row;
}

// The archived grid row that stands for a stored row, by its row key.
const AttachmentRow *gridRowOf(const QList<AttachmentRow> &grid, int rowKey)
{
    // The archived test keeps a grid row that has not been stored yet from matching by its key.
    // The result points into grid and is valid while that list is unchanged.
    const auto it = std::find_if(grid.cbegin(), grid.cend(), [rowKey](const AttachmentRow &row) {
        return row.archived && row.rowKey == rowKey;
    });
    return it == grid.cend() ? nullptr : &*it;
}

// Whether Save removes this stored row: the dialog loaded it and its user took it off the grid.
bool isRemoved(const CDFSet &set, const QList<AttachmentRow> &grid, const QSet<int> &loadedKeys)
{
    // Absence from the grid is not enough: a row with key 41 that was added elsewhere after
    // loading is not in loadedKeys, so it stays.
    return loadedKeys.contains(set.m_sn) && !gridRowOf(grid, set.m_sn);
}

// The stored copy of an item: server folder/volume/card&item&name. Empty when the volume or
// the name read from the table would lead anywhere else.
QString storedCopyPath(const QString &serverDir, int card, const QString &volume, int item, const QString &name)
{
    // An empty result means the copy must not be touched. Otherwise volume "Ser2", card 15, item 3
    // and name "a.pdf" give "Ser2/15&3&a.pdf" under the server folder.
    if (!isVolumeFolder(volume) || !isPlainName(name))
        return QString();
    return serverDir + QLatin1Char('/') + volume + QLatin1Char('/') + QString::number(card) + QLatin1Char('&')
        + QString::number(item) + QLatin1Char('&') + name;
}

} // namespace

CardStore::CardStore(const QString &dataDir, const QString &serverDir)
    : m_dataDir(dataDir), m_serverDir(serverDir)
{
}

std::optional<int> CardStore::proposedNumber(QString *error) const
{
    return CardCounter::proposed(m_dataDir, error);
}

namespace {

// The engine's refusal said in Arabic, naming the archive database, as every record set says it.
QString engineMessage(const QString &dataDir, const QSqlError &error)
{
    return SqlDialect::current().errorMessage(error, Database::filePath(dataDir, DbFile::Arch));
}

} // namespace

CardNavigation CardStore::pick(const QString &sql, const QVariantList &params) const
{
    QString error;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, &error);
    if (!db.isValid())
        return {std::nullopt, error};
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant &value : params)
        query.addBindValue(value);
    if (!query.exec())
        return {std::nullopt, engineMessage(m_dataDir, query.lastError())};
    // MIN and MAX give NULL when no row qualifies.
    if (!query.next() || query.value(0).isNull())
        return {};
    return {query.value(0).toInt(), QString()};
}

CardNavigation CardStore::first() const
{
    return pick(QStringLiteral("SELECT MIN(n1) FROM FILESERVER WHERE n1 > 0"), {});
}

CardNavigation CardStore::last() const
{
    // With no card at all the counter row is the last row: there is nothing to show.
    return pick(QStringLiteral("SELECT MAX(n1) FROM FILESERVER WHERE n1 > 0"), {});
}

CardNavigation CardStore::previous(int number) const
{
    // With cards 3 and 8, the step back from 8 gives 3, whatever numbers are unused between them.
    // From 3 it meets the counter row or NULL, and both become the first-card message; a database
    // message passes through unchanged.
    CardNavigation step = pick(
        QStringLiteral("SELECT MAX(n1) FROM FILESERVER WHERE n1 < ?"), {number});
    // The counter row (n1 <= 0) sorts before every card: reaching it, or nothing at all,
    // means there is no card before this one.
    if (step.message.isEmpty() && (!step.number || *step.number <= 0))
        return {std::nullopt, FirstCardMessage};
    return step;
}

CardNavigation CardStore::next(int number) const
{
    CardNavigation step = pick(
        QStringLiteral("SELECT MIN(n1) FROM FILESERVER WHERE n1 > ?"), {number});
    // The message is tested too, so that a database failure is not reported as the end of the
    // archive.
    if (!step.number && step.message.isEmpty())
        return {std::nullopt, LastCardMessage};
    return step;
}

QList<int> CardStore::classCodes(const QString &marks)
{
    QList<int> codes;
    const qsizetype start = marks.indexOf(QLatin1Char('@'));
    if (start < 0)
        return codes;
    QString rest = marks.mid(start + 1);
    // The limit counts parts, not codes kept: "@5@0@12" gives 5 and 12 but uses three of the six
    // turns.
    for (int i = 0; i < MaxClasses; ++i) {
        const int code = ClassMarks::codeValue(rest);
        if (code > 0)
            codes.append(code);
        const qsizetype at = rest.indexOf(QLatin1Char('@'));
        if (at < 0)
            break;
        rest = rest.mid(at + 1);
    }
    return codes;
}

QString CardStore::className(const QString &code, QString *error) const
{
    // The class of that code as stored first, then the first of its numeric value (a card of
    // an older release may carry a code in another form than its class).
    CClaSet set(m_dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM Class WHERE n5 = ? ORDER BY s1 <> ?, sn"),
                  {ClassMarks::codeValue(code), code})) {
        *error = set.lastError();
        return {};
    }
    return set.isEOF() ? QString() : set.m_s2;
}

std::optional<CardView> CardStore::load(int number, const QString &userClassList, QString *error) const
{
    QString failure;
    const auto fail = [&](const QString &text) -> std::optional<CardView> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (number <= 0)
        return std::nullopt;

    CDFSet set(m_dataDir);
    if (!set.open(CardRows, {number}))
        return fail(set.lastError());
    if (set.isEOF())
        return fail(set.lastError());

    CardView view;
    view.fields.number = number;
    // Codes as stored, compared as text, as the search and the archive tree compare marks: a
    // user granted 12 does not see the cards of 012.
    const QStringList codes = ClassMarks::cardCodes(set.m_s1);
    view.permitted = ClassMarks::anyGranted(codes, userClassList);
    // Nothing of a card the user may not see leaves this function but its number.
    if (!view.permitted)
        return view;
    view.fields.date = set.m_d1.date();
    view.fields.name = set.m_s2;
    view.fields.notes = set.m_s3;
    view.fields.editor = set.m_s4;
    for (const QString &code : codes) {
        const QString name = className(code, &failure);
        if (!failure.isEmpty())
            return fail(failure);
        view.fields.classCodes.append(code);
        view.classes.append({code, name});
    }

    for (; !set.isEOF(); set.moveNext()) {
        if (set.m_n3 == TextKind)
            view.texts.append(textOf(set));
        else
            view.attachments.append(attachmentOf(set, m_serverDir));
    }
    if (!set.lastError().isEmpty())
        return fail(set.lastError());
    return view;
}

CardDeletion CardStore::deleteCard(int number, const QString &userClassList) const
{
    CardDeletion result;
    if (number <= 0)
        return result;
    CDFSet set(m_dataDir);
    if (!set.open(CardRows, {number})) {
        result.error = set.lastError();
        return result;
    }
    if (set.isEOF()) {
        result.error = set.lastError();
        return result;
    }
    if (!ClassMarks::anyGranted(ClassMarks::cardCodes(set.m_s1), userClassList)) {
        result.refused = true;
        return result;
    }

    // Under the write lock, so that a Save caught between its check and its rows (on another
    // workstation) either finishes first or finds the card gone.
    WriteTransaction transaction(m_dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    QSqlQuery query(transaction.database());
    query.prepare(QStringLiteral("DELETE FROM FILESERVER WHERE n1 = ?"));
    query.addBindValue(number);
    if (!query.exec()) {
        result.error = engineMessage(m_dataDir, query.lastError());
        return result;
    }
    const int rows = query.numRowsAffected();
    if (!transaction.commit()) {
        result.error = transaction.error();
        return result;
    }
    result.rows = rows;
    return result;
}

// Uses the same isRemoved and storedCopyPath tests as saveRows, so a change to either rule reaches
// both. Whether a copy still exists is not looked at, and rows whose names are refused are left
// out.
QStringList CardStore::removedCopies(int number, const QList<AttachmentRow> &grid,
                                     const QSet<int> &loadedKeys) const
{
    QStringList paths;
    CDFSet set(m_dataDir);
    if (number <= 0 || !set.open(ItemRows, {number, TextKind}))
        return paths;
    for (; !set.isEOF(); set.moveNext()) {
        if (!isRemoved(set, grid, loadedKeys))
            continue;
        const QString path = storedCopyPath(m_serverDir, number, set.m_s7, set.m_n2, set.m_s5);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

// Rows are filed under their row key, so the later comparison does not depend on their position in
// the grid or on their item number.
CardBaseline CardStore::baselineOf(const CardView &view)
{
    CardBaseline baseline;
    baseline.fields = view.fields;
    for (const AttachmentRow &row : view.attachments)
        baseline.items.insert(row.rowKey, row);
    for (const TextRow &row : view.texts)
        baseline.texts.insert(row.rowKey, row);
    return baseline;
}

// Conflicts are a successful result: the return value is true and *lines is filled. *rebased
// starts as a copy of loaded and differs from it just in the conflicting values.
bool CardStore::findConflicts(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                              const QList<TextRow> &texts, QStringList *lines, CardBaseline *rebased,
                              QString *error) const
{
    using CardMerge::Outcome;
    *rebased = loaded;
    QList<CardMerge::Conflict> conflicts;
    const auto check = [&](const QString &stored, const QString &from, const QString &to, const QString &what) {
        if (CardMerge::outcome(stored, from, to) != Outcome::Conflict)
            return false;
        conflicts.append({what, stored, to});
        return true;
    };
    CDFSet set(m_dataDir);
    if (!set.open(CardRows, {card.number})) {
        *error = set.lastError();
        return false;
    }
    for (; !set.isEOF(); set.moveNext()) {
        // With write false the members stay as read, so the set needs no edit() here.
        conflicts += CardMerge::mergeCardFields(set, loaded.fields, card, false, &rebased->fields);
        if (set.m_n3 == TextKind) {
            const auto base = loaded.texts.constFind(set.m_sn);
            // A stored text the user has emptied is not matched, so no conflict is looked for on
            // it.
            const auto now = std::find_if(texts.cbegin(), texts.cend(), [&set](const TextRow &row) {
                return row.stored && row.rowKey == set.m_sn && !row.text.isEmpty();
            });
            // Without a baseline the row was added after loading, and without a grid text there is
            // no value of the user's to compare.
            if (base == loaded.texts.cend() || now == texts.cend())
                continue;
            const QString which = QStringLiteral("النص %1").arg(base->itemNumber);
            if (check(set.m_s6, base->title, now->title, QStringLiteral("عنوان ") + which))
                (*rebased).texts[set.m_sn].title = set.m_s6;
            // The key is known to exist in rebased, because base was found in loaded, so the
            // subscript changes an entry and adds none.
            if (check(set.m_m1, base->text, now->text, which))
                (*rebased).texts[set.m_sn].text = set.m_m1;
            continue;
        }
        const auto base = loaded.items.constFind(set.m_sn);
        const AttachmentRow *now = gridRowOf(grid, set.m_sn);
        if (base == loaded.items.cend() || !now)
            continue;
        if (check(set.m_m3, base->description, now->description, QStringLiteral("شرح الملف «%1»").arg(set.m_s5)))
            (*rebased).items[set.m_sn].description = set.m_m3;
        if (check(set.m_s6, base->keywords, now->keywords,
                  QStringLiteral("الكلمات المفتاحية للملف «%1»").arg(set.m_s5)))
            (*rebased).items[set.m_sn].keywords = set.m_s6;
    }
    if (!set.lastError().isEmpty()) {
        *error = set.lastError();
        return false;
    }
    *lines = CardMerge::describe(conflicts);
    return true;
}

CardSaveStep CardStore::saveRows(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                                 const QList<TextRow> &texts, const StoredCopyDeleter &deleteCopy) const
{
    CardSaveStep result;
    if (card.number <= 0) {
        result.error = QStringLiteral("لم تحفظ البطاقة: ليس لها رقم");
        return result;
    }
    // Immediate: the rows are read and written under the write lock. A deferred transaction
    // would read first and then be refused the upgrade at once while another program (the
    // picture reader) writes, whatever the busy timeout.
    WriteTransaction transaction(m_dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    result = mergeRows(loaded, card, grid, texts);
    if (!result.ok)
        return result;
    if (!transaction.commit()) {
        result.ok = false;
        result.error = transaction.error();
        return result;
    }
    removeItems(card.number, result.removed, deleteCopy, &result.keptItems);
    return result;
}

CardSaveStep CardStore::mergeRows(const CardBaseline &loaded, const CardFields &card, const QList<AttachmentRow> &grid,
                                  const QList<TextRow> &texts) const
{
    CardSaveStep result;
    QSet<int> loadedKeys;
    for (auto it = loaded.items.cbegin(); it != loaded.items.cend(); ++it)
        loadedKeys.insert(it.key());
    if (card.number <= 0) {
        result.error = QStringLiteral("لم تحفظ البطاقة: ليس لها رقم");
        return result;
    }

    // A card whose rows are all gone was deleted meanwhile: writing its new items or texts
    // would bring back a part of it. Its first row (the one the card is shown with) gives
    // the fields that new rows take.
    {
        CDFSet first(m_dataDir);
        if (!first.open(CardRows, {card.number})) {
            result.error = first.lastError();
            return result;
        }
        if (first.isEOF()) {
            result.error = CardGoneMessage.arg(card.number);
            return result;
        }
        result.stored = CardMerge::mergedFields(first, loaded.fields, card);
    }

    QStringList conflicts;
    if (!findConflicts(loaded, card, grid, texts, &conflicts, &result.rebased, &result.error))
        return result;
    if (!conflicts.isEmpty()) {
        result.conflicted = true;
        result.error = CardMerge::conflictMessage(card.number, conflicts);
        return result;
    }

    // The changed rows are written together or not at all; the removed items are dealt with
    // after the commit, one by one, because each depends on its stored copy going first.
    int lastItem = 0;
    CDFSet set(m_dataDir);
    if (!set.open(ItemRows, {card.number, TextKind})) {
        result.error = set.lastError();
        return result;
    }
    for (; !set.isEOF(); set.moveNext()) {
        lastItem = set.m_n2;
        if (isRemoved(set, grid, loadedKeys)) {
            result.removed.append({set.m_sn, set.m_s7, set.m_s5, set.m_n2});
            continue;
        }
        // Only what the user changed is written: a row added by another workstation after
        // this card was loaded keeps its own description and keywords, and takes the card
        // fields the user changed like every row of the card. The check above found no
        // conflict, and the transaction keeps every other writer out until the commit.
        const AttachmentRow *onGrid = gridRowOf(grid, set.m_sn);
        const auto base = loaded.items.constFind(set.m_sn);
        if (!set.edit()) {
            result.error = set.lastError();
            return result;
        }
        CardMerge::mergeCardFields(set, loaded.fields, card, true);
        if (onGrid && base != loaded.items.cend()) {
            if (CardMerge::outcome(set.m_s6, base->keywords, onGrid->keywords) == CardMerge::Outcome::Write)
                set.m_s6 = onGrid->keywords;
            if (CardMerge::outcome(set.m_m3, base->description, onGrid->description) == CardMerge::Outcome::Write)
                set.m_m3 = onGrid->description;
        }
        // Taken before moving on: a move clears the record set's error.
        if (!set.update()) {
            result.error = set.lastError();
            return result;
        }
    }
    if (!set.lastError().isEmpty()) {
        result.error = set.lastError();
        return result;
    }

    result.ok = true;
    result.nextItem = lastItem + 1;
    return result;
}

void CardStore::removeItems(int number, const QList<RemovedItem> &removed, const StoredCopyDeleter &deleteCopy,
                            QStringList *keptItems) const
{
    QString error;
    QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, &error);
    for (const RemovedItem &item : removed) {
        const QString folder = m_serverDir + QLatin1Char('/') + item.volume;
        const QString path = folder + QLatin1Char('/') + QString::number(number) + QLatin1Char('&')
            + QString::number(item.item) + QLatin1Char('&') + item.name;
        if (!db.isValid()) {
            keptItems->append(path + QStringLiteral(": ") + error);
            continue;
        }
        // A card deleted since the commit keeps its stored copies, as every deleted card does.
        QSqlQuery exists(db);
        exists.prepare(QStringLiteral("SELECT 1 FROM FILESERVER WHERE sn = ? AND n1 = ?"));
        exists.addBindValue(item.rowKey);
        exists.addBindValue(number);
        if (!exists.exec()) {
            keptItems->append(path + QStringLiteral(": ") + engineMessage(m_dataDir, exists.lastError()));
            continue;
        }
        if (!exists.next())
            continue;
        exists.finish();
        QString reason;
        bool gone = false;
        if (storedCopyPath(m_serverDir, number, item.volume, item.item, item.name).isEmpty()) {
            reason = QStringLiteral("ليس اسم نسخة مخزنة في خادم الملفات");
        } else if (!QFileInfo(folder).isDir()) {
            // An unreachable file server looks like a missing volume: keep the row.
            reason = QStringLiteral("لم يعثر على المجلد %1").arg(QDir::toNativeSeparators(folder));
        } else if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
            gone = true;
        } else {
            gone = deleteCopy(path, &reason);
        }
        if (!gone) {
            keptItems->append(path + QStringLiteral(": ") + reason);
            continue;
        }
        QSqlQuery query(db);
        query.prepare(QStringLiteral("DELETE FROM FILESERVER WHERE sn = ?"));
        query.addBindValue(item.rowKey);
        if (!query.exec())
            keptItems->append(path + QStringLiteral(": ") + engineMessage(m_dataDir, query.lastError()));
    }
}
