#include "DataFiles.h"

#include "Cp1256.h"
#include "FileBytes.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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
    // In place, never by replacing the file: a workstation holding the card-counter lock keeps
    // a record lock on this very file, and a renamed-in file would carry no lock, letting a
    // second workstation take it at the same time. The byte is written before the file is
    // cut to one byte, so a reader never sees it empty.
    const QByteArray path = QFile::encodeName(filePath);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    if (ok) {
        ok = ::pwrite(fd, &value, 1, 0) == 1 && ::ftruncate(fd, 1) == 0 && ::fsync(fd) == 0;
        const int savedErrno = errno;
        ::close(fd); // an open file description of our own: other descriptions' record locks stay
        errno = savedErrno;
    }
    if (!ok && error)
        *error = QStringLiteral("تعذر حفظ الملف %1: %2")
                     .arg(QDir::toNativeSeparators(filePath), QString::fromLocal8Bit(std::strerror(errno)));
    return ok;
}

} // namespace DataFiles
