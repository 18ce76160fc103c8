/*
 * Keeps search hits as rows of a flat Qt table and merges each batch of new hits by replacing,
 * adding or removing. Rows get rising ids and are only appended or taken out, so the list stays
 * sorted by id, and removal depends on that. An index from path key to row ids finds duplicates
 * and rows to remove; a replace leaves it stale, and it is rebuilt just before the next add or
 * remove needs it. The finder's Arabic status and error messages stand at the end.
 */
#include "FoundFilesList.h"

#include "FileNameBytes.h"

#include <QDir>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>

FoundFilesList::FoundFilesList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Returns the name, then the folder with its closing slash. The search for the slash starts before
// the last character, so a folder keeps its own: "/a/b/" gives "b/" and "/a/", "/a/b" gives "b"
// and "/a/". Joining folder and name always gives the path back.
std::pair<QString, QString> FoundFilesList::split(const QString &path)
{
    const qsizetype end = path.endsWith(QLatin1Char('/')) ? path.size() - 2 : path.size() - 1;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), qMax<qsizetype>(end, 0));
    return {path.mid(slash + 1), path.left(slash + 1)};
}

// fromLatin1 makes one character of each byte, so different bytes never share a key.
QString FoundFilesList::keyOf(const QString &path, const QByteArray &localPath)
{
    // A path's bytes, where its text does not name the file, behind a zero that no path text
    // holds: two names that read alike but differ in their bytes are two files.
    return localPath.isEmpty() ? path : QChar(0) + QString::fromLatin1(localPath);
}

// Must equal the key made from the original hit, which holds because folder and name join to the
// very path that was split.
QString FoundFilesList::keyOf(const Row &row)
{
    return keyOf(row.folder + row.name, row.localPath);
}

// Takes the next id, so rows have to be appended in the order they are made here.
FoundFilesList::Row FoundFilesList::rowOf(const FoundFile &file)
{
    const auto [name, folder] = split(file.path);
    return {name, folder, file.size, file.modified, file.localPath, m_nextId++};
}

void FoundFilesList::ensureIndex()
{
    if (m_indexed)
        return;
    // Rows are visited from the top, so each path's ids stand in row order. After a replace one
    // path may own several rows, hence a list of ids.
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (const Row &row : std::as_const(m_rows))
        m_index[keyOf(row)].append(row.id);
    m_indexed = true;
}

// Takes rows out of the table only; the caller has already dropped their ids from the index. The
// ids must be distinct, because the test for a single run below counts positions.
void FoundFilesList::removeRows(QList<quint64> ids)
{
    if (ids.isEmpty())
        return;
    // Rows lie in the order of their ids: each is found by halving, not by a walk of the list.
    std::sort(ids.begin(), ids.end());
    QList<qsizetype> positions;
    positions.reserve(ids.size());
    for (const quint64 id : std::as_const(ids)) {
        const auto it = std::lower_bound(m_rows.cbegin(), m_rows.cend(), id,
                                         [](const Row &row, quint64 wanted) { return row.id < wanted; });
        // lower_bound gives the first row whose id is not smaller, which may be another row, so
        // the id is compared too.
        if (it != m_rows.cend() && it->id == id)
            positions.append(it - m_rows.cbegin());
    }
    if (positions.isEmpty())
        return;
    const qsizetype first = positions.constFirst();
    const qsizetype last = positions.constLast();
    // Sorted, distinct positions form one run exactly when their span equals their number: 3, 4, 5
    // gives 5 - 3 + 1 = 3, but 3, 5 gives 3 against 2.
    if (last - first + 1 == positions.size()) {
        // One run of neighbouring rows: one removal, which keeps the view's selection.
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        return;
    }
    // Rows spread over the list: the list is rebuilt once, not shifted once per row.
    beginResetModel();
    QList<Row> kept;
    kept.reserve(m_rows.size() - positions.size());
    // next walks the sorted positions in step with i, so one pass separates removed rows from kept
    // ones.
    qsizetype next = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (next < positions.size() && positions.at(next) == i)
            ++next;
        else
            kept.append(std::move(m_rows[i]));
    }
    m_rows = std::move(kept);
    endResetModel();
}

bool FoundFilesList::apply(ListMode mode, const FoundFile &file)
{
    // The row count tells whether the hit changed the list: an add of a listed path, or a remove
    // of an unlisted one, leaves it as it was.
    const int before = rowCount();
    apply(mode, QList<FoundFile>{file});
    return rowCount() != before;
}

