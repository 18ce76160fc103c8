#include "PaletteFile.h"

#include "DurableFile.h"

#include <QFile>
#include <QtEndian>

namespace PaletteFile {

namespace {
quint32 le32(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}
} // namespace

Read read(const QString &path)
{
    Read result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = QStringLiteral("تعذر فتح ملف الألوان: %1").arg(file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 24 || !bytes.startsWith("RIFF") || bytes.mid(8, 8) != "PAL data") {
        result.error = QStringLiteral("محتوى الملف ليس لوحة ألوان!");
        return result;
    }
    const int declared = le16(bytes, 22);
    if (declared > 256) {
        result.error = QStringLiteral("عدد الألوان أكثر من 256!");
        return result;
    }
    const quint32 chunk = le32(bytes, 16);
    const int inChunk = int((chunk >= 4 ? chunk - 4 : 0) / 4);
    const int inFile = (bytes.size() - 24) / 4;
    const int count = std::min({declared, inChunk, inFile});
    if (count != declared || inChunk != declared)
        result.warning = QStringLiteral("تنبيه: عدد الألوان لا يطابق ما في الملف");
    for (int i = 0; i < count; ++i) {
        const int at = 24 + i * 4;
        result.colours.append(quint32(quint8(bytes[at])) << 16 | quint32(quint8(bytes[at + 1])) << 8 | quint8(bytes[at + 2]));
    }
    return result;
}

QString write(const QString &path, const QList<quint32> &colours)
{
    if (colours.size() > 256)
        return QStringLiteral("عدد الألوان أكثر من 256!");
    QByteArray bytes;
    const auto put32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    const auto put16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    const quint32 dataSize = 4 + 4 * quint32(colours.size());
    bytes.append("RIFF");
    put32(4 + 8 + dataSize);
    bytes.append("PAL data");
    put32(dataSize);
    put16(0x0300);
    put16(quint16(colours.size()));
    for (const quint32 c : colours) {
        bytes.append(char(c >> 16));
        bytes.append(char(c >> 8));
        bytes.append(char(c));
        bytes.append(char(0));
    }
    QString error;
    if (!DurableFile::replace(path, bytes, &error))
        return QStringLiteral("تعذر كتابة ملف الألوان: %1").arg(error);
    return {};
}

} // namespace PaletteFile
