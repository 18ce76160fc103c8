#pragma once

#include <QList>
#include <QObject>
#include <QString>

class FrameActions;
class QAction;
class QLabel;
class QMainWindow;
class QToolBar;
class ViewerCommands;

// Builds and holds the frame's menus, toolbars and status panes, in fixed order, from its actions.
class FrameBars final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameBars)

public:
    FrameBars(QMainWindow *frame, FrameActions &actions);

    // The File and View menus, then the viewer's items and menus. Menus refresh the command
    // states before they open.
    void createMenus(ViewerCommands *viewer);
    // Toolbar 128 (the workspace-bar button and the viewer's buttons) and toolbar 178, the
    // archive toolbar on the right. Commands that no owner has registered are left out.
    void createToolbars();
    // The message pane, the pane for the reading of pictures (hidden while empty) and four
    // text panes after it.
    void createStatusBar();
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

    QMainWindow *m_frame;
    FrameActions &m_actions;
    QToolBar *m_mainToolbar = nullptr;
    QToolBar *m_archiveToolbar = nullptr;
    QList<QLabel *> m_panes;
    QLabel *m_ocrStatus = nullptr;
};
