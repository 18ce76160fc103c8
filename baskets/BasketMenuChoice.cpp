#include "BasketMenuChoice.h"

#include <utility>

QList<BasketEntry> BasketChoice::chosen() const
{
    if (!selected.isEmpty() || !focused)
        return selected;
    return {*focused};
}

void BasketMenuChoice::opened(const BasketChoice &choice)
{
    ++m_openings;
    m_choice = choice;
}

void BasketMenuChoice::drop(quint64 ticket)
{
    if (ticket == m_openings)
        m_choice.reset();
}

std::optional<BasketChoice> BasketMenuChoice::take(int gridId)
{
    if (m_choice && m_choice->gridId == gridId)
        return std::exchange(m_choice, std::nullopt);
    return std::nullopt;
}
