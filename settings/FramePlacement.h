#pragma once

#include <QRect>
#include <QSize>

// What the main window looked like when it closed.
struct FramePlacement
{
    bool maximized = false;
    bool minimized = false;
    QRect rect;       // the window's frame rectangle in screen pixels
    QSize screenSize; // the screen it was on
};
