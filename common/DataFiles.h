#pragma once

#include <QString>
#include <optional>

// The small fixed-size files beside the databases: the 4-byte numbers "CDSer.da"
// (current volume) and "CDSize.da~" (volume size limit), the 560-byte company name
// "SCons2.dat", the empty "SCons.dat" and the one-byte card-counter lock "LK.txt".
// Every write replaces the file through a temporary file in the same folder, except the lock
// byte, which is written in place (see writeLockByte).
namespace DataFiles {

inline constexpr char CurrentVolumeFile[] = "CDSer.da";
inline constexpr char VolumeSizeFile[] = "CDSize.da~";
inline constexpr char CompanyFile[] = "SCons2.dat";
inline constexpr char EmptyMarkerFile[] = "SCons.dat";
inline constexpr char LockFile[] = "LK.txt";
inline constexpr char AgenciesFile[] = "Agencies.dat";
inline constexpr int CompanySize = 560;

// A 32-bit little-endian number; missing or shorter than 4 bytes -> nullopt.
std::optional<quint32> readNumber(const QString &filePath);
bool writeNumber(const QString &filePath, quint32 value, QString *error = nullptr);

// Company name: zero-terminated text in a 560-byte block (at most 559 bytes of text).
QString readCompany(const QString &filePath);
bool writeCompany(const QString &filePath, const QString &name, QString *error = nullptr);

// Re-creates an empty file.
bool writeEmpty(const QString &filePath, QString *error = nullptr);

// The lock byte: 'A' free, 'B' taken; nullopt when missing or empty.
std::optional<char> readLockByte(const QString &filePath);
// Writes the byte into the existing file (created when missing; the folder must exist) and
// leaves the file exactly one byte long. The file keeps its identity, so record locks that
// workstations hold on it stay in force.
bool writeLockByte(const QString &filePath, char value, QString *error = nullptr);

} // namespace DataFiles
