#include "FrameWindowState.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

FrameWindowState::FrameWindowState(QMainWindow *frame, Profile &profile)
    : QObject(frame)
    , m_frame(frame)
    , m_profile(profile)
{
}

void FrameWindowState::restore(const QWidget *workspaceBar)
{
    if (const auto rect = m_profile.readPlacement()) {
        m_frame->setGeometry(*rect);
        m_placementStored = true;
    } else {
        placeByDefault();
    }
    const QByteArray layout = m_profile.readFrameLayout();
    if (!layout.isEmpty() && m_frame->restoreState(layout))
        m_bWorkspaceBarStored = !workspaceBar->isHidden();
}

void FrameWindowState::placeByDefault()
{
    // Nothing stored: most of the screen, centred, so the archive toolbar, the workspace bar
    // and a report fit side by side on an office screen.
    const QScreen *s = m_frame->screen() ? m_frame->screen() : QGuiApplication::primaryScreen();
    if (!s) {
        m_frame->resize(850, 650);
        return;
    }
    const QRect available = s->availableGeometry();
    QRect frame(QPoint(), available.size() * 0.9);
    frame.moveCenter(available.center());
    m_frame->setGeometry(frame);
}

void FrameWindowState::showAtStart(bool maximized, QWidget *workspaceBar)
{
    // Nothing stored: the whole screen, so that the toolbar, the workspace bar and a report
    // fit side by side; the placement set meanwhile is what "restore" goes back to.
    if (maximized || !m_placementStored)
        m_frame->showMaximized();
    else
        m_frame->show();
    workspaceBar->setVisible(m_bWorkspaceBarStored);
}

bool FrameWindowState::toggleFullScreen(QMdiArea *mdiArea)
{
    const bool turnOn = !m_bFullScreen;
    if (turnOn) {
        m_layoutBeforeFullScreen = m_frame->saveState();
        m_placementBeforeFullScreen = currentPlacement();
        m_frame->setWindowFlag(Qt::FramelessWindowHint, true);
        m_frame->showMaximized();
        if (QMdiSubWindow *active = mdiArea->activeSubWindow())
            active->showMaximized();
    } else {
        m_frame->setWindowFlag(Qt::FramelessWindowHint, false);
        m_frame->showNormal();
    }
    m_bFullScreen = turnOn;
    return turnOn;
}

FramePlacement FrameWindowState::currentPlacement() const
{
    FramePlacement placement;
    placement.maximized = m_frame->isMaximized();
    placement.minimized = m_frame->isMinimized();
    placement.rect = m_frame->geometry();
    if (const QScreen *s = m_frame->screen())
        placement.screenSize = s->geometry().size();
    return placement;
}

void FrameWindowState::store()
{
    m_profile.writePlacement(m_bFullScreen ? m_placementBeforeFullScreen : currentPlacement());
    m_profile.writeFrameLayout(m_bFullScreen ? m_layoutBeforeFullScreen : m_frame->saveState());
}
