#include "Cp1256.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>
#include <optional>

namespace {

constexpr char CodecName[] = "windows-1256";

// Length in UTF-16 units of the character starting at index i: 2 for a surrogate pair.
qsizetype characterLength(const QString &text, qsizetype i)
{
    if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return 2;
    return 1;
}

// Encodes character by character, so that a character the code page lacks becomes one '?'
// (the converter itself would write the control byte 0x1A) and the cut can stop exactly at
// a character boundary. The converter's error flag survives resetState(), so a fresh
// converter replaces one that has seen an error. It is built in place, never move-assigned:
// Qt 6.4's ICU converter keeps the address of the object that made it, and a moved-to
// encoder no longer reports errors (the code page's 0x1A would pass for a character).
QByteArray encodeByCharacter(const QString &text, qsizetype maxBytes)
{
    std::optional<QStringEncoder> encoder(std::in_place, CodecName);
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype len = characterLength(text, i);
        if (encoder->hasError())
            encoder.emplace(CodecName);
        QByteArray piece = encoder->encode(QStringView(text).mid(i, len));
        if (encoder->hasError() || piece.isEmpty())
            piece = QByteArrayLiteral("?");
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += len;
    }
    return out;
}

QByteArray encodeAtMost(const QString &text, qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return {};
    QStringEncoder encoder(CodecName);
    if (encoder.isValid()) {
        QByteArray whole = encoder.encode(text);
        if (!encoder.hasError() && whole.size() <= maxBytes)
            return whole;
    }
    return encodeByCharacter(text, maxBytes);
}

} // namespace

namespace Cp1256 {

bool isAvailable()
{
    return QStringEncoder(CodecName).isValid() && QStringDecoder(CodecName).isValid();
}

QByteArray encode(const QString &text)
{
    return encodeAtMost(text, std::numeric_limits<qsizetype>::max());
}

QString decode(QByteArrayView bytes)
{
    QStringDecoder decoder(CodecName);
    return decoder.decode(bytes);
}

QString decodeZeroTerminated(QByteArrayView field)
{
    const qsizetype end = field.indexOf('\0');
    return decode(end < 0 ? field : field.first(end));
}

QByteArray encodeFitting(const QString &text, int maxBytes)
{
    return encodeAtMost(text, maxBytes);
}

} // namespace Cp1256
