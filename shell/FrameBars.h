#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QString>

class FrameActions;
class QAction;
class QActionGroup;
class QLabel;
class QMainWindow;
class QMenu;
class QToolBar;
class ViewerCommands;

// Builds and holds the frame's menus, toolbars and status panes, in fixed order, from its actions.
class FrameBars final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameBars)

public:
    FrameBars(QMainWindow *frame, FrameActions &actions);

    // The File and View menus, then the viewer's items and menus, the «أرشيف» menu of the
    // archive toolbar's commands and the daily path with their keys, the help page in the Help
    // menu and the open windows in the Window menu. Menus refresh the command states before
    // they open.
    void createMenus(ViewerCommands *viewer);
    // The keys of the daily path (also those the card's window answers to).
    static QKeySequence shortcutOf(int id);
    // Toolbar 128 (the workspace-bar button and the viewer's buttons) and toolbar 178, the
    // archive toolbar on the right. Commands that no owner has registered are left out.
    void createToolbars();
    // The message pane, the pane for the reading of pictures (hidden while empty), four text
    // panes after it, and at the far end the user logged in.
    void createStatusBar(const QString &userName);
    // The scanner's commands, registered after the bars were built: Select Source and Acquire
    // in the File menu before Exit, Acquire on toolbar 128 after Print.
    void addScannerCommands();

    // Full screen hides the toolbars and the status bar; leaving it shows them again.
    void setBarsVisible(bool visible);

    // Text panes 1 … 4; an unknown pane is ignored (set) or empty (read).
    void setPaneText(int pane, const QString &text);
    QString paneText(int pane) const;
    void setOcrStatus(const QString &text);

private:
    // Adds the command's button to toolbar; screen readers read it by the window it opens.
    void addButton(QToolBar *toolbar, QAction *action, QAction *before = nullptr);
    void createArchiveMenu();
    // The Window menu's list of the open document windows, made again each time it opens.
    void listWindows(QMenu *menu);

    QMainWindow *m_frame;
    FrameActions &m_actions;
    QToolBar *m_mainToolbar = nullptr;
    QToolBar *m_archiveToolbar = nullptr;
    QList<QLabel *> m_panes;
    QLabel *m_ocrStatus = nullptr;
    QList<QAction *> m_windowItems; // the Window menu's list as it was last made
    QActionGroup *m_windowGroup = nullptr;
};
