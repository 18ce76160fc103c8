#include "PgxReader.h"

#include <QtEndian>

#include <limits>
#include <new>

namespace PgxReader {

namespace {

// A header is a few dozen bytes; anything longer without its newline is not PGX.
constexpr qsizetype MaxHeader = 128;
// The same side limit as the image library's policy, so a PGX picture opens wherever
// another picture of its size would.
constexpr qint64 MaxSide = 16384;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

struct Cursor
{
    const QByteArray &bytes;
    qsizetype pos = 0;
    qsizetype end = 0;

    void skipBlanks()
    {
        while (pos < end && isBlank(bytes.at(pos)))
            ++pos;
    }
    // A decimal number of at most ten digits; -1 when there is none.
    qint64 number()
    {
        skipBlanks();
        const qsizetype start = pos;
        qint64 value = 0;
        while (pos < end && pos - start < 10 && bytes.at(pos) >= '0' && bytes.at(pos) <= '9')
            value = value * 10 + (bytes.at(pos++) - '0');
        return pos == start ? -1 : value;
    }
};

Picture failed(const QString &why)
{
    Picture picture;
    picture.error = why;
    return picture;
}

} // namespace

bool looksLikePgx(const QByteArray &head)
{
    return head.startsWith("PG ML") || head.startsWith("PG LM") || head.startsWith("PG\tML")
        || head.startsWith("PG\tLM");
}

Picture decode(const QByteArray &bytes)
{
    if (!looksLikePgx(bytes))
        return failed(QStringLiteral("الملف ليس صورة PGX"));
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0 || newline > MaxHeader)
        return failed(QStringLiteral("ترويسة صورة PGX ناقصة"));

    Cursor cursor{bytes, 3, newline};
    const bool bigEndian = bytes.mid(3, 2) == "ML";
    cursor.pos = 5;
    cursor.skipBlanks();
    bool isSigned = false;
    if (cursor.pos < cursor.end && (bytes.at(cursor.pos) == '+' || bytes.at(cursor.pos) == '-'))
        isSigned = bytes.at(cursor.pos++) == '-';
    const qint64 depth = cursor.number();
    const qint64 width = cursor.number();
    const qint64 height = cursor.number();
    cursor.skipBlanks();
    if (depth < 1 || depth > 32 || width < 1 || height < 1 || cursor.pos != cursor.end)
        return failed(QStringLiteral("ترويسة صورة PGX غير صحيحة"));
    if (width > MaxSide || height > MaxSide)
        return failed(QStringLiteral("صورة PGX أكبر مما يمكن فتحه (%1 × %2)").arg(width).arg(height));

    const int sampleBytes = depth <= 8 ? 1 : depth <= 16 ? 2 : 4;
    const qint64 count = width * height;
    const qint64 available = bytes.size() - (newline + 1);
    if (count * sampleBytes > available)
        return failed(QStringLiteral("صورة PGX مقطوعة: ينقصها %1 بايت").arg(count * sampleBytes - available));

    Picture picture;
    try {
        picture.grey.resize(size_t(count));
    } catch (const std::bad_alloc &) {
        return failed(QStringLiteral("لا تكفي الذاكرة لفتح صورة PGX"));
    }
    picture.width = int(width);
    picture.height = int(height);

    const uchar *data = reinterpret_cast<const uchar *>(bytes.constData()) + newline + 1;
    const quint64 range = depth == 32 ? std::numeric_limits<quint32>::max() : (quint64(1) << depth) - 1;
    const quint64 mask = range;
    const quint64 offset = isSigned ? quint64(1) << (depth - 1) : 0;
    for (qint64 i = 0; i < count; ++i, data += sampleBytes) {
        quint64 raw = 0;
        switch (sampleBytes) {
        case 1: raw = data[0]; break;
        case 2: raw = bigEndian ? qFromBigEndian<quint16>(data) : qFromLittleEndian<quint16>(data); break;
        default: raw = bigEndian ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data); break;
        }
        // A signed sample is two's complement in depth bits: adding half the range moves
        // it onto 0..range, as the other readers of the format show it.
        const quint64 value = ((raw & mask) + offset) & mask;
        picture.grey[size_t(i)] = quint16(value * 65535 / range);
    }
    return picture;
}

} // namespace PgxReader
