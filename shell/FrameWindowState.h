#pragma once

#include <QByteArray>
#include <QObject>

#include "Profile.h"

class QMainWindow;
class QMdiArea;
class QWidget;

// The frame's placement and layout: restored at start, kept aside in full screen, stored at close.
class FrameWindowState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameWindowState)

public:
    FrameWindowState(QMainWindow *frame, Profile &profile);

    // Places the frame as stored (most of the screen, centred, when nothing is) and restores the stored layout of its toolbars and of the
    // workspace bar, whose stored visibility is kept for showAtStart(). Call once they exist.
    void restore(const QWidget *workspaceBar);
    // Shows the frame maximized (asked, or nothing stored) or as placed, then the workspace
    // bar as the stored layout had it (shown when nothing was stored).
    void showAtStart(bool maximized, QWidget *workspaceBar);

    bool isFullScreen() const { return m_bFullScreen; }
    // Switches full screen (frameless and maximized, the active document maximized too) on
    // or off; returns whether it is on now. The caller hides or shows the bars.
    bool toggleFullScreen(QMdiArea *mdiArea);

    // Writes the placement and layout to the profile; full screen is a state of this run
    // only, so the ones from before it are written while it is on.
    void store();

private:
    void placeByDefault();
    FramePlacement currentPlacement() const;

    QMainWindow *m_frame;
    Profile &m_profile;
    bool m_bFullScreen = false;
    QByteArray m_layoutBeforeFullScreen;
    FramePlacement m_placementBeforeFullScreen;
    bool m_bWorkspaceBarStored = true; // the bar's state in the stored layout
    bool m_placementStored = false;    // the profile held a window placement at start
};
