#pragma once

#include "WindowList.h"

#include <QList>

// The top-level windows of the X session the application runs in, read and restacked through
// xcb on the application's own connection. On any other platform (offscreen, Wayland) there
// is no way to see other programs' windows: available() is false and enumerate() is empty.
class X11Windows final
{
public:
    static bool available();
    // Topmost first: the window manager's client list in stacking order, or, with no window
    // manager running, the root window's children.
    static QList<TopLevelWindow> enumerate();
    // Places the window above all others; returns the window that was directly above it
    // (0 when it was already the topmost), for restack().
    static quint64 raise(quint64 window);
    // Puts the window back directly below sibling; nothing when sibling is 0.
    static void restack(quint64 window, quint64 sibling);
};
