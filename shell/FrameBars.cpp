/*
 * Lays out the frame's menus, toolbars and status panes from the shared actions of FrameActions,
 * so a command looks and behaves the same wherever it appears. Fixed id lists give the order, and
 * ids without a registered command are passed over when the archive menu and the toolbars are
 * filled. Commands must therefore be registered before the bars are built; the scanner's are the
 * exception and are inserted later, into the finished File menu and main toolbar. Menus are found
 * again by object name, and opening one brings the command states up to date first.
 */
#include "FrameBars.h"

#include "CommandIds.h"
#include "FrameActions.h"
#include "ScannerCommands.h"
#include "ViewerCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QActionGroup>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Buttons of the archive toolbar in their fixed order; 0 is a separator.
constexpr int kArchiveToolbar[] = {CommandId::Settings, 0, CommandId::OpenWebPage, CommandId::SavePageToCard,
                                   CommandId::FindInComputer, CommandId::Classification, CommandId::Card,
                                   CommandId::Search, CommandId::Users, CommandId::TextEditor,
                                   CommandId::ReceivedFiles, CommandId::Workflow};

// The «أرشيف» menu: the daily path first, then every other command of the archive toolbar;
// 0 is a separator.
constexpr int kArchiveMenu[] = {CommandId::NewCard, CommandId::SaveCard, CommandId::Card, 0,
                                CommandId::ArchiveSelected, CommandId::NextBasketPage,
                                CommandId::PreviousBasketPage, CommandId::ReceivedFiles, 0,
                                CommandId::Search, CommandId::FindInComputer, CommandId::OpenWebPage,
                                CommandId::SavePageToCard, 0, CommandId::Classification, CommandId::TextEditor,
                                CommandId::Workflow, 0, CommandId::Users, CommandId::Settings};

} // namespace

QKeySequence FrameBars::shortcutOf(int id)
{
    // Keys that desktop programs give these actions, none of them taken by another command of
    // the frame (the viewer has Ctrl+O, S, P, Z, Y, C, V, D, the keys + - /; the frame Ctrl+Q;
    // the card's texts grid Ctrl+1 to 9).
    switch (id) {
    case CommandId::NewCard: return QKeySequence(Qt::CTRL | Qt::Key_N);
    // Key_Return is the main Enter key; Qt reports the one on the numeric keypad as Key_Enter,
    // which this sequence does not match.
    case CommandId::SaveCard: return QKeySequence(Qt::CTRL | Qt::Key_Return);
    case CommandId::Search: return QKeySequence(Qt::CTRL | Qt::Key_F);
    case CommandId::ArchiveSelected: return QKeySequence(Qt::CTRL | Qt::Key_E);
    case CommandId::NextBasketPage: return QKeySequence(Qt::CTRL | Qt::Key_PageDown);
    case CommandId::PreviousBasketPage: return QKeySequence(Qt::CTRL | Qt::Key_PageUp);
    case CommandId::ReceivedFiles: return QKeySequence(Qt::CTRL | Qt::Key_R);
    case CommandId::HelpPage: return QKeySequence(Qt::Key_F1);
    case CommandId::Exit: return QKeySequence(Qt::CTRL | Qt::Key_Q);
    // An empty sequence means the command has no key here. createArchiveMenu() tests for it, so an
    // action's existing shortcut is not cleared.
    default: return {};
    }
}

FrameBars::FrameBars(QMainWindow *frame, FrameActions &actions)
    : QObject(frame)
    , m_frame(frame)
    , m_actions(actions)
{
}

