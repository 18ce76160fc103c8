/*
 * Builds the viewer's menus from the frame's actions, looked up by command id, and places them
 * among the menus it is given. In the id lists 0 stands for a separator, and an id without an
 * action is skipped, so a list may name a command that is not registered. addMenus does the whole
 * set-up, including shortcuts and icons, and keeps the image menu in m_imageMenu for
 * showImageMenus, which does nothing before that. The menus created here ask the frame to refresh
 * just before they open, so their entries match the current state.
 */
#include "ViewerMenus.h"

#include "CommandTable.h"
#include "ImageCommands.h"
#include "ViewerCommands.h"
#include "ViewerIcons.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace ImageCommandId;

ViewerMenus::ViewerMenus(ViewerCommands &viewer)
    : m_viewer(viewer)
{
}

QList<int> ViewerMenus::toolbarCommands()
{
    // The order here is the order on the toolbar; addMenus also walks this list at its end to set
    // icons.
    return {Open, SaveAs, Print, 32825, 57635, Copy, Paste, Undo, Redo, ZoomIn, ZoomNormal, ZoomOut,
            ToolMove, ToolSelect, ToolTracker, ToolZoom, ToolText, About};
}

void ViewerMenus::put(QMenu *menu, const QList<int> &ids)
{
    for (const int id : ids) {
        if (id == 0) {
            menu->addSeparator();
            continue;
        }
        // The action is shared, not copied: an icon set here, even a null one, shows wherever the
        // same action appears.
        if (QAction *action = m_viewer.m_s.action(id)) {
            // Operations have no picture of their own; a generic one only clutters.
            action->setIcon(ViewerIcons::forCommand(id));
            menu->addAction(action);
        }
    }
}

