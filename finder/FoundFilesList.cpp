/*
 * Table model of the found files, each row holding its path split into folder and name. Hits enter
 * or leave through the two apply methods, one at a time or in batches, and the views read them
 * back as text. Beside the rows, m_pathCount counts the rows of each path so that Add can skip
 * duplicates and Remove can skip unknown paths; m_indexed tells whether those counts match the
 * rows. Code that changes m_rows must either update the counts or clear that flag.
 */
#include "FoundFilesList.h"

#include <QDir>
#include <QLocale>
#include <QTimeZone>

FoundFilesList::FoundFilesList(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Returns name, then folder. The search for the slash starts before a trailing one, so "/a/b/"
// gives "b/" and "/a/", while "/a/b.txt" gives "b.txt" and "/a/". Folder plus name is again the
// exact path, which the index and fullPath rely on.
std::pair<QString, QString> FoundFilesList::split(const QString &path)
{
    const qsizetype end = path.endsWith(QLatin1Char('/')) ? path.size() - 2 : path.size() - 1;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), qMax<qsizetype>(end, 0));
    return {path.mid(slash + 1), path.left(slash + 1)};
}

void FoundFilesList::ensureIndex()
{
    // Replace needs no index: it is built when Add or Remove first asks, then kept up to date.
    if (m_indexed)
        return;
    m_pathCount.clear();
    m_pathCount.reserve(m_rows.size());
    // Counts rather than a plain set, because Replace appends without looking for duplicates and a
    // path may have several rows.
    for (const Row &row : std::as_const(m_rows))
        ++m_pathCount[row.folder + row.name];
    m_indexed = true;
}

// Returns whether the list changed. Replace only appends here; emptying the old list is left to
// clear().
bool FoundFilesList::apply(ListMode mode, const FoundFile &file)
{
    if (mode != ListMode::Replace)
        ensureIndex();
    if (mode == ListMode::Remove) {
        // Spares the walk through all rows for a path that is not listed.
        if (m_pathCount.value(file.path) == 0)
            return false;
        for (int row = 0; row < m_rows.size(); ++row) {
            if (fullPath(row) != file.path)
                continue;
            // Takes out the first matching row only; a path with two rows keeps the other, and its
            // count falls from 2 to 1.
            beginRemoveRows({}, row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            if (--m_pathCount[file.path] == 0)
                m_pathCount.remove(file.path);
            return true;
        }
        return false;
    }
    if (mode == ListMode::Add && m_pathCount.value(file.path) > 0)
        return false;
    const auto [name, folder] = split(file.path);
    beginInsertRows({}, m_rows.size(), m_rows.size());
    m_rows.append({name, folder, file.size, file.modified});
    endInsertRows();
    // The new row is not counted, so the index is marked stale and rebuilt when next needed.
    if (mode == ListMode::Replace)
        m_indexed = false;
    else
        ++m_pathCount[file.path];
    return true;
}

void FoundFilesList::apply(ListMode mode, const QList<FoundFile> &files)
{
    // Matching rows may lie scattered, so each removal is announced to the views on its own.
    if (mode == ListMode::Remove) {
        for (const FoundFile &file : files)
            apply(mode, file);
        return;
    }
    if (mode == ListMode::Add)
        ensureIndex();
    QList<Row> rows;
    rows.reserve(files.size());
    for (const FoundFile &file : files) {
        if (mode == ListMode::Add) {
            // A new path starts at 0 and is raised at once, so a repeat within the batch is
            // skipped as well: with b already listed, the batch a, b, a appends one a.
            int &count = m_pathCount[file.path];
            if (count > 0)
                continue;
            ++count;
        }
        const auto [name, folder] = split(file.path);
        rows.append({name, folder, file.size, file.modified});
    }
    // Without new rows the range below would end before it begins.
    if (rows.isEmpty())
        return;
    // One announcement covers the whole batch. The last row is inclusive: 3 files added to 10 rows
    // take rows 10 to 12.
    beginInsertRows({}, m_rows.size(), m_rows.size() + rows.size() - 1);
    m_rows.append(rows);
    endInsertRows();
    if (mode == ListMode::Replace)
        m_indexed = false;
}

void FoundFilesList::clear()
{
    beginResetModel();
    m_rows.clear();
    m_pathCount.clear();
    // Empty counts describe an empty list exactly, so no rebuild is needed.
    m_indexed = true;
    endResetModel();
}

// Gives an empty string for a row out of range, as nameAt and folderAt do.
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

QString FoundFilesList::sizeText(qint64 bytes)
{
    // Whole kilobytes, rounded down, from 10 up: 10239 bytes stay "10239 B", 10240 become "10 KB".
    const qint64 kilobytes = bytes / 1024;
    return kilobytes >= 10 ? QStringLiteral("%1 KB").arg(kilobytes) : QStringLiteral("%1 B").arg(bytes);
}

QString FoundFilesList::timeText(const QDateTime &time)
{
    if (!time.isValid())
        return QString();
    // Shown in UTC on a 12-hour clock, so 15:05 reads "03:05 PM"; the C locale keeps AM and PM
    // independent of the desktop's language.
    return QLocale::c().toString(time.toTimeZone(QTimeZone::utc()), QStringLiteral("dd-MM-yyyy hh:mm AP"));
}

int FoundFilesList::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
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

QString progressStatus(int count, const QString &folder)
{
    // The folder goes in last, so a "%1" or "%2" in its name is not taken for a placeholder.
    return QStringLiteral("(%1) - %2").arg(count).arg(QDir::toNativeSeparators(folder));
}

QString handOverRefused()
{
    return QStringLiteral("البطاقة مشغولة بحفظ بطاقة، فلم تُضف الملفات إليها. "
                          "القائمة باقية: اضغط «موافق» مرة أخرى بعد انتهاء الحفظ.");
}

QString invalidSize()
{
    return QStringLiteral("أدخل عدداً صحيحاً للحجم.");
}

} // namespace FinderTexts
