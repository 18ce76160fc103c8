#pragma once

#include <QList>
#include <QtGlobal>

class QMenu;
class QMenuBar;
class QPoint;
class ViewerCommands;

// The image viewer's menus in the frame's menu bar, its context menu and its toolbar's order.
class ViewerMenus final
{
    Q_DISABLE_COPY_MOVE(ViewerMenus)

public:
    explicit ViewerMenus(ViewerCommands &viewer);

    // See ViewerCommands::addMenus.
    void addMenus(QMenuBar *bar, QMenu *fileMenu, QMenu *viewMenu);
    // Shows the image menus or hides them (they belong to picture windows).
    void showImageMenus(bool shown);
    void showContextMenu(const QPoint &globalPos);
    static QList<int> toolbarCommands();

private:
    // Appends the frame's actions of ids to menu (0 = separator), each with its icon.
    void put(QMenu *menu, const QList<int> &ids);

    ViewerCommands &m_viewer;
    QMenu *m_imageMenu = nullptr;
};