void ViewerMenus::addMenus(QMenuBar *bar, QMenu *fileMenu, QMenu *viewMenu)
{
    const auto &action = m_viewer.m_s.action;
    const auto refreshOnShow = [this](QMenu *menu) {
        QObject::connect(menu, &QMenu::aboutToShow, &m_viewer, [this] { m_viewer.m_s.refresh(); });
    };
    // Each insertion goes before this same action, which keeps the list's order and leaves the
    // menu's earlier entries behind the new ones. For an empty menu the action is null, and Qt
    // then appends instead.
    QAction *firstOfFile = fileMenu->actions().value(0);
    for (const int id : {Open, Save, SaveAs, 0, Print, PrintPreview, PrintSetup, 0}) {
        // A null item can mean a separator or an unregistered command, so the else branch has to
        // test the id again.
        QAction *item = id ? action(id) : nullptr;
        if (item) {
            item->setIcon(ViewerIcons::forCommand(id));
            fileMenu->insertAction(firstOfFile, item);
        } else if (id == 0) {
            fileMenu->insertSeparator(firstOfFile);
        }
    }
    if (QAction *save = action(Save))
        save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    if (QAction *print = action(Print))
        print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    if (QAction *open = action(Open))
        open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu *edit = new QMenu(QStringLiteral("&تحرير"), bar);
    edit->setObjectName(QStringLiteral("menuEdit"));
    put(edit, {Undo, Redo, 0, Copy, Paste, 0, Crop, Duplicate, 0, Capture, 0, SetTransparency,
                     RemoveTransparency, Palette, 0, HandOver});
    if (QAction *undo = action(Undo))
        undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    if (QAction *redo = action(Redo))
        redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    if (QAction *copy = action(Copy))
        copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    if (QAction *paste = action(Paste))
        paste->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_V));
    if (QAction *duplicate = action(Duplicate))
        duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));

    m_imageMenu = new QMenu(QStringLiteral("&صورة"), bar);
    m_imageMenu->setObjectName(QStringLiteral("menuImage"));
    // Hangs a submenu under m_imageMenu, which must therefore exist before the first call.
    const auto sub = [this, refreshOnShow](const QString &title, const QString &name, const QList<int> &ids) {
        QMenu *menu = m_imageMenu->addMenu(title);
        menu->setObjectName(name);
        put(menu, ids);
        refreshOnShow(menu);
    };
    sub(QStringLiteral("تحويل"), QStringLiteral("menuTransform"),
        {32774, 32775, 0, 32855, 32856, 32779, 0, 32794});
    sub(QStringLiteral("ألوان"), QStringLiteral("menuColours"),
        {32777, 32778, 32803, 0, 32799, 32798, 0, 32808, 32809, 32810, 32811, 32900, 32863});
    sub(QStringLiteral("مرشحات"), QStringLiteral("menuFilters"),
        {32813, 32814, 32896, 32897, 32815, 32816, 32812, 0, 32865, 32864, 32817, 32818, 0, 32898, 32914, 32901, 0, 32883});
    sub(QStringLiteral("تأثيرات"), QStringLiteral("menuEffects"), {32904, 32905, 32906, 32907, 32909});
    sub(QStringLiteral("قنوات"), QStringLiteral("menuChannels"),
        {32800, 32802, 32801, 32881, 32882, 32887, 0, Combine, 0, 32880});
    // The leading 0 separates the submenus above from these single commands.
    put(m_imageMenu, {0, Mix, 32918});

    QMenu *window = new QMenu(QStringLiteral("&نافذة"), bar);
    window->setObjectName(QStringLiteral("menuWindow"));
    put(window, {CloseAll});
    QMenu *help = new QMenu(QStringLiteral("&مساعدة"), bar);
    help->setObjectName(QStringLiteral("menuHelp"));
    put(help, {About});

    QMenu *tools = new QMenu(QStringLiteral("الأدوات"), viewMenu);
    tools->setObjectName(QStringLiteral("menuTools"));
    put(tools, {ToolMove, ToolSelect, ToolTracker, ToolZoom, ToolText});
    // As in the file menu, everything is inserted before the first old entry: zoom and display
    // commands, then the tools submenu, the histogram and a closing separator, with the old
    // entries last.
    QAction *firstOfView = viewMenu->actions().value(0);
    for (const int id : {ZoomIn, ZoomOut, ZoomNormal, 0, Stretch, Smooth}) {
        if (id == 0) {
            viewMenu->insertSeparator(firstOfView);
        } else if (QAction *item = action(id)) {
            item->setIcon(ViewerIcons::forCommand(id));
            viewMenu->insertAction(firstOfView, item);
        }
    }
    viewMenu->insertMenu(firstOfView, tools);
    if (QAction *histogram = action(ImageCommandId::Histogram)) {
        histogram->setIcon(QIcon());
        viewMenu->insertAction(firstOfView, histogram);
    }
    viewMenu->insertSeparator(firstOfView);
    if (QAction *zoomIn = action(ZoomIn))
        zoomIn->setShortcuts({QKeySequence(Qt::Key_Plus)});
    if (QAction *zoomOut = action(ZoomOut))
        zoomOut->setShortcuts({QKeySequence(Qt::Key_Minus)});
    if (QAction *normal = action(ZoomNormal))
        normal->setShortcuts({QKeySequence(Qt::Key_Slash)});

    // If the bar holds only two menus this is null and insertMenu appends, so edit becomes the
    // third menu and image the fourth. Window and help are appended after whatever is there.
    QAction *before = bar->actions().value(2); // after "File" and "View"
    bar->insertMenu(before, edit);
    bar->insertMenu(before, m_imageMenu);
    bar->addMenu(window);
    bar->addMenu(help);
    for (QMenu *menu : {edit, m_imageMenu, window, help, tools})
        refreshOnShow(menu);
    for (const int id : toolbarCommands()) {
        // The command table is asked first, so an id it does not hold is never looked up. Unlike
        // put, this loop leaves an action's icon alone when there is none to set.
        if (QAction *item = m_viewer.m_s.commands->contains(id) ? action(id) : nullptr) {
            if (const QIcon icon = ViewerIcons::forCommand(id); !icon.isNull())
                item->setIcon(icon);
        }
    }
}

void ViewerMenus::showImageMenus(bool shown)
{
    // Hiding the menu's own action takes the image menu and its submenus off the bar in one step,
    // without touching the actions inside.
    if (m_imageMenu)
        m_imageMenu->menuAction()->setVisible(shown);
}

void ViewerMenus::showContextMenu(const QPoint &globalPos)
{
    QMenu menu(m_viewer.m_s.frame);
    menu.setObjectName(QStringLiteral("menu142"));
    // This menu is not connected to the refresh on show, so the actions' states are brought up to
    // date by hand before it opens.
    m_viewer.m_s.refresh();
    for (const int id : {HandOver, 0, Copy, Undo, Redo, Crop, Duplicate}) {
        if (id == 0)
            menu.addSeparator();
        else if (QAction *action = m_viewer.m_s.action(id))
            menu.addAction(action);
    }
    // exec returns once the menu is closed. The menu does not own the frame's actions, so they
    // outlive this local object.
    menu.exec(globalPos);
}
