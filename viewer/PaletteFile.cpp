/*
 * Reads and writes palette files with a fixed 24-byte header followed by four-byte entries. read()
 * opens the file, checks its size, then its header, and takes only as many entries as the header,
 * the chunk and the file all bear out. A refusal sets error and leaves colours empty, while a
 * mismatch in the counts only sets warning. write() lays out the same header and hands the
 * finished bytes to DurableFile in one call.
 */
#include "PaletteFile.h"

#include "ContainedFile.h"
#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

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
    // The name the user picked may be a link; what it leads to must be a regular file.
    int code = 0;
    unsigned mode = 0;
    const int fd = ContainedFile::openRegularDescriptor(QFile::encodeName(path), true, &code, &mode);
    if (fd < 0) {
        // A negative descriptor with code still 0 means that the file was refused for not being a
        // regular one.
        result.error = code != 0
            ? QStringLiteral("تعذر فتح ملف الألوان: %1").arg(QString::fromLocal8Bit(std::strerror(code)))
            : QStringLiteral("ملف الألوان «%1» ليس ملفا عاديا، فلم يفتح").arg(QDir::toNativeSeparators(path));
        return result;
    }
    // The size is asked of the open descriptor, not of the path, so it belongs to the very file
    // that is read.
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || st.st_size > MaxFileBytes) {
        ::close(fd);
        result.error = QStringLiteral("ملف الألوان أكبر من أن يكون لوحة ألوان!");
        return result;
    }
    QFile file;
    // From a successful open on, QFile closes the descriptor; the earlier exits must close it
    // themselves.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        result.error = QStringLiteral("تعذر فتح ملف الألوان: %1").arg(file.errorString());
        return result;
    }
    // No more than the size checked: the file may grow meanwhile.
    const QByteArray bytes = file.read(st.st_size);
    // The 24-byte minimum also keeps the reads at offsets 16 and 22 inside the data.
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
    // The chunk size includes four bytes for version and count: 68 gives (68 − 4) / 4 = 16
    // entries. A size below 4 counts as none instead of wrapping round.
    const int inChunk = int((chunk >= 4 ? chunk - 4 : 0) / 4);
    const int inFile = (bytes.size() - 24) / 4;
    // With 16 declared, 16 in the chunk and a file of 56 bytes, (56 − 24) / 4 = 8 entries are
    // read, with a warning.
    const int count = std::min({declared, inChunk, inFile});
    if (count != declared || inChunk != declared)
        result.warning = QStringLiteral("تنبيه: عدد الألوان لا يطابق ما في الملف");
    for (int i = 0; i < count; ++i) {
        const int at = 24 + i * 4;
        // The quint8 casts stop bytes from 0x80 up being sign-extended into the other channels.
        // The fourth byte is skipped.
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
    // Counts the form name, the chunk's header and its data: 256 colours give 4 + 8 + 1028 = 1040,
    // in a file of 1048 bytes.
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
