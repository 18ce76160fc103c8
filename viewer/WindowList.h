#pragma once

#include <QList>
#include <QRect>
#include <QString>

// A top-level window as the windowing system reports it.
struct TopLevelWindow
{
    quint64 id = 0;
    QString title;
    QRect area;    // the window with its frame, in screen coordinates
    QSize client;  // the client area
    bool visible = false;
    bool minimised = false;
    bool desktop = false; // the desktop's own window (background, icons), what "Desktop" stands for
};

// The choice of windows the capture dialog offers after "Desktop".
namespace WindowList {
// How many windows are listed at most.
inline constexpr int MaxListed = 253;

// The windows that may be captured, in the order given (the windowing system's enumeration
// order, topmost first): visible, not minimised, a client area wider and higher than 4
// pixels and a title, at most MaxListed. The desktop's own window is left out, since the
// dialog's "Desktop" already stands for it; the bottom-most program window stays listed.
QList<TopLevelWindow> capturable(const QList<TopLevelWindow> &enumerated);

// rect clipped to the screen: right and bottom at most the screen's width and height, the
// part beyond a left or top edge dropped.
QRect clipped(const QRect &rect, const QSize &screen);
} // namespace WindowList
