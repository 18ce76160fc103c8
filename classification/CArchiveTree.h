#pragma once

#include <QPointer>
#include <QWidget>

#include "ArchiveTree.h"
#include "LoginUser.h"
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

    // Builds the grid and lists the top level. currentUser is the application's CurrentUser,
    // kept by reference: its class list is read again at every move, so that a class granted
    // to the user during the run is marked and opens at once.
    CArchiveTree(const QString &dataDir, const LoginUser &currentUser, QWidget *parent = nullptr);
    CArchiveTree(const QString &dataDir, const LoginUser &&currentUser, QWidget *parent = nullptr) = delete;

    static const QString ClimbText; // the context menu's way up, besides the header double-click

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
    void showContextMenu(const QPoint &globalPos);
    // Every move goes through here: the class list is taken afresh first.
    void move(ArchiveTreeMove (ArchiveTree::*step)());
    void apply(const ArchiveTreeMove &move);
    void showLevel();
    void showError(const QString &text);

    const LoginUser &m_user;
    ArchiveTree m_tree;
    CGridCtrl *m_grid = nullptr;
    QPointer<QMessageBox> m_errorBox; // at most one at a time
};
