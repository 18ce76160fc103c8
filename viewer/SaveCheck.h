#pragma once

#include <Magick++.h>

#include <QString>
#include <QStringList>

// What saving a picture over a file would lose of what the file holds: the depth of its
// colours, its printing colours (CMYK), its colour profile. The file's traits are taken when
// it is opened and again when it is written.
namespace SaveCheck {

struct Traits
{
    size_t depth = 8;  // bits per channel
    bool cmyk = false; // printing colours; the viewer shows and works on them as sRGB
    bool colourProfile = false;
};

// The traits of a picture as it was read from its file.
Traits ofLoaded(const Magick::Image &image);
// The traits of the file written from image in the format with that code.
Traits ofWritten(const Magick::Image &image, int format);

// In the user's words, what writing image in that format over a file of the original's
// traits loses; empty when nothing.
QStringList losses(const Traits &original, const Magick::Image &image, int format);
// The question asked before such a save, naming the file.
QString question(const QString &fileName, const QStringList &losses);
// The question asked before one picture is saved over a file that holds frameCount of them.
QString otherFramesQuestion(const QString &fileName, int frameCount);

} // namespace SaveCheck
