#include "CardTexts.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include "CDFSet.h"
#include "CardMerge.h"
#include "ClassMarks.h"
#include "Cp1256.h"
#include "Database.h"
#include "FileBytes.h"
#include "InstallLayout.h"
#include "WriteTransaction.h"

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// The card's fields and one text into the current row of set (added or being edited).
void fillRow(CDFSet &set, const CardFields &card, const QString &marks, const TextRow &row)
{
    set.m_n1 = card.number;
    set.m_n2 = row.itemNumber;
    set.m_n3 = CardTexts::TextKind;
    set.m_s1 = marks;
    set.m_s2 = card.name;
    set.m_s3 = card.notes;
    set.m_s4 = card.editor;
    set.m_s6 = row.title;
    set.m_m1 = row.text;
    set.m_d1 = card.date.startOfDay();
}

// Adds one row per text of `rows` (numbered already) inside the caller's transaction and
// marks each stored with its row key; false with the reason at the first failure.
bool addRows(const QString &dataDir, const CardFields &card, QList<TextRow *> rows, QString *error)
{
    // Nothing to add is still a success: ReplaceTexts may have edits and deletions waiting for its
    // commit.
    if (rows.isEmpty())
        return true;
    const QString marks = ClassMarks::marksOf(card.classCodes);
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {1})) {
        setError(error, set.lastError());
        return false;
    }
    for (TextRow *row : rows) {
        if (!set.addNew()) {
            setError(error, set.lastError());
            return false;
        }
        fillRow(set, card, marks, *row);
        if (!set.update()) {
            setError(error, set.lastError());
            return false;
        }
        // row points into the caller's working copy, and its key is read after update() has stored
        // the row. Both marks are set before the commit, so the caller must not hand them on until
        // the commit succeeds.
        row->stored = true;
        row->rowKey = set.m_sn;
    }
    return true;
}

bool commit(WriteTransaction &transaction, QString *error)
{
    if (transaction.commit())
        return true;
    setError(error, transaction.error());
    return false;
}

} // namespace

bool CardTexts::SaveTexts(const QString &dataDir, const CardFields &card, int firstItem,
                          QList<TextRow> &rows, QString *error)
{
    // A transaction of its own, or a part of the caller's (the Add or Save that writes every
    // row of the card together).
    WriteTransaction transaction(dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        setError(error, transaction.error());
        return false;
    }
    QList<TextRow> stored = rows;
    QList<TextRow *> fresh;
    int item = firstItem;
    for (TextRow &row : stored) {
        if (row.stored || row.text.isEmpty())
            continue;
        row.itemNumber = item++;
        fresh.append(&row);
    }
    if (!addRows(dataDir, card, fresh, error) || !commit(transaction, error))
        return false;
    rows = stored;
    return true;
}

