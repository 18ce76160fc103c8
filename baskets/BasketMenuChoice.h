#pragma once

#include <QList>

#include <optional>

#include "BasketReader.h"

// The rows of one basket grid that a command acts on: the selected ones in row order and the
// focused one.
struct BasketChoice
{
    int gridId = 0;
    QList<BasketEntry> selected;
    std::optional<BasketEntry> focused;

    // The selected entries, or the focused one when none is selected.
    QList<BasketEntry> chosen() const;
};

// Keeps the rows a basket context menu was opened on for the command chosen in it (no widgets).
//
// The command acts on those rows whatever the live update has done to the grid meanwhile.
// The command is triggered right after its menu hides: when the menu hides, the window takes
// lastTicket() and, once the command has had its turn, hands it to drop(); the choice goes
// then unless another menu has been opened meanwhile.
class BasketMenuChoice final
{
public:
    // A menu opens with the rows chosen now.
    void opened(const BasketChoice &choice);
    // A menu that hid at ticket has had its command (if any) run.
    void drop(quint64 ticket);
    // The choice kept for a menu opened on the grid, taken once; nothing when there is none.
    std::optional<BasketChoice> take(int gridId);
    // Which opening is the last one.
    quint64 lastTicket() const { return m_openings; }

private:
    std::optional<BasketChoice> m_choice;
    quint64 m_openings = 0; // menus opened so far
};
