/*
 * Keeps undo and redo states in one vector split by a position; undo and redo swap the live image
 * with an entry.
 */
#include "UndoRing.h"

#include <utility>

void UndoRing::store(const Magick::Image &current)
{
    m_entries.resize(size_t(m_position));
    if (m_position == Levels) {
        m_entries.erase(m_entries.begin());
        --m_position;
    }
    m_entries.push_back(current);
    ++m_position;
}

bool UndoRing::undo(Magick::Image &current)
{
    if (!canUndo())
        return false;
    --m_position;
    // The slot now holds the state being left, which redo swaps back.
    std::swap(current, m_entries[size_t(m_position)]);
    return true;
}

bool UndoRing::redo(Magick::Image &current)
{
    if (!canRedo())
        return false;
    std::swap(current, m_entries[size_t(m_position)]);
    ++m_position;
    return true;
}

void UndoRing::clear()
{
    m_entries.clear();
    m_position = 0;
}
