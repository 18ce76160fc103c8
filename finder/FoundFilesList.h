#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>

#include "FileSearchRun.h"

// The finder's result list (list 1006): one row per found entry in four columns, name, folder
// (ending with "/"), size text and last-write time. The full path of a row is its folder
// followed by its name; a row whose name is not UTF-8 also keeps the path's bytes, which open
// the file. Each search's hits are applied in one of three modes: Replace and Add append rows
// (Add only a path the list lacks), Remove deletes the first row of that path. Paths are
// compared exactly (by their bytes), as this platform's file names differ by case.
//
// An index from path to rows serves Add and Remove: a hit costs the same however long the list
// is, and a batch of hits removes its rows in one step (one notification for a run of
// neighbouring rows, one reset of the list for rows spread over it).
class FoundFilesList : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FoundFilesList)

public:
    enum class ListMode { Replace = 0, Add = 1, Remove = 2 };
    enum Column { NameColumn = 0, FolderColumn = 1, SizeColumn = 2, ModifiedColumn = 3, ColumnCount = 4 };
    static constexpr int ColumnWidths[ColumnCount] = {150, 200, 60, 120};

    explicit FoundFilesList(QObject *parent = nullptr);

    // Applies one hit; true when the list changed.
    bool apply(ListMode mode, const FoundFile &file);
    // Applies hits in order, as apply() one by one would, appending rows in one step.
    void apply(ListMode mode, const QList<FoundFile> &files);
    void clear();

    QString fullPath(int row) const;
    QString nameAt(int row) const;
    QString folderAt(int row) const;
    // The bytes that name the row's file (QFile::encodeName of the full path, unless the name
    // is not UTF-8); empty out of range.
    QByteArray localPath(int row) const;
    // Whether the row's full path names its file as text (its name is UTF-8).
    bool isTextPath(int row) const;

    // "10 KB" from 10 240 bytes on (whole kilobytes), "10239 B" below.
    static QString sizeText(qint64 bytes);
    // The last-write time as "dd-MM-yyyy hh:mm AM", in UTC; empty for an invalid time.
    static QString timeText(const QDateTime &time);
    // Splits a found path into its name and its folder (ending with "/"); a folder's name
    // keeps its own trailing "/".
    static std::pair<QString, QString> split(const QString &path);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Row
    {
        QString name;
        QString folder;
        qint64 size = 0;
        QDateTime modified;
        QByteArray localPath; // empty when folder + name names the file
        quint64 id = 0;       // grows with every row appended: rows lie in the order of their ids
    };
    static QString keyOf(const QString &path, const QByteArray &localPath);
    static QString keyOf(const Row &row);
    Row rowOf(const FoundFile &file);
    void ensureIndex();
    void removeRows(QList<quint64> ids);

    QList<Row> m_rows;
    // Path -> ids of the rows carrying it, in list order; kept while m_indexed (Replace needs
    // none: it is built when Add or Remove first asks, then kept up to date).
    QHash<QString, QList<quint64>> m_index;
    bool m_indexed = true;
    quint64 m_nextId = 0;
};

// The texts of the finder window that come from its rules.
namespace FinderTexts {
QString foundStatus(int count);                        // after a search: the rows of the list
// After a search in Add or Remove mode: the rows of the list, what the search found and how
// many of those it added or removed.
QString addedStatus(int rows, int found, int added);
QString removedStatus(int rows, int found, int removed);
QString progressStatus(int count, const QString &folder); // while searching
QString readingStatus(int count, const QString &path);    // while a document's text is read
QString handOverRefused(const QString &reason);         // the card did not take the files
QString namesNotHandedOver(const QStringList &paths);   // names that are not UTF-8
QString invalidSize();                                 // an emptied size field
} // namespace FinderTexts
