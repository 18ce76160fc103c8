#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>

class CommandTable;
class QAction;
class QPoint;
class QStyle;
class QWidget;

// One QAction per command of the frame's table, invoking it and following its enabling rules.
class FrameActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FrameActions)

public:
    // The actions are children of frame, which is also the parent of the context menus; the
    // table must outlive the actions' use.
    FrameActions(CommandTable &commands, QWidget *frame);

    // The command's action, made on first use; null while no owner registered the command.
    QAction *action(int id);
    // The action made so far for the command, or null.
    QAction *existing(int id) const { return m_actions.value(id); }

    // Re-evaluates every action's enabled state, and the checked state of check items.
    void refresh();

    // A context menu of the registered commands among ids, shown at globalPos until it closes;
    // each item is enabled as its command's rule says.
    void execMenu(const QList<int> &ids, const QPoint &globalPos);

private:
    QIcon iconFor(int id);

    CommandTable &m_commands;
    QWidget *m_frame;
    QHash<int, QAction *> m_actions;
    QIcon m_genericIcon;
    QPointer<QStyle> m_genericIconStyle;
};
