#pragma once

#include <QAbstractTableModel>
#include <QIcon>

class JobRegister;

// The job grid's model over the register's rows: one row per job (and the new row), the 40
// columns of JobColumns with their headers; the vertical header is the fixed column with the
// row number and the status mark. Cell texts are made when a row is painted, so a register of
// a hundred thousand jobs opens without making millions of cell objects. A cell typed over and
// not stored is tinted, and its row's number is marked, until Modify or Save stores it.
class JobTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JobTableModel)

public:
    // The list of a drop-down cell (QStringList); empty for an ordinary cell.
    static constexpr int ChoicesRole = Qt::UserRole + 1;

    explicit JobTableModel(JobRegister &reg, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Calls around the register's actions, so that the view follows: around an action that
    // adds or removes rows, and after one that changed the texts of a row.
    void beginRefill() { beginResetModel(); }
    void endRefill() { endResetModel(); }
    // Around rows the register appends before its new row (the rest of a large register).
    void beginAppend(int first, int last) { beginInsertRows({}, first, last); }
    void endAppend() { endInsertRows(); }
    void rowChanged(int row);

    // The background of a cell typed over and not stored, and of its row's number.
    static QColor unsavedColour();

private:
    JobRegister &m_register;
    QIcon m_overdueIcon;
    QIcon m_doneIcon;
};
