/*
 * Converts CMYK pictures to sRGB and marks them, so that their origin can still be asked for
 * afterwards. Pictures in other colour spaces pass through unmarked.
 */
#include "ColourProfile.h"

#include <lcms2.h>

#include <vector>

namespace ColourProfile {

namespace {
constexpr const char *CameAs = "marqelo:source-colorspace";
} // namespace

const Magick::Blob &srgb()
{
    // Built once, on first use. If lcms fails the blob stays empty, and toScreenColours() then
    // takes the plain conversion.
    static const Magick::Blob profile = [] {
        Magick::Blob blob;
        cmsHPROFILE made = cmsCreate_sRGBProfile();
        cmsUInt32Number length = 0;
        // The call with no buffer gives the size for the second, which fills it.
        if (made && cmsSaveProfileToMem(made, nullptr, &length) && length > 0) {
            std::vector<char> bytes(length);
            if (cmsSaveProfileToMem(made, bytes.data(), &length))
                blob = Magick::Blob(bytes.data(), length);
        }
        if (made)
            cmsCloseProfile(made);
        return blob;
    }();
    return profile;
}

void toScreenColours(Magick::Image &image)
{
    if (image.colorSpace() != MagickCore::CMYKColorspace)
        return;
    bool managed = false;
    if (image.iccColorProfile().length() > 0 && srgb().length() > 0) {
        try {
            // Working on a copy keeps the picture intact if the conversion throws halfway.
            Magick::Image converted = image;
            converted.profile("ICC", srgb());
            managed = converted.colorSpace() != MagickCore::CMYKColorspace;
            if (managed)
                image = converted;
        } catch (const Magick::Warning &) {
        } catch (const Magick::Error &) {
            // A damaged profile: the plain conversion below still shows the picture.
        }
    }
    if (!managed)
        image.colorSpace(MagickCore::sRGBColorspace);
    image.artifact(CameAs, "CMYK");
}

bool cameAsCmyk(const Magick::Image &image)
{
    return image.artifact(CameAs) == "CMYK";
}

} // namespace ColourProfile
