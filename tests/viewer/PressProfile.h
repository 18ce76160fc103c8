#pragma once

#include <Magick++.h>

#include <lcms2.h>

#include <array>
#include <vector>

// A CMYK colour profile made for the tests: a made-up press whose cyan leans to blue, so a
// picture converted with it differs plainly from one converted by the CMYK formula.
namespace PressProfile {

inline cmsInt32Number sample(const cmsUInt16Number in[], cmsUInt16Number out[], void *)
{
    const double c = in[0] / 65535.0, m = in[1] / 65535.0, y = in[2] / 65535.0, k = in[3] / 65535.0;
    cmsCIELab lab;
    lab.L = 100 * (1 - k) * (1 - 0.45 * c) * (1 - 0.35 * m) * (1 - 0.1 * y);
    lab.a = -30 * c + 70 * m - 5 * y;
    lab.b = -55 * c - 10 * m + 80 * y;
    cmsFloat2LabEncodedV2(out, &lab);
    return 1;
}

inline cmsHPROFILE make()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *clut = cmsStageAllocCLut16bit(nullptr, 5, 4, 3, nullptr);
    cmsStageSampleCLut16bit(clut, sample, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_BEGIN, clut);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsPipelineFree(lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    return profile;
}

inline Magick::Blob blob()
{
    cmsHPROFILE profile = make();
    cmsUInt32Number length = 0;
    cmsSaveProfileToMem(profile, nullptr, &length);
    std::vector<char> bytes(length);
    cmsSaveProfileToMem(profile, bytes.data(), &length);
    cmsCloseProfile(profile);
    return Magick::Blob(bytes.data(), length);
}

// What lcms itself makes of a CMYK colour (0 … 255 each) in sRGB.
inline std::array<int, 3> toSrgb(std::array<unsigned char, 4> cmyk)
{
    cmsHPROFILE press = make();
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(press, TYPE_CMYK_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    unsigned char rgb[3] = {};
    cmsDoTransform(transform, cmyk.data(), rgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(press);
    return {rgb[0], rgb[1], rgb[2]};
}

} // namespace PressProfile
