#include "SaveCheck.h"

#include "ColourProfile.h"

#include <algorithm>

namespace SaveCheck {

namespace {

// The deepest channels the format's writer keeps (PNG, TIFF, JPEG 2000, PGX and PNM write
// 16 bits; the others 8 at most).
size_t deepestOf(int format)
{
    switch (format) {
    case 4:
    case 6:
    case 11:
    case 12:
    case 13:
    case 14: return 16;
    default: return 8;
    }
}

bool hasProfile(const Magick::Image &image)
{
    return image.iccColorProfile().length() > 0;
}

// The depth the pixels need, found from their values: a picture made black and white by an
// operation needs 1 bit whatever depth it was read at, and that is what a writer keeps.
size_t neededDepth(const Magick::Image &image)
{
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    const size_t depth = MagickCore::GetImageDepth(image.constImage(), exception);
    MagickCore::DestroyExceptionInfo(exception);
    return depth == 0 ? image.depth() : std::min(depth, image.depth());
}

} // namespace


Traits ofLoaded(const Magick::Image &image)
{
    return {image.depth(), ColourProfile::cameAsCmyk(image), hasProfile(image)};
}

Traits ofWritten(const Magick::Image &image, int format)
{
    return {std::min(neededDepth(image), deepestOf(format)), false, hasProfile(image)};
}

QStringList losses(const Traits &original, const Magick::Image &image, int format)
{
    QStringList lost;
    const Traits written = ofWritten(image, format);
    if (original.cmyk)
        lost << QStringLiteral("ألوان الطباعة (CMYK)، إذ يكتب الملف بألوان الشاشة (RGB)");
    if (written.depth < original.depth)
        lost << QStringLiteral("عمق الألوان: %1 بت لكل لون، ويكتب الملف بعمق %2 بت").arg(original.depth).arg(written.depth);
    if (original.colourProfile && !written.colourProfile)
        lost << QStringLiteral("ملف تعريف الألوان (ICC) المضمن فيه");
    return lost;
}

QString question(const QString &fileName, const QStringList &losses)
{
    // One line each, without a leading dash: a dash has no direction of its own and ends
    // up at the wrong end of a right-to-left line.
    const QString item = QStringLiteral("\n");
    return QStringLiteral("حفظ الصورة فوق الملف الأصلي %1 يفقده:%2\n\n"
                          "اختر «حفظ» للكتابة فوقه، أو «حفظ باسم» لحفظ الصورة في ملف آخر، أو «إلغاء».")
        .arg(fileName, item + losses.join(item));
}

QString otherFramesQuestion(const QString &fileName, int frameCount)
{
    return QStringLiteral("الملف %1 يحوي %2 صور، والحفظ يكتب فيه هذه الصورة وحدها فتضيع الصور الأخرى منه. هل تتابع؟")
        .arg(fileName)
        .arg(frameCount);
}

} // namespace SaveCheck
