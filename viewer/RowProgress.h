#pragma once

#include <Magick++.h>

#include <exception>

// The progress of a pixel loop written here, reported row by row to the image's progress
// monitor as ImageMagick's own operations report theirs. The monitor answers whether to go
// on: a document's worker answers "stop" once the user cancelled, and the loop then throws
// Cancelled instead of finishing a picture nobody will see.
class RowProgress final
{
public:
    struct Cancelled : std::exception
    {
        const char *what() const noexcept override { return "operation cancelled"; }
    };

    // rows: how many rows the whole loop (all its passes) goes through.
    RowProgress(const Magick::Image &image, const char *tag, qint64 rows)
        : m_image(image.constImage())
        , m_tag(tag)
        , m_rows(rows)
    {
    }

    // After each row; throws Cancelled when the monitor says stop.
    void rowDone()
    {
        ++m_done;
        if (m_image->progress_monitor
            && MagickCore::SetImageProgress(m_image, m_tag, m_done, MagickCore::MagickSizeType(m_rows))
                   == MagickCore::MagickFalse)
            throw Cancelled();
    }

private:
    const MagickCore::Image *m_image;
    const char *m_tag;
    qint64 m_rows;
    qint64 m_done = 0;
};