// Order matters: the File and View menus are handed to the viewer, and the Window and Help menus
// are looked up by name only after it has added its own. Without a Help or Window menu, the steps
// for it are skipped.
void FrameBars::createMenus(ViewerCommands *viewer)
{
    QMenuBar *bar = m_frame->menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&ملف"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->addAction(m_actions.action(CommandId::PrintPreview));
    file->addAction(m_actions.action(CommandId::ArchiveAudit));
    file->addSeparator();
    if (QAction *switchUser = m_actions.action(CommandId::SwitchUser))
        file->addAction(switchUser);
    // Exit must be registered by now, since its action is used without a null check; switching the
    // user is optional.
    QAction *exit = m_actions.action(CommandId::Exit);
    exit->setShortcut(shortcutOf(CommandId::Exit));
    file->addAction(exit);
    connect(file, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    QMenu *view = bar->addMenu(QStringLiteral("&عرض"));
    view->setObjectName(QStringLiteral("menuView"));
    QMenu *style = view->addMenu(QStringLiteral("نمط القوائم"));
    style->setObjectName(QStringLiteral("menuStyle"));
    style->addAction(m_actions.action(CommandId::MenuStyleDefault));
    style->addAction(m_actions.action(CommandId::MenuStyleXP));
    view->addAction(m_actions.action(CommandId::FullScreen));
    view->addAction(m_actions.action(CommandId::WorkspaceBar));
    connect(view, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    connect(style, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    viewer->addMenus(bar, file, view);
    createArchiveMenu();

    if (auto *help = bar->findChild<QMenu *>(QStringLiteral("menuHelp"))) {
        if (QAction *page = m_actions.action(CommandId::HelpPage)) {
            page->setShortcut(shortcutOf(CommandId::HelpPage));
            // The page goes above the first entry. On an empty Help menu value(0) is null, and
            // inserting before null appends.
            help->insertAction(help->actions().value(0), page);
        }
    }
    if (auto *window = bar->findChild<QMenu *>(QStringLiteral("menuWindow")))
        connect(window, &QMenu::aboutToShow, this, [this, window] { listWindows(window); });
}

void FrameBars::createArchiveMenu()
{
    QMenuBar *bar = m_frame->menuBar();
    // The bar owns the menu from the start but shows it only once insertMenu() below gives it its
    // place.
    auto *archive = new QMenu(QStringLiteral("&أرشيف"), bar);
    archive->setObjectName(QStringLiteral("menuArchive"));
    bool separatorPending = false;
    for (const int id : kArchiveMenu) {
        if (id == 0) {
            // A separator is only noted here and added before the next command that exists, so
            // none can lead, trail or double. If no command of the second group is registered, its
            // two zeros on either side still give a single line between Card and Search.
            separatorPending = !archive->actions().isEmpty();
            continue;
        }
        QAction *action = m_actions.action(id);
        if (!action)
            continue;
        if (separatorPending)
            archive->addSeparator();
        separatorPending = false;
        if (const QKeySequence key = shortcutOf(id); !key.isEmpty())
            action->setShortcut(key);
        archive->addAction(action);
    }
    connect(archive, &QMenu::aboutToShow, &m_actions, &FrameActions::refresh);
    // Before the Window and Help menus.
    QAction *before = nullptr;
    if (auto *window = bar->findChild<QMenu *>(QStringLiteral("menuWindow")))
        before = window->menuAction();
    // With no Window menu before is null, and the archive menu goes to the end of the bar.
    bar->insertMenu(before, archive);
}

void FrameBars::listWindows(QMenu *menu)
{
    // Deleting an action also takes it out of the menu, so only the items added by the last call
    // go, their separator included, and the menu's other entries stay.
    qDeleteAll(m_windowItems);
    m_windowItems.clear();
    delete m_windowGroup;
    // The early return below can leave without making a new group; a stale pointer would then be
    // deleted twice at the next opening.
    m_windowGroup = nullptr;
    auto *area = qobject_cast<QMdiArea *>(m_frame->centralWidget());
    const QList<QMdiSubWindow *> windows = area ? area->subWindowList(QMdiArea::CreationOrder) : QList<QMdiSubWindow *>();
    if (windows.isEmpty())
        return;
    m_windowItems << menu->addSeparator();
    m_windowGroup = new QActionGroup(menu);
    // Numbers follow creation order, not the order of use: the first window gets "&1 ", the ninth
    // "&9 ", and the tenth only its title. Closing a window moves the later ones up at the next
    // opening.
    for (qsizetype i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *window = windows.at(i);
        // The first nine are reached by their number, as desktop programs list their windows.
        const QString number = i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString();
        QAction *item = menu->addAction(number + window->windowTitle());
        item->setObjectName(QStringLiteral("windowItem%1").arg(i + 1));
        item->setCheckable(true);
        item->setChecked(window == area->currentSubWindow());
        m_windowGroup->addAction(item);
        // The window can be deleted while its item still exists. The QPointer is then null and the
        // click does nothing.
        const QPointer<QMdiSubWindow> target = window;
        connect(item, &QAction::triggered, area, [area, target] {
            if (target)
                area->setActiveSubWindow(target);
        });
        m_windowItems << item;
    }
}

void FrameBars::createToolbars()
{
    m_mainToolbar = new QToolBar(QStringLiteral("الشريط الرئيسي"), m_frame);
    m_mainToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Main));
    if (QAction *action = m_actions.action(CommandId::WorkspaceBar))
        addButton(m_mainToolbar, action);
    // The image viewer's buttons.
    for (const int id : ViewerCommands::toolbarCommands()) {
        if (QAction *action = m_actions.action(id))
            addButton(m_mainToolbar, action);
    }
    m_frame->addToolBar(Qt::TopToolBarArea, m_mainToolbar);

    m_archiveToolbar = new QToolBar(QStringLiteral("شريط الارشيف"), m_frame);
    m_archiveToolbar->setObjectName(QStringLiteral("toolbar%1").arg(ToolbarId::Archive));
    // The archive toolbar can be docked only at the right edge, unlike the main one.
    m_archiveToolbar->setAllowedAreas(Qt::RightToolBarArea);
    m_archiveToolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bool separatorPending = false;
    for (const int id : kArchiveToolbar) {
        if (id == 0) {
            // The separator waits for a command on both sides, as in the archive menu. Without
            // Settings the toolbar is still empty here, so it begins with its first registered
            // command and no line.
            separatorPending = !m_archiveToolbar->actions().isEmpty();
            continue;
        }
        QAction *action = m_actions.action(id);
        if (!action)
            continue;
        if (separatorPending)
            m_archiveToolbar->addSeparator();
        separatorPending = false;
        addButton(m_archiveToolbar, action);
    }
    m_frame->addToolBar(Qt::RightToolBarArea, m_archiveToolbar);
}

void FrameBars::addButton(QToolBar *toolbar, QAction *action, QAction *before)
{
    toolbar->insertAction(before, action);
    // The button exists only after the action has been inserted, so its accessible name is set
    // last. A null before appends the action.
    if (QWidget *button = toolbar->widgetForAction(action))
        button->setAccessibleName(action->toolTip());
}

void FrameBars::createStatusBar(const QString &userName)
{
    // Four text panes after the message pane; their widths come from runs of spaces.
    QStatusBar *bar = m_frame->statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    for (const int spaces : {1, 28, 8, 28}) {
        auto *pane = new QLabel(QString(spaces, QLatin1Char(' ')), bar);
        // The minimum width is half that of as many letters x in the pane's font: 28 gives room
        // for about 14 of them, 8 for about 4.
        pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(QString(spaces, QLatin1Char('x'))) / 2);
        // The size is read before the append, so the names run from statusPane1 to statusPane4 and
        // match the numbers setPaneText() takes.
        pane->setObjectName(QStringLiteral("statusPane%1").arg(m_panes.size() + 1));
        bar->addPermanentWidget(pane);
        m_panes.append(pane);
    }
    m_ocrStatus = new QLabel(bar);
    m_ocrStatus->setObjectName(QStringLiteral("ocrStatus"));
    m_ocrStatus->setAccessibleName(QStringLiteral("قراءة الصور"));
    m_ocrStatus->hide();
    // An ordinary widget sits on the left, where a temporary status message covers it; permanent
    // widgets stay on the right and remain visible.
    bar->addWidget(m_ocrStatus);

    // Who works here: several clerks share a workstation, and «تبديل المستخدم» changes it.
    // The name reads whole whatever its letters (FSI … PDI).
    auto *user = new QLabel(QStringLiteral("المستخدم: %1").arg(QChar(0x2068) + userName + QChar(0x2069)), bar);
    user->setObjectName(QStringLiteral("userPane"));
    user->setContentsMargins(8, 0, 8, 0);
    user->setAccessibleName(user->text());
    bar->addPermanentWidget(user);
}

