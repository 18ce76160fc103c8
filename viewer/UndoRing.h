#pragma once

#include <Magick++.h>

#include <vector>

// The undo levels of one image document: up to 8 stored copies and a position. Entries
// below the position are undo steps (the newest just below it), entries from the position
// up are redo steps. Magick images share their pixels until one side changes, so a stored
// copy costs little until the document's image is modified.
class UndoRing final
{
public:
    static constexpr int Levels = 8;

    // Before a change: drops the redo entries, drops the oldest entry when all 8 are taken,
    // and stores current as the newest undo step.
    void store(const Magick::Image &current);
    // Swaps current with the newest undo step; false (nothing changed) when there is none.
    bool undo(Magick::Image &current);
    // Swaps current with the oldest redo step; false when there is none.
    bool redo(Magick::Image &current);

    int undoSteps() const { return m_position; }
    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < int(m_entries.size()); }
    void clear();

private:
    std::vector<Magick::Image> m_entries;
    int m_position = 0;
};
