#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <map>

// Routes numbered commands to their handlers. Each command carries its texts for menus and
// toolbars and an enabling rule, evaluated whenever menus and toolbars are refreshed; a
// command whose rule is false cannot be invoked. Handlers are registered by the window or
// object that owns the command (the application object, the main frame, a view).
class CommandTable final
{
public:
    using Handler = std::function<void()>;
    using Rule = std::function<bool()>;

    struct Command
    {
        int id = 0;
        QString text;    // menu and button text
        QString toolTip; // names what the command opens
        Handler handler;
        Rule enabled;    // empty: always enabled
        Rule checked;    // empty: not a check item; otherwise shown checked while true
    };

    // Adds or replaces the command with this id.
    void add(Command command);
    bool contains(int id) const;
    const Command *find(int id) const;
    QList<int> ids() const;

    bool isEnabled(int id) const;
    bool isCheckable(int id) const;
    bool isChecked(int id) const;
    // Runs the handler when the command exists and its rule allows it; returns whether it ran.
    bool invoke(int id) const;

private:
    std::map<int, Command> m_commands;
};
