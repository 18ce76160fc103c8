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
};

// The choice of windows the capture dialog offers after "Desktop".
namespace WindowList {
// How many windows are gathered at most.
inline constexpr int MaxGathered = 254;

// The windows that may be captured, in the order given (the windowing system's enumeration
// order, topmost first): visible, not minimised, a client area wider and higher than 4
// pixels and a title. At most MaxGathered are gathered, and the last one gathered (the
// bottom-most, where the desktop itself usually lies) is not listed.
QList<TopLevelWindow> capturable(const QList<TopLevelWindow> &enumerated);

// rect clipped to the screen: right and bottom at most the screen's width and height, the
// part beyond a left or top edge dropped.
QRect clipped(const QRect &rect, const QSize &screen);
} // namespace WindowList
