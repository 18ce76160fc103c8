/*
 * Filters enumerated windows down to those offered for capture, keeping their order, and clips
 * rectangles to a screen whose origin is (0, 0).
 */
#include "WindowList.h"

namespace WindowList {

QList<TopLevelWindow> capturable(const QList<TopLevelWindow> &enumerated)
{
    QList<TopLevelWindow> listed;
    for (const TopLevelWindow &window : enumerated) {
        if (listed.size() == MaxListed)
            break;
        if (!window.visible || window.minimised || window.desktop || window.title.isEmpty())
            continue;
        if (window.client.width() <= 4 || window.client.height() <= 4)
            continue;
        listed.append(window);
    }
    return listed;
}

QRect clipped(const QRect &rect, const QSize &screen)
{
    // On a 1920x1080 screen, a 100x50 rect at (-10, 20) becomes 90x50 at (0, 20).
    return rect.intersected(QRect(QPoint(0, 0), screen));
}

} // namespace WindowList
