/*
 * Turns entries of the command table into QActions kept by command id, so that menus and toolbars
 * share one action and one state per command. A triggered action runs its command through the
 * table, then refresh() reads the table's rules back into the actions made so far. Context menus
 * go another way: their items live only as long as the menu and read the table directly.
 */
#include "FrameActions.h"

#include "CommandIds.h"
#include "CommandTable.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QStyle>

QIcon FrameActions::iconFor(int id)
{
    QStyle *style = QApplication::style();
    switch (id) {
    case CommandId::Settings:
        return style->standardIcon(QStyle::SP_ComputerIcon);
    case CommandId::Classification:
        return style->standardIcon(QStyle::SP_DirOpenIcon);
    case CommandId::Users:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case CommandId::Search:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    case CommandId::TextEditor:
        return style->standardIcon(QStyle::SP_FileDialogDetailedView);
    case CommandId::WorkspaceBar:
        return style->standardIcon(QStyle::SP_FileDialogListView);
    case CommandId::ReceivedFiles:
        return style->standardIcon(QStyle::SP_DirHomeIcon);
    case CommandId::OpenWebPage:
        return style->standardIcon(QStyle::SP_DriveNetIcon);
    case CommandId::SavePageToCard:
        return style->standardIcon(QStyle::SP_DialogSaveButton);
    default:
        // The same picture for every other command: made once per style, not once per action
        // (about a hundred of them are made at start).
        if (m_genericIconStyle != style) {
            // The stored style starts null, so the first call fills the icon. Being a QPointer, it
            // also turns null when its style is deleted, which forces a new icon.
            m_genericIcon = style->standardIcon(QStyle::SP_FileIcon);
            m_genericIconStyle = style;
        }
        return m_genericIcon;
    }
}

FrameActions::FrameActions(CommandTable &commands, QWidget *frame)
    : QObject(frame)
    , m_commands(commands)
    , m_frame(frame)
{
}

QAction *FrameActions::action(int id)
{
    if (QAction *made = m_actions.value(id))
        return made;
    const CommandTable::Command *command = m_commands.find(id);
    // A miss is not stored, so a command registered later still gets its action on a later call.
    if (!command)
        return nullptr;
    auto *action = new QAction(iconFor(id), command->text, m_frame);
    action->setObjectName(QStringLiteral("command%1").arg(id));
    action->setToolTip(command->toolTip.isEmpty() ? command->text : command->toolTip);
    action->setStatusTip(action->toolTip());
    connect(action, &QAction::triggered, this, [this, id] {
        m_commands.invoke(id);
        refresh();
    });
    m_actions.insert(id, action);
    return action;
}

// A new action stays enabled and not checkable until the first refresh after it is made. Qt flips
// a check item on a click; setting it from the table here restores the command's own state.
void FrameActions::refresh()
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        it.value()->setEnabled(m_commands.isEnabled(it.key()));
        if (m_commands.isCheckable(it.key())) {
            it.value()->setCheckable(true);
            it.value()->setChecked(m_commands.isChecked(it.key()));
        }
    }
}

void FrameActions::execMenu(const QList<int> &ids, const QPoint &globalPos)
{
    // exec() blocks until the menu closes, so the menu and its items can live on the stack.
    QMenu menu(m_frame);
    for (const int id : ids) {
        const CommandTable::Command *command = m_commands.find(id);
        if (!command)
            continue;
        QAction *item = menu.addAction(command->text);
        item->setObjectName(QStringLiteral("menuCommand%1").arg(id));
        item->setEnabled(m_commands.isEnabled(id));
        connect(item, &QAction::triggered, this, [this, id] { m_commands.invoke(id); });
    }
    menu.exec(globalPos);
}
