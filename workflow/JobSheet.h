#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "FlowJob.h"
#include "JobCells.h"
#include "JobStore.h"

// The rows of the job grid, without widgets: the stored jobs as they were read, what the user
// typed over their cells, and at most one new row at the end. The texts typed over a stored
// job are kept apart from the job, so a change writes only the cells the user changed.
//
// A large register is not read whole: the rows are given as the keys of their jobs, in order,
// and the jobs are read a page of rows at a time, when a row of the page is first asked for
// (the grid paints only the rows in view); only the rows read are kept, by their keys. A job
// deleted elsewhere before its page was read shows an empty row. The keys may come in two
// steps: the first page's, so that the grid shows at once, then all of them (completeKeys).
class JobSheet final
{
public:
    static constexpr int PageRows = 200;
    // Reads the jobs with the given keys (in any order); false and *error when it cannot.
    using PageReader = std::function<bool(const QList<qint64> &keys, QList<FlowJob> *jobs, QString *error)>;

    // Replaces every row by the jobs with these keys (each once), in this order, dropping typed
    // texts and the new row; reader reads them when they are needed. complete: the keys are
    // every row's; false when they are the first rows only and completeKeys() follows.
    void setKeys(QList<qint64> keys, PageReader reader, bool complete = true);
    bool isComplete() const { return m_complete; }
    // Whether keys begins with the rows' keys as they are: completing with them only appends.
    bool extends(const QList<qint64> &keys) const;
    // The rows become these keys, all of them. Rows already read keep what was read and typed;
    // rows whose keys are not among them go.
    void completeKeys(QList<qint64> keys);
    // Replaces every row by jobs already read.
    void setJobs(QList<FlowJob> jobs);
    // Why a page could not be read since the last call (its rows show nothing); empty when
    // every page was read.
    QString takeReadError() { return std::exchange(m_readError, QString()); }

    int rowCount() const;
    bool hasNewRow() const { return m_newRow.has_value(); }
    bool isNewRow(int row) const;
    // The key of a stored row's job; 0 for the new row or a row out of range.
    qint64 key(int row) const { return row >= 0 && row < m_keys.size() ? m_keys.at(row) : 0; }
    // The stored job of row as it was read; nullptr for the new row or a row out of range.
    const FlowJob *job(int row) const;

    QString text(int row, int column) const;
    // Typing back the text the cell showed forgets the change.
    void setText(int row, int column, const QString &text);
    // Cells of the field columns, except the job number, which the register hands out.
    bool isEditable(int row, int column) const;
    // The list of a drop-down cell; empty for an ordinary cell.
    QStringList choices(int row, int column) const;
    JobCells::Mark mark(int row, const QDate &today) const;
    bool isChanged(int row) const;
    // Whether the user typed over this cell of a stored row (or of the new row) and it is not stored.
    bool isCellChanged(int row, int column) const;
    // The stored rows with typed texts not stored, in ascending order.
    QList<int> changedRows() const;
    // Whether the new row holds anything the user typed (beyond its proposed number and defaults).
    bool isNewRowTyped() const;
    // A stored row whose job was deleted elsewhere before the row was read.
    bool isMissing(int row) const;

    // Appends the new row: the proposed number, the first unit, "مونتاج" and "GTO/1".
    void appendNewRow(int proposedNumber, const QStringList &units);

    void dropNewRow() { m_newRow.reset(); }

    // The fields of the new row as Save stores them; error set when a cell cannot be read.
    struct NewJob
    {
        QList<JobCells::FieldValue> fields;
        QString error;
    };
    NewJob newJob() const;
    // The new row becomes the stored job.
    void commitNewRow(const FlowJob &stored);

    // The cells of a stored row the user changed, as fields; error set when one cannot be
    // read. An emptied delivery date keeps the stored one and so is no change.
    struct Changes
    {
        QList<JobStore::Change> changes;
        QString error;
    };
    Changes changes(int row) const;
    // Row shows job as now stored; what was typed over it is forgotten.
    void replaceJob(int row, const FlowJob &job);
    void removeRow(int row);

private:
    struct Row
    {
        FlowJob job;
        QHash<int, QString> typed; // column -> text typed over the job's own
        bool missing = false;      // not found when its page was read
    };
    struct NewRow
    {
        QHash<int, QString> texts;
        QHash<int, QString> defaults; // the texts it was appended with
        QStringList units;
    };

    // Reads the page of row when it has not been read yet.
    void ensureRead(int row) const;
    const Row *rowAt(int row) const; // read; nullptr out of range or for the new row

    QList<qint64> m_keys;             // the stored rows' job keys, in row order
    // The rows read so far, by key; a map whose elements stay where they are while others are
    // added, so that a row handed out stays valid while other pages are read.
    mutable std::unordered_map<qint64, Row> m_rows;
    bool m_complete = true;
    mutable QString m_readError;
    PageReader m_reader;
    std::optional<NewRow> m_newRow;
};