void FoundFilesList::apply(ListMode mode, const QList<FoundFile> &files)
{
    if (mode != ListMode::Replace)
        ensureIndex();
    if (mode == ListMode::Remove) {
        // Each hit takes the first row of its path that no hit before it took.
        QList<quint64> doomed;
        for (const FoundFile &file : files) {
            const auto it = m_index.find(keyOf(file.path, file.localPath));
            if (it == m_index.end())
                continue;
            // Taking the id here keeps the index right without a rebuild, since ids do not shift
            // when rows go. With two rows of one path, a single hit removes the upper one and a
            // second hit the lower.
            doomed.append(it->takeFirst());
            if (it->isEmpty())
                m_index.erase(it);
        }
        removeRows(std::move(doomed));
        return;
    }
    QList<Row> rows;
    rows.reserve(files.size());
    for (const FoundFile &file : files) {
        if (mode == ListMode::Add) {
            // A missing key is created with an empty list, which is filled at once below, so a
            // path occurring twice in the same batch is added only once.
            QList<quint64> &ids = m_index[keyOf(file.path, file.localPath)];
            if (!ids.isEmpty())
                continue;
            rows.append(rowOf(file));
            ids.append(rows.constLast().id);
        } else {
            rows.append(rowOf(file));
        }
    }
    if (rows.isEmpty())
        return;
    // The last row number is inclusive, and an empty batch would make it smaller than the first,
    // so that case has returned above.
    beginInsertRows({}, m_rows.size(), m_rows.size() + rows.size() - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
    // Replace appends without looking for duplicates and leaves the existing rows in place;
    // emptying the list is the work of clear(). The new rows are not in the index, so it is marked
    // for rebuilding.
    if (mode == ListMode::Replace)
        m_indexed = false;
}

void FoundFilesList::clear()
{
    beginResetModel();
    m_rows.clear();
    m_index.clear();
    // An empty index is the correct one for an empty list. Ids go on counting and are not reused.
    m_indexed = true;
    endResetModel();
}

QString FoundFilesList::fullPath(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).folder + m_rows.at(row).name : QString();
}

QString FoundFilesList::nameAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).name : QString();
}

QString FoundFilesList::folderAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).folder : QString();
}

QByteArray FoundFilesList::localPath(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return FileNameBytes::localPath(fullPath(row), m_rows.at(row).localPath);
}

// Also false for a row out of range.
bool FoundFilesList::isTextPath(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).localPath.isEmpty();
}

QString FoundFilesList::sizeText(qint64 bytes)
{
    // The division drops the remainder, and kilobytes start at ten: 10239 gives "10239 B", 10240
    // gives "10 KB", 11263 still "10 KB".
    const qint64 kilobytes = bytes / 1024;
    return kilobytes >= 10 ? QStringLiteral("%1 KB").arg(kilobytes) : QStringLiteral("%1 B").arg(bytes);
}

QString FoundFilesList::timeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Shown in UTC, whatever the machine's time zone. With AP in the format hh runs from 01 to 12,
    // so 15:05 reads "03:05 PM".
    return QLocale::c().toString(time.toTimeZone(QTimeZone::utc()), QStringLiteral("dd-MM-yyyy hh:mm AP"));
}

int FoundFilesList::rowCount(const QModelIndex &parent) const
{
    // Qt asks for the children of a cell through a valid parent; a flat table has none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FoundFilesList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FoundFilesList::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return row.name;
        case FolderColumn:
            return row.folder;
        case SizeColumn:
            return sizeText(row.size);
        case ModifiedColumn:
            return timeText(row.modified);
        }
    } else if (role == Qt::ToolTipRole) {
        // Names and folders are often longer than their column.
        if (index.column() == NameColumn)
            return row.folder + row.name;
        if (index.column() == FolderColumn)
            return row.folder;
    }
    return {};
}

QVariant FoundFilesList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case NameColumn:
        return QStringLiteral("الاسم");
    case FolderColumn:
        return QStringLiteral("في المجلد");
    case SizeColumn:
        return QStringLiteral("الحجم");
    case ModifiedColumn:
        return QStringLiteral("تاريخ التعديل");
    }
    return {};
}

namespace FinderTexts {

QString foundStatus(int count)
{
    return QStringLiteral("عدد النتائج: %1").arg(count);
}

QString addedStatus(int rows, int found, int added)
{
    return QStringLiteral("عدد النتائج: %1 (وجد البحث %2، أضيف منها %3)").arg(rows).arg(found).arg(added);
}

QString removedStatus(int rows, int found, int removed)
{
    return QStringLiteral("عدد النتائج: %1 (وجد البحث %2، حذف منها %3)").arg(rows).arg(found).arg(removed);
}

QString progressStatus(int count, const QString &folder)
{
    // The folder is filled in last, so a "%1" in its name is not taken for a placeholder.
    return QStringLiteral("(%1) - %2").arg(count).arg(QDir::toNativeSeparators(folder));
}

QString readingStatus(int count, const QString &path)
{
    // The path reads left to right inside the right-to-left sentence.
    return QStringLiteral("(%1) - جار قراءة نص المستند %2%3%4 («الغاء» يوقف البحث)")
        .arg(count)
        .arg(QChar(0x2066))
        .arg(QDir::toNativeSeparators(path))
        .arg(QChar(0x2069));
}

QString handOverRefused(const QString &reason)
{
    return reason + QStringLiteral("\nالقائمة باقية: اضغط «موافق» مرة أخرى بعد ذلك.");
}

QString namesNotHandedOver(const QStringList &paths)
{
    QStringList shown;
    // Each path reads left to right, whole, inside the right-to-left message.
    for (const QString &path : paths)
        shown << QChar(0x2066) + QDir::toNativeSeparators(path) + QChar(0x2069); // LRI … PDI
    return QStringLiteral("لم تضف هذه الملفات الى البطاقة لأن أسماءها مكتوبة بترميز قديم لا تحفظه البطاقة. "
                          "غيّر أسماءها ثم أضفها:\n")
        + shown.join(QLatin1Char('\n'));
}

QString invalidSize()
{
    return QStringLiteral("أدخل عدداً صحيحاً للحجم.");
}

} // namespace FinderTexts
