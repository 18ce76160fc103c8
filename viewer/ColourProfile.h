#pragma once

#include <Magick++.h>

// Colour management of the pictures the viewer opens, through ImageMagick's colour
// management (lcms).
namespace ColourProfile {

// The sRGB ICC profile, as lcms makes it.
const Magick::Blob &srgb();

// Operations and the screen work on red, green and blue: a CMYK picture is converted to
// sRGB, with its own ICC profile where it carries one (the colours the press meant), by
// ImageMagick's plain formula where it carries none. The picture then remembers that it came
// as CMYK (cameAsCmyk), so that saving over its file can ask first.
void toScreenColours(Magick::Image &image);
bool cameAsCmyk(const Magick::Image &image);

} // namespace ColourProfile
