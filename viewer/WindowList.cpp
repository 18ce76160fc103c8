#include "WindowList.h"

namespace WindowList {

QList<TopLevelWindow> capturable(const QList<TopLevelWindow> &enumerated)
{
    QList<TopLevelWindow> gathered;
    for (const TopLevelWindow &window : enumerated) {
        if (gathered.size() == MaxGathered)
            break;
        if (!window.visible || window.minimised || window.title.isEmpty())
            continue;
        if (window.client.width() <= 4 || window.client.height() <= 4)
            continue;
        gathered.append(window);
    }
    if (!gathered.isEmpty())
        gathered.removeLast();
    return gathered;
}

QRect clipped(const QRect &rect, const QSize &screen)
{
    return rect.intersected(QRect(QPoint(0, 0), screen));
}

} // namespace WindowList
