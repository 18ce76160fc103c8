#pragma once

#include <QPointer>
#include <QWidget>

#include "ArchiveTree.h"
#include "ReportRequest.h"

class CGridCtrl;
class QMessageBox;

// The archive tree of the workspace bar (grid 376): one level of the classification
// hierarchy at a time. The grid's fixed header row names the current level (code, hidden
// parent code, path); double-clicking it climbs. Double-clicking a data row descends: on the
// code column only descends, on the name opens the class's cards as well (when the class is in
// the user's list) by emitting reportRequested(). The user's classes are painted in
// MarkColour. The browsing rules live in ArchiveTree; this class shows its state.
class CArchiveTree final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CArchiveTree)

public:
    static constexpr int GridId = 376;
    static constexpr int RowHeight = 20;
    enum Column { CodeColumn = 0, ParentColumn = 1, NameColumn = 2 };

    // Builds the grid and lists the top level. classList is the logged-in user's class list.
    CArchiveTree(const QString &dataDir, const QString &classList, QWidget *parent = nullptr);

    CGridCtrl *grid() const { return m_grid; }

public Q_SLOTS:
    // Reads the hierarchy again after it changed (the classification dialog's Add, Modify
    // and Delete).
    void refresh();

Q_SIGNALS:
    // A new report window should list these cards.
    void reportRequested(const ReportRequest &request);

private:
    void onCellDoubleClicked(int row, int column);
    void apply(const ArchiveTreeMove &move);
    void showLevel();
    void showError(const QString &text);

    ArchiveTree m_tree;
    CGridCtrl *m_grid = nullptr;
    QPointer<QMessageBox> m_errorBox; // at most one at a time
};
