/*
 * Stores one name in a small fixed-size file and reads it back, using a marker to find where the
 * name ends.
 */
#include "RememberedLogin.h"

#include "Cp1256.h"
#include "FileBytes.h"

namespace {

constexpr char Marker[] = "***";

} // namespace

namespace RememberedLogin {

QString read(const QString &filePath)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, Size);
    if (file.status != FileBytes::ReadStatus::Ok)
        return {};
    QByteArrayView text(file.bytes);
    const qsizetype zero = text.indexOf('\0');
    if (zero >= 0)
        text = text.first(zero);
    const qsizetype marker = text.indexOf(QByteArrayView(Marker));
    if (marker < 0)
        return {};
    return Cp1256::decode(text.first(marker));
}

bool write(const QString &filePath, const QString &name, QString *error)
{
    QByteArray bytes = Cp1256::encodeFitting(name, MaxNameBytes);
    bytes += Marker;
    // A name of 46 bytes plus the 3 of the marker makes 49, which still leaves one zero byte.
    bytes.append(Size - bytes.size(), '\0');
    return FileBytes::replace(filePath, bytes, error);
}

} // namespace RememberedLogin
