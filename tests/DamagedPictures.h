#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QtEndian>

#include <optional>

// Damaged pictures of every format the program decodes: a sound 40 x 30 sample of each is
// written by ImageMagick's convert, then cut short, bit-flipped, or given a header that asks for
// an enormous picture. Decoders must answer each with an error or an empty frame, and the
// process must go on. The cases are the same on every run.
namespace DamagedPictures {

struct Case
{
    QString name;     // "png cut in half", …
    QString suffix;   // extension of the file to write
    QByteArray bytes; // the damaged file
    bool huge = false; // the header asks for more pixels than any decoder may allocate
};

// The damaged JBIG picture found by fuzzing: 75 bytes whose header asks for 1048575 x 1048575
// pixels (about 137 GB), on which the JBIG library calls abort().
inline QByteArray hugeJbig()
{
    QByteArray bih(20, '\0');
    bih[2] = 1; // one bit plane
    qToBigEndian<quint32>(0x000fffff, bih.data() + 4);
    qToBigEndian<quint32>(0x000fffff, bih.data() + 8);
    qToBigEndian<quint32>(128, bih.data() + 12); // lines per stripe
    return (bih + QByteArray(53, '\0') + QByteArray("\xff\x02", 2)).left(75);
}

// A one-page TIFF file whose page is compressed with JBIG and holds stripe (the JBIG stream).
inline QByteArray jbigTiff(const QByteArray &stripe, quint32 width = 100, quint32 height = 60)
{
    struct Entry
    {
        quint16 tag, type;
        quint32 value;
    };
    // Fill order 2: libtiff hands the stream to the JBIG library as it stands.
    const Entry entries[] = {{256, 4, width}, {257, 4, height}, {258, 3, 1},      {259, 3, 34661},
                             {262, 3, 0},     {266, 3, 2},      {273, 4, 0},      {277, 3, 1},
                             {278, 4, height}, {279, 4, quint32(stripe.size())}};
    const int count = int(std::size(entries));
    const quint32 dataOffset = 8 + 2 + count * 12 + 4;
    QByteArray out("II*\0", 4);
    auto put16 = [&out](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&out, &put16](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    put32(8);
    put16(quint16(count));
    for (const Entry &e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(1);
        const quint32 value = e.tag == 273 ? dataOffset : e.value;
        if (e.type == 3) {
            put16(quint16(value));
            put16(0);
        } else {
            put32(value);
        }
    }
    put32(0);
    return out + stripe;
}

// A small Windows metafile (placeable header, a rectangle), which no encoder here writes.
inline QByteArray metafile()
{
    QByteArray records;
    auto record = [&records](quint16 function, std::initializer_list<qint16> params) {
        QByteArray r(6 + 2 * int(params.size()), '\0');
        qToLittleEndian<quint32>(quint32(3 + params.size()), r.data());
        qToLittleEndian<quint16>(function, r.data() + 4);
        int i = 6;
        for (const qint16 p : params) {
            qToLittleEndian<qint16>(p, r.data() + i);
            i += 2;
        }
        records += r;
    };
    record(0x020B, {0, 0});           // window origin
    record(0x020C, {30, 40});         // window extent
    record(0x041B, {25, 30, 5, 10});  // rectangle
    record(0x0000, {});               // end
    QByteArray header(18, '\0');
    qToLittleEndian<quint16>(1, header.data());
    qToLittleEndian<quint16>(9, header.data() + 2);
    qToLittleEndian<quint16>(0x0300, header.data() + 4);
    qToLittleEndian<quint32>(quint32((18 + records.size()) / 2), header.data() + 6);
    qToLittleEndian<quint32>(7, header.data() + 12);
    QByteArray placeable(22, '\0');
    qToLittleEndian<quint32>(0x9AC6CDD7, placeable.data());
    qToLittleEndian<qint16>(40, placeable.data() + 10);
    qToLittleEndian<qint16>(30, placeable.data() + 12);
    qToLittleEndian<quint16>(96, placeable.data() + 14);
    quint16 sum = 0;
    for (int i = 0; i < 20; i += 2)
        sum ^= qFromLittleEndian<quint16>(placeable.constData() + i);
    qToLittleEndian<quint16>(sum, placeable.data() + 20);
    return placeable + header + records;
}

inline quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The sample with a header asking for an enormous picture; nothing when the format's header
// was not found.
inline std::optional<QByteArray> withHugeSize(const QString &format, QByteArray b)
{
    auto be32 = [&b](qsizetype at, quint32 v) { qToBigEndian<quint32>(v, b.data() + at); };
    auto le16 = [&b](qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, b.data() + at); };
    auto le32 = [&b](qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, b.data() + at); };
    const QByteArray tail = b.right(200);
    if (format == QLatin1String("png")) {
        be32(16, 65535);
        be32(20, 65535);
        be32(29, crc32(b.mid(12, 17)));
    } else if (format == QLatin1String("jpg")) {
        qsizetype sof = b.indexOf(QByteArray("\xff\xc0", 2));
        if (sof < 0)
            sof = b.indexOf(QByteArray("\xff\xc2", 2));
        if (sof < 0)
            return std::nullopt;
        qToBigEndian<quint16>(65500, b.data() + sof + 5);
        qToBigEndian<quint16>(65500, b.data() + sof + 7);
    } else if (format == QLatin1String("gif")) {
        le16(6, 65535);
        le16(8, 65535);
        // The image descriptor follows the global colour table and any extension blocks.
        qsizetype at = 13 + ((quint8(b.at(10)) & 0x80) ? 3 * (2 << (quint8(b.at(10)) & 7)) : 0);
        while (at + 1 < b.size() && b.at(at) == '!') {
            at += 2;
            while (at < b.size() && b.at(at) != 0)
                at += 1 + quint8(b.at(at));
            ++at;
        }
        if (at + 9 > b.size() || b.at(at) != ',')
            return std::nullopt;
        le16(at + 5, 65535);
        le16(at + 7, 65535);
    } else if (format == QLatin1String("bmp")) {
        le32(18, 100000);
        le32(22, 100000);
    } else if (format == QLatin1String("ico")) {
        const quint32 offset = qFromLittleEndian<quint32>(b.constData() + 18);
        if (offset + 12 > quint32(b.size()))
            return std::nullopt;
        if (b.mid(offset, 4) == "\x89PNG") {
            be32(offset + 16, 65535);
            be32(offset + 20, 65535);
            be32(offset + 29, crc32(b.mid(offset + 12, 17)));
        } else {
            le32(offset + 4, 100000);
            le32(offset + 8, 200000);
        }
    } else if (format == QLatin1String("tif")) {
        const quint32 ifd = qFromLittleEndian<quint32>(b.constData() + 4);
        const int n = qFromLittleEndian<quint16>(b.constData() + ifd);
        for (int k = 0; k < n; ++k) {
            const qsizetype e = ifd + 2 + 12 * k;
            const quint16 tag = qFromLittleEndian<quint16>(b.constData() + e);
            if (tag == 256 || tag == 257) {
                le16(e + 2, 4);
                le32(e + 4, 1);
                le32(e + 8, 100000);
            }
        }
    } else if (format == QLatin1String("tga")) {
        le16(12, 65535);
        le16(14, 65535);
    } else if (format == QLatin1String("pcx")) {
        le16(8, 65535);
        le16(10, 65535);
    } else if (format == QLatin1String("wbmp")) {
        b = QByteArray("\x00\x00\x8f\xff\xff\x7f\x8f\xff\xff\x7f", 10) + tail;
    } else if (format == QLatin1String("ras")) {
        be32(4, 100000);
        be32(8, 100000);
    } else if (format == QLatin1String("ppm")) {
        b = QByteArray("P6\n100000 100000\n255\n") + tail;
    } else if (format == QLatin1String("pgx")) {
        b = QByteArray("PG ML + 16 100000 100000\n") + tail;
    } else if (format == QLatin1String("jp2") || format == QLatin1String("j2k")) {
        const qsizetype siz = b.indexOf(QByteArray("\xff\x51", 2));
        if (siz < 0)
            return std::nullopt;
        be32(siz + 6, 100000);
        be32(siz + 10, 100000);
    } else if (format == QLatin1String("wmf")) {
        le16(10, 32767);
        le16(12, 32767);
        le16(14, 1);
        quint16 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum ^= qFromLittleEndian<quint16>(b.constData() + i);
        le16(20, sum);
    } else {
        return std::nullopt;
    }
    return b;
}

