#pragma once

// Files dragged from the file manager and dropped on a widget, as the window system delivers
// them: an enter, a move and a drop of a URL list, each sent to the widget. Whether the
// widget took the enter and the drop is returned, for the test to assert.

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <memory>

namespace DropFiles {

struct Taken
{
    bool entered = false;
    bool dropped = false;
};

inline QMimeData *urlList(const QStringList &paths)
{
    auto *data = new QMimeData;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(path.contains(QLatin1String("://")) ? QUrl(path) : QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

// target is the widget under the pointer (for a grid: its viewport).
inline Taken drop(QWidget *target, const QStringList &paths)
{
    std::unique_ptr<QMimeData> data(urlList(paths));
    const QPoint at = target->rect().center();
    Taken taken;
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    taken.entered = enter.isAccepted();
    if (!taken.entered)
        return taken;
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    taken.dropped = dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    return taken;
}

} // namespace DropFiles
