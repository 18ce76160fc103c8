/*
 * Moves a picture's pixels between a Magick image and one flat array with four values per pixel.
 * of() exports the whole image in a single call and notes whether it had alpha; into() first
 * prepares the target's storage class, colour space, alpha and depth, then imports the array over
 * its pixels. The template bodies live here, so other sources can link only the two instantiations
 * at the end.
 */
#include "PixelBuffer.h"

#include "MemoryBudget.h"

namespace {

template<typename Channel>
constexpr MagickCore::StorageType storage()
{
    return sizeof(Channel) == 1 ? MagickCore::CharPixel : MagickCore::ShortPixel;
}

} // namespace

template<typename Channel>
PixelBuffer<Channel> PixelBuffer<Channel>::of(const Magick::Image &image)
{
    PixelBuffer buffer;
    buffer.width = int(image.columns());
    buffer.height = int(image.rows());
    buffer.alpha = image.matte();
    buffer.data.resize(size_t(buffer.width) * size_t(buffer.height) * 4);
    Magick::Image source = image;
    source.write(0, 0, image.columns(), image.rows(), "RGBA", storage<Channel>(), buffer.data.data());
    return buffer;
}

template<typename Channel>
void PixelBuffer<Channel>::into(Magick::Image &image) const
{
    MagickCore::Image *target = nullptr;
    // Detaches image from copies that share its pixels. The raw pointer is taken afterwards
    // because this call may replace the underlying image.
    image.modifyImage();
    target = image.image();
    const bool wasGrey = target->colorspace == MagickCore::GRAYColorspace;
    bool grey = wasGrey;
    for (size_t i = 0; grey && i < data.size(); i += 4)
        grey = data[i] == data[i + 1] && data[i] == data[i + 2];
    // Pixels written into a palette picture would go through its palette: it becomes a
    // true-colour picture, as every operation's result does.
    if (MagickCore::SetImageStorageClass(target, MagickCore::DirectClass) == MagickCore::MagickFalse)
        throw Magick::ErrorResourceLimit(MemoryBudget::notEnoughMemory().toStdString());
    if (wasGrey && !grey)
        MagickCore::SetImageColorspace(target, MagickCore::sRGBColorspace);
    if (alpha && !image.matte())
        image.matte(true);
    // Turning alpha on goes through the wrapper, which may swap the image again, so the pointer is
    // read afresh.
    target = image.image();
    // A line-art picture (1 bit) holds grey levels once worked on.
    if (target->depth < 8)
        target->depth = 8;
    // P marks a padding channel: the fourth value is skipped and no opacity is written.
    if (MagickCore::ImportImagePixels(target, 0, 0, size_t(width), size_t(height), alpha ? "RGBA" : "RGBP",
                                      storage<Channel>(), data.data())
        == MagickCore::MagickFalse) {
        const std::string reason = target->exception.reason ? target->exception.reason : "";
        throw Magick::ErrorResourceLimit(reason.empty() ? MemoryBudget::notEnoughMemory().toStdString() : reason);
    }
}

template struct PixelBuffer<std::uint8_t>;
template struct PixelBuffer<std::uint16_t>;
