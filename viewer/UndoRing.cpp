#include "UndoRing.h"

#include <utility>

namespace {
// zlib's fastest level (MIFF takes it from the quality's tens): on a scanned page it
// compresses nearly as well as the default level at a tenth of the time.
constexpr size_t PackingQuality = 10;
} // namespace

UndoRing::Step UndoRing::Step::of(const QImage &picture)
{
    Step step;
    step.m_picture = picture;
    return step;
}

UndoRing::Step UndoRing::Step::of(const Magick::Image &image)
{
    Step step;
    step.m_quality = image.quality();
    Magick::Image copy = image;
    copy.compressType(MagickCore::ZipCompression);
    copy.quality(PackingQuality);
    try {
        copy.write(&step.m_packed, "MIFF");
    } catch (const Magick::Warning &) {
    } catch (...) {
        // Kept as it is (its pixels shared with the image, nothing new allocated): larger,
        // but the step is not lost.
        step.m_packed = Magick::Blob();
    }
    if (step.m_packed.length() == 0)
        step.m_image = image;
    return step;
}

Magick::Image UndoRing::Step::image() const
{
    if (m_image.isValid())
        return m_image;
    Magick::Image image;
    image.quiet(true);
    image.read(m_packed);
    image.quality(m_quality);
    image.compressType(MagickCore::UndefinedCompression);
    return image;
}

qint64 UndoRing::Step::bytes() const
{
    if (isPicture())
        return m_picture.sizeInBytes();
    if (m_image.isValid())
        return qint64(m_image.columns() * m_image.rows() * sizeof(MagickCore::PixelPacket));
    return qint64(m_packed.length());
}

void UndoRing::store(Step step)
{
    m_entries.resize(size_t(m_position));
    if (m_position == Levels) {
        m_entries.erase(m_entries.begin());
        --m_position;
    }
    m_entries.push_back(std::move(step));
    ++m_position;
    keepWithinBudget();
}

const UndoRing::Step *UndoRing::undoTarget() const
{
    return canUndo() ? &m_entries[size_t(m_position - 1)] : nullptr;
}

void UndoRing::steppedBack(Step current)
{
    if (!canUndo())
        return;
    --m_position;
    m_entries[size_t(m_position)] = std::move(current);
    keepWithinBudget();
}

const UndoRing::Step *UndoRing::redoTarget() const
{
    return canRedo() ? &m_entries[size_t(m_position)] : nullptr;
}

void UndoRing::steppedForward(Step current)
{
    if (!canRedo())
        return;
    m_entries[size_t(m_position)] = std::move(current);
    ++m_position;
    keepWithinBudget();
}

bool UndoRing::undo(Magick::Image &current)
{
    const Step *target = undoTarget();
    if (!target)
        return false;
    Magick::Image back = target->image();
    steppedBack(Step::of(current));
    current = back;
    return true;
}

bool UndoRing::redo(Magick::Image &current)
{
    const Step *target = redoTarget();
    if (!target)
        return false;
    Magick::Image forward = target->image();
    steppedForward(Step::of(current));
    current = forward;
    return true;
}

qint64 UndoRing::bytes() const
{
    qint64 total = 0;
    for (const Step &step : m_entries)
        total += step.bytes();
    return total;
}

void UndoRing::keepWithinBudget()
{
    // The steps farthest from the present go first: the oldest undo step, or while there is
    // none the last redo step.
    while (!m_entries.empty() && bytes() > m_budget) {
        if (m_position > 0) {
            m_entries.erase(m_entries.begin());
            --m_position;
        } else {
            m_entries.pop_back();
        }
    }
}

void UndoRing::clear()
{
    m_entries.clear();
    m_position = 0;
}
