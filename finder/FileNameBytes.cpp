/*
 * Turns a name's raw bytes into text to show and tells whether that text still leads back to the
 * file; where it does not, the bytes themselves have to be kept.
 */
#include "FileNameBytes.h"

#include "Cp1256.h"

#include <QFile>
#include <QByteArrayView>

namespace FileNameBytes {

QString toText(const QByteArray &bytes)
{
    if (!isUtf8(bytes))
        return Cp1256::decode(bytes);
    // QString::fromUtf8 drops a leading byte-order mark, which is part of the name here.
    QByteArrayView rest(bytes);
    QString text;
    // Each leading mark is put back by hand: EF BB BF 61 becomes U+FEFF and "a", which encode to
    // the same four bytes.
    while (rest.startsWith("\xef\xbb\xbf")) {
        text += QChar(0xfeff);
        rest = rest.sliced(3);
    }
    return text + QString::fromUtf8(rest);
}

bool isUtf8(const QByteArray &bytes)
{
    return QByteArrayView(bytes).isValidUtf8();
}

bool isExact(const QString &text, const QByteArray &bytes)
{
    return QFile::encodeName(text) == bytes;
}

QByteArray localPath(const QString &text, const QByteArray &localPath)
{
    return localPath.isEmpty() ? QFile::encodeName(text) : localPath;
}

} // namespace FileNameBytes
