/*
 * Keeps the commands in a map sorted by id. The queries about one command look it up through
 * find(), and the rules are called afresh on each query, so invoke() goes by the state at the
 * moment of the call.
 */
#include "CommandTable.h"

void CommandTable::add(Command command)
{
    const int id = command.id;
    m_commands.insert_or_assign(id, std::move(command));
}

bool CommandTable::contains(int id) const
{
    return m_commands.count(id) != 0;
}

const CommandTable::Command *CommandTable::find(int id) const
{
    const auto it = m_commands.find(id);
    // The pointer outlasts additions of other ids; adding the same id overwrites the command it
    // points to.
    return it == m_commands.end() ? nullptr : &it->second;
}

QList<int> CommandTable::ids() const
{
    QList<int> result;
    for (const auto &entry : m_commands)
        result.append(entry.first);
    return result;
}

bool CommandTable::isEnabled(int id) const
{
    const Command *command = find(id);
    if (!command)
        return false;
    return !command->enabled || command->enabled();
}

bool CommandTable::isCheckable(int id) const
{
    const Command *command = find(id);
    return command && command->checked;
}

bool CommandTable::isChecked(int id) const
{
    const Command *command = find(id);
    return command && command->checked && command->checked();
}

bool CommandTable::invoke(int id) const
{
    if (!isEnabled(id))
        return false;
    // Not null here: isEnabled() has already refused an unknown id.
    const Command *command = find(id);
    if (command->handler)
        command->handler();
    // Also true for a command without a handler.
    return true;
}