bool CardTexts::ReplaceTexts(const QString &dataDir, const CardBaseline &loaded, const CardFields &card,
                             QList<TextRow> &rows, QString *error)
{
    WriteTransaction transaction(dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        setError(error, transaction.error());
        return false;
    }

    QList<TextRow> kept;
    for (const TextRow &row : std::as_const(rows)) {
        if (row.text.isEmpty())
            continue;
        kept.append(row);
        kept.last().itemNumber = int(kept.size());
    }
    const auto keptIndexOf = [&kept](int rowKey) {
        for (qsizetype i = 0; i < kept.size(); ++i) {
            if (kept.at(i).stored && kept.at(i).rowKey == rowKey)
                return i;
        }
        return qsizetype(-1);
    };

    // Rows the dialog loaded are the user's: changed in place (so that their row keys, and
    // the memos kept in them, stay) or deleted. Rows another workstation added meanwhile
    // are kept and numbered after the user's texts.
    using CardMerge::Outcome;
    QList<bool> inPlace(kept.size(), false);
    int foreignItem = int(kept.size());
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 = ? ORDER BY n2, sn"),
                  {card.number, TextKind})) {
        setError(error, set.lastError());
        return false;
    }
    for (; !set.isEOF(); set.moveNext()) {
        const auto base = loaded.texts.constFind(set.m_sn);
        const bool isLoaded = base != loaded.texts.cend();
        const qsizetype index = isLoaded ? keptIndexOf(set.m_sn) : -1;
        if (isLoaded && index < 0) {
            if (!set.remove()) {
                setError(error, set.lastError());
                return false;
            }
            continue;
        }
        if (!set.edit()) {
            setError(error, set.lastError());
            return false;
        }
        CardMerge::mergeCardFields(set, loaded.fields, card, true);
        if (index >= 0) {
            const TextRow &row = kept.at(index);
            set.m_n2 = row.itemNumber;
            if (CardMerge::outcome(set.m_s6, base->title, row.title) == Outcome::Write)
                set.m_s6 = row.title;
            if (CardMerge::outcome(set.m_m1, base->text, row.text) == Outcome::Write)
                set.m_m1 = row.text;
            // What the row holds now is what the grid shows after the save.
            kept[index].title = set.m_s6;
            kept[index].text = set.m_m1;
            inPlace[index] = true;
        } else {
            set.m_n2 = ++foreignItem;
        }
        if (!set.update()) {
            setError(error, set.lastError());
            return false;
        }
    }
    if (!set.lastError().isEmpty()) {
        setError(error, set.lastError());
        return false;
    }
    set.close();

    // What is left is new, or was loaded and deleted meanwhile by another workstation: the
    // user's text is stored again rather than lost.
    QList<TextRow *> fresh;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (inPlace.at(i))
            continue;
        kept[i].stored = false;
        kept[i].rowKey = 0;
        fresh.append(&kept[i]);
    }
    if (!addRows(dataDir, card, fresh, error) || !commit(transaction, error))
        return false;
    rows = kept;
    return true;
}

QList<TextRow> CardTexts::loadTexts(const QString &dataDir, int cardNumber, QString *error)
{
    QList<TextRow> rows;
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 = ? ORDER BY n2"),
                  {cardNumber, TextKind})) {
        setError(error, set.lastError());
        return rows;
    }
    for (; !set.isEOF(); set.moveNext())
        rows.append(rowFrom(set));
    // The rows read so far are dropped, so that part of the texts is not taken for the whole. A
    // card without texts also gives an empty list, but leaves *error untouched.
    if (!set.lastError().isEmpty()) {
        setError(error, set.lastError());
        rows.clear();
    }
    return rows;
}

TextRow CardTexts::rowFrom(const CDFSet &set)
{
    TextRow row;
    row.itemNumber = set.m_n2;
    row.title = set.m_s6;
    row.text = set.m_m1;
    row.stored = true;
    row.rowKey = set.m_sn;
    return row;
}

QString CardTexts::cannedPhrase(const QString &dataDir, int digit)
{
    if (digit < 1 || digit > 9)
        return {};
    const FileBytes::ReadResult file = FileBytes::read(
        InstallLayout::join(dataDir, QString::number(digit) + QStringLiteral(".txt")), PhraseMaxBytes);
    if (file.status != FileBytes::ReadStatus::Ok)
        return {};
    QByteArray bytes = file.bytes;
    // The cut comes before decoding, so that bytes behind the zero cannot decide which encoding is
    // chosen.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // The decoder keeps an incomplete sequence at the end in its state instead of failing, so a
    // UTF-8 phrase cut at the byte limit still reads as UTF-8 (without its cut character).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Default);
    // decode() does its work when its result is converted to QString, so hasError() has an answer
    // only after this assignment.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // For example, alef is byte C7 in code page 1256. In UTF-8 C7 opens a two-byte sequence, so C7
    // followed by a space is an error and leads here.
    return Cp1256::decode(bytes);
}

QString CardTexts::handoffFile(const QString &appDir)
{
    return InstallLayout::join(InstallLayout::comDir(appDir), QStringLiteral("Text.txt"));
}

bool CardTexts::writeTextHandoff(const QString &appDir, const QString &text, QString *error,
                                 bool *lostCharacters)
{
    const QByteArray bytes = Cp1256::encode(text);
    // Decoding the bytes again reveals a loss: a replaced character comes back as '?' and differs,
    // while a '?' the user typed compares equal. The flag is set before the write, so it is filled
    // even when the write fails.
    if (lostCharacters)
        *lostCharacters = Cp1256::decode(bytes) != text;
    return FileBytes::replace(handoffFile(appDir), bytes, error);
}