// Writes a sound sample of format with ImageMagick's convert (coder: the convert prefix).
inline QByteArray sample(const QString &folder, const QString &format, const QStringList &options = {})
{
    const QString source = QDir(folder).filePath(QStringLiteral("sample-source.png"));
    QImage picture(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 8, 200 - x * 4));
    if (!picture.save(source))
        return {};
    const QString target = QDir(folder).filePath(QStringLiteral("sample.") + format);
    QFile::remove(target);
    QProcess convert;
    convert.start(QStandardPaths::findExecutable(QStringLiteral("convert")),
                  QStringList{source, QStringLiteral("-depth"), QStringLiteral("8")} + options + QStringList{target});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0)
        return {};
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every damaged case; *missing names the samples that could not be written.
inline QList<Case> cases(const QString &folder, QStringList *missing)
{
    struct Format
    {
        QString name;
        QString suffix;
        QStringList options;
    };
    const QList<Format> formats{
        {QStringLiteral("png"), QStringLiteral("png"), {}},
        {QStringLiteral("jpg"), QStringLiteral("jpg"), {}},
        {QStringLiteral("gif"), QStringLiteral("gif"), {}},
        {QStringLiteral("bmp"), QStringLiteral("bmp"), {}},
        {QStringLiteral("ico"), QStringLiteral("ico"), {}},
        {QStringLiteral("tif"), QStringLiteral("tif"), {QStringLiteral("-compress"), QStringLiteral("LZW")}},
        {QStringLiteral("fax tif"), QStringLiteral("tif"), {QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4")}},
        {QStringLiteral("tga"), QStringLiteral("tga"), {QStringLiteral("-compress"), QStringLiteral("RLE")}},
        {QStringLiteral("pcx"), QStringLiteral("pcx"), {}},
        {QStringLiteral("wbmp"), QStringLiteral("wbmp"), {}},
        {QStringLiteral("ras"), QStringLiteral("ras"), {}},
        {QStringLiteral("ppm"), QStringLiteral("ppm"), {}},
        {QStringLiteral("jp2"), QStringLiteral("jp2"), {}},
        {QStringLiteral("j2k"), QStringLiteral("j2k"), {}},
        {QStringLiteral("pgx"), QStringLiteral("pgx"), {}},
        {QStringLiteral("wmf"), QStringLiteral("wmf"), {}},
        {QStringLiteral("jbg"), QStringLiteral("jbg"), {QStringLiteral("-monochrome")}},
    };
    QList<Case> result;
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (const Format &f : formats) {
        const QByteArray good = f.suffix == QLatin1String("wmf") ? metafile() : sample(folder, f.suffix, f.options);
        if (good.size() < 16) {
            missing->append(f.name);
            continue;
        }
        result.append({f.name + QStringLiteral(" cut in half"), f.suffix, good.left(good.size() / 2)});
        result.append({f.name + QStringLiteral(" header only"), f.suffix, good.left(qMin<qsizetype>(good.size() - 1, 24))});
        for (int variant = 1; variant <= 3; ++variant) {
            QByteArray flipped = good;
            for (int k = 0; k < 2 * variant; ++k) {
                const qsizetype at = qsizetype(next() % quint32(flipped.size()));
                flipped[at] = char(flipped.at(at) ^ (1 << (next() % 8)));
            }
            result.append({f.name + QStringLiteral(" bits flipped %1").arg(variant), f.suffix, flipped});
        }
        if (f.suffix == QLatin1String("jbg")) {
            result.append({f.name + QStringLiteral(" asking for 137 GB"), f.suffix, hugeJbig(), true});
            result.append({QStringLiteral("JBIG-compressed tif asking for 137 GB"), QStringLiteral("tif"),
                           jbigTiff(hugeJbig()), true});
        } else if (const std::optional<QByteArray> huge = withHugeSize(f.suffix, good)) {
            // An icon's directory cannot ask for more than 256 x 256 pixels, only the picture
            // inside it can: a reader that goes by the directory may still draw something.
            const bool refused = f.suffix != QLatin1String("ico");
            result.append({f.name + QStringLiteral(" with an enormous size"), f.suffix, *huge, refused});
        }
    }
    return result;
}

} // namespace DamagedPictures