// Call once, after createMenus(), createToolbars() and the registration of the scanner's commands:
// the toolbar and the acquire action are used unchecked, and a second call would add another
// separator to the File menu.
void FrameBars::addScannerCommands()
{
    QAction *acquire = m_actions.action(ScannerCommands::Acquire);
    if (auto *file = m_frame->menuBar()->findChild<QMenu *>(QStringLiteral("menuFile"))) {
        QAction *exit = m_actions.action(CommandId::Exit);
        // Each insertion lands directly before Exit, so the calls read in menu order: Select
        // Source, Acquire, separator, Exit.
        file->insertAction(exit, m_actions.action(ScannerCommands::SelectSource));
        file->insertAction(exit, acquire);
        file->insertSeparator(exit);
    }
    // Acquire goes before the next of the toolbar's commands after it that is there.
    const QList<int> order = ViewerCommands::toolbarCommands();
    QAction *before = nullptr;
    // Takes the first later command that already has a button, passing over those left out. If
    // Acquire is not in the list, indexOf() gives -1, i starts at 0 and the loop does not run;
    // before stays null and the button goes to the end.
    for (qsizetype i = order.indexOf(ScannerCommands::Acquire) + 1; i > 0 && i < order.size() && !before; ++i) {
        QAction *next = m_actions.action(order.at(i));
        if (m_mainToolbar->actions().contains(next))
            before = next;
    }
    // Replaces the icon FrameActions chose when it made the action.
    acquire->setIcon(ScannerCommands::acquireIcon());
    addButton(m_mainToolbar, acquire, before);
}

// Both toolbars must have been created, as their pointers are null until createToolbars() has run.
void FrameBars::setBarsVisible(bool visible)
{
    m_mainToolbar->setVisible(visible);
    m_archiveToolbar->setVisible(visible);
    m_frame->statusBar()->setVisible(visible);
}

void FrameBars::setPaneText(int pane, const QString &text)
{
    // Panes count from 1 and the list from 0. QList::value() gives null outside its range, so pane
    // 0 (index -1), pane 5 (index 4) and calls before createStatusBar() change nothing.
    if (QLabel *label = m_panes.value(pane - 1))
        label->setText(text);
}

QString FrameBars::paneText(int pane) const
{
    const QLabel *label = m_panes.value(pane - 1);
    return label ? label->text() : QString();
}

void FrameBars::setOcrStatus(const QString &text)
{
    // Before the status bar is built the text is dropped, not kept for later.
    if (!m_ocrStatus)
        return;
    m_ocrStatus->setText(text);
    m_ocrStatus->setVisible(!text.isEmpty());
}
