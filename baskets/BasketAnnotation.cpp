#include "BasketAnnotation.h"

#include "ContainedFile.h"

#include <QFile>

namespace BasketAnnotation {

QString read(const QString &path)
{
    if (!path.contains(QLatin1String(".jpg")))
        return {};
    // Basket files only, as their folder's rule resolved them: never a pipe or a device (nor
    // waiting for one), never a file reached through a link put in place since.
    QFile file;
    if (!ContainedFile::openResolved(file, path))
        return {};
    if (file.size() <= ReadOffset)
        return fromBytes({});
    if (!file.seek(ReadOffset))
        return {};
    return fromBytes(file.read(ReadLength));
}

QString fromBytes(const QByteArray &block)
{
    constexpr int FirstKept = 50;
    constexpr int LastKept = 4799;
    constexpr int KeptLimit = 1500;
    constexpr int TailBase = 1494;
    constexpr int CutFrom = 30;

    // Zero bytes (and the missing bytes of a short file) read as "@"; printable ASCII from
    // 31 to 127 of the middle of the block is kept, up to KeptLimit characters.
    QByteArray kept;
    kept.reserve(KeptLimit);
    for (int i = FirstKept; i <= LastKept && kept.size() < KeptLimit; ++i) {
        const quint8 byte = i < block.size() ? quint8(block.at(i)) : 0;
        const quint8 value = byte == 0 ? quint8('@') : byte;
        if (value >= 31 && value <= 127)
            kept.append(char(value));
    }

    const qsizetype marker = kept.indexOf("@AFPs@");
    if (marker < 0)
        return {};
    // The last (TailBase - marker) characters: in a full kept text, the text after the marker.
    const qsizetype tail = TailBase - marker;
    if (tail <= 0)
        return {};
    QByteArray annotation = kept.right(tail);
    const qsizetype cut = annotation.indexOf('@', CutFrom);
    if (cut >= 0)
        annotation.truncate(cut);
    return QString::fromLatin1(annotation);
}

} // namespace BasketAnnotation
