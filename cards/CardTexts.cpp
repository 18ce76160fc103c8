#include "CardTexts.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include "CDFSet.h"
#include "ClassMarks.h"
#include "Cp1256.h"
#include "Database.h"
#include "FileBytes.h"
#include "InstallLayout.h"
#include "SqlDialect.h"

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// A write transaction on the thread's Arch connection that rolls back unless committed.
class ArchTransaction final
{
public:
    explicit ArchTransaction(const QString &dataDir, QString *error)
    {
        m_db = Database::connection(dataDir, DbFile::Arch, error);
        if (!m_db.isValid())
            return;
        QSqlQuery query(m_db);
        if (!query.exec(SqlDialect::current().beginImmediate())) {
            setError(error, SqlDialect::current().errorMessage(query.lastError(),
                                                               Database::filePath(dataDir, DbFile::Arch)));
            m_db = QSqlDatabase();
            return;
        }
        m_active = true;
    }
    ~ArchTransaction()
    {
        if (m_active)
            QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
    Q_DISABLE_COPY_MOVE(ArchTransaction)

    bool isActive() const { return m_active; }

    bool commit(const QString &dataDir, QString *error)
    {
        QSqlQuery query(m_db);
        if (!query.exec(QStringLiteral("COMMIT"))) {
            setError(error, SqlDialect::current().errorMessage(query.lastError(),
                                                               Database::filePath(dataDir, DbFile::Arch)));
            return false;
        }
        m_active = false;
        return true;
    }

private:
    QSqlDatabase m_db;
    bool m_active = false;
};

} // namespace

bool CardTexts::SaveTexts(const QString &dataDir, const CardFields &card, int firstItem,
                          QList<TextRow> &rows, QString *error)
{
    const QString marks = ClassMarks::marksOf(card.classCodes);
    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {1})) {
        setError(error, set.lastError());
        return false;
    }
    int item = firstItem;
    for (TextRow &row : rows) {
        if (row.stored || row.text.isEmpty())
            continue;
        set.addNew();
        set.m_n1 = card.number;
        set.m_n2 = item;
        set.m_n3 = TextKind;
        set.m_s1 = marks;
        set.m_s2 = card.name;
        set.m_s3 = card.notes;
        set.m_s4 = card.editor;
        set.m_s6 = row.title;
        set.m_m1 = row.text;
        set.m_d1 = card.date.startOfDay();
        if (!set.update()) {
            setError(error, set.lastError());
            return false;
        }
        row.itemNumber = item;
        row.stored = true;
        ++item;
    }
    return true;
}

bool CardTexts::ReplaceTexts(const QString &dataDir, const CardFields &card, QList<TextRow> &rows,
                             QString *error)
{
    ArchTransaction transaction(dataDir, error);
    if (!transaction.isActive())
        return false;

    CDFSet set(dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 = ? ORDER BY n2"),
                  {card.number, TextKind})) {
        setError(error, set.lastError());
        return false;
    }
    for (; !set.isEOF(); set.moveNext()) {
        if (!set.remove()) {
            setError(error, set.lastError());
            return false;
        }
    }
    if (!set.lastError().isEmpty()) {
        setError(error, set.lastError());
        return false;
    }
    set.close();

    QList<TextRow> kept;
    for (const TextRow &row : std::as_const(rows)) {
        if (row.text.isEmpty())
            continue;
        TextRow fresh = row;
        fresh.stored = false;
        fresh.itemNumber = int(kept.size()) + 1;
        kept.append(fresh);
    }
    if (!SaveTexts(dataDir, card, 1, kept, error) || !transaction.commit(dataDir, error))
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
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    // The decoder keeps an incomplete sequence at the end in its state instead of failing, so a
    // UTF-8 phrase cut at the byte limit still reads as UTF-8 (without its cut character).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Default);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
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
    if (lostCharacters)
        *lostCharacters = Cp1256::decode(bytes) != text;
    return FileBytes::replace(handoffFile(appDir), bytes, error);
}
