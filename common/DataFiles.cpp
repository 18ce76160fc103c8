#include "DataFiles.h"

#include "Cp1256.h"
#include "FileBytes.h"

#include <QtEndian>

namespace DataFiles {

std::optional<quint32> readNumber(const QString &filePath)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, 4);
    if (file.status != FileBytes::ReadStatus::Ok || file.bytes.size() < 4)
        return std::nullopt;
    return qFromLittleEndian<quint32>(file.bytes.constData());
}

bool writeNumber(const QString &filePath, quint32 value, QString *error)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<quint32>(value, bytes.data());
    return FileBytes::replace(filePath, bytes, error);
}

QString readCompany(const QString &filePath)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, CompanySize);
    if (file.status != FileBytes::ReadStatus::Ok)
        return {};
    return Cp1256::decodeZeroTerminated(file.bytes);
}

bool writeCompany(const QString &filePath, const QString &name, QString *error)
{
    QByteArray bytes = Cp1256::encodeFitting(name, CompanySize - 1);
    bytes.append(CompanySize - bytes.size(), '\0');
    return FileBytes::replace(filePath, bytes, error);
}

bool writeEmpty(const QString &filePath, QString *error)
{
    return FileBytes::replace(filePath, QByteArray(), error);
}

std::optional<char> readLockByte(const QString &filePath)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, 1);
    if (file.status != FileBytes::ReadStatus::Ok || file.bytes.isEmpty())
        return std::nullopt;
    return file.bytes.at(0);
}

bool writeLockByte(const QString &filePath, char value, QString *error)
{
    return FileBytes::replace(filePath, QByteArray(1, value), error);
}

} // namespace DataFiles
