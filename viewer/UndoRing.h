#pragma once

#include <Magick++.h>

#include <QImage>
#include <QtGlobal>

#include <vector>

// The undo levels of one image document: up to 8 stored steps and a position. Entries
// below the position are undo steps (the newest just below it), entries from the position
// up are redo steps. A step is kept compact, outside ImageMagick's pixel cache: a scanned
// page as the screen picture it came as, any other picture compressed without loss (a
// 300-dpi A4 page takes a few megabytes instead of the 70 its 16-bit pixels take). The ring
// also keeps within a byte budget: past it the oldest steps go first.
class UndoRing final
{
public:
    static constexpr int Levels = 8;
    static constexpr qint64 DefaultBudget = qint64(128) * 1024 * 1024;

    // A picture as one undo level keeps it.
    class Step
    {
    public:
        Step() = default;
        static Step of(const QImage &picture);
        // Compresses image with everything it carries (palette, depth, profiles, comments,
        // resolution). Throws Magick::Exception or std::bad_alloc when that fails.
        static Step of(const Magick::Image &image);

        bool isNull() const { return m_picture.isNull() && m_packed.length() == 0 && !m_image.isValid(); }
        // A screen picture: the document takes it back as it is.
        bool isPicture() const { return !m_picture.isNull(); }
        const QImage &picture() const { return m_picture; }
        // The image of a compressed step. Throws Magick::Exception when the pixel cache
        // cannot hold it.
        Magick::Image image() const;
        qint64 bytes() const;

    private:
        QImage m_picture;
        Magick::Blob m_packed;
        Magick::Image m_image; // only where compressing failed
        size_t m_quality = 0;  // the image's own, which the compression level borrows
    };

    explicit UndoRing(qint64 budget = DefaultBudget)
        : m_budget(budget)
    {
    }

    // Before a change: drops the redo entries, drops the oldest entry when all 8 are taken,
    // and stores step as the newest undo step.
    void store(Step step);
    // The step Undo goes back to (null when there is none), and after the document took it:
    // current, the picture it had, becomes the redo step in its place.
    const Step *undoTarget() const;
    void steppedBack(Step current);
    // The same for Redo.
    const Step *redoTarget() const;
    void steppedForward(Step current);

    // The same for ImageMagick images held by the caller.
    void store(const Magick::Image &current) { store(Step::of(current)); }
    // Swaps current with the newest undo step; false (nothing changed) when there is none.
    bool undo(Magick::Image &current);
    // Swaps current with the oldest redo step; false when there is none.
    bool redo(Magick::Image &current);

    int undoSteps() const { return m_position; }
    bool canUndo() const { return m_position > 0; }
    bool canRedo() const { return m_position < int(m_entries.size()); }
    qint64 bytes() const;
    qint64 budget() const { return m_budget; }
    void clear();

private:
    void keepWithinBudget();

    std::vector<Step> m_entries;
    int m_position = 0;
    qint64 m_budget;
};
