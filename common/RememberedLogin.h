#pragma once

#include <QString>

// "COM/CUSR.txt": the 50-byte file that remembers the name of the last user who logged in
// on this workstation: the name (code page 1256, at most 46 bytes), "***", a zero byte,
// zero filler. It never holds a password.
namespace RememberedLogin {

inline constexpr int Size = 50;
inline constexpr int MaxNameBytes = 46;

// The remembered name; empty when the file is missing, unreadable or holds no "***".
QString read(const QString &filePath);
bool write(const QString &filePath, const QString &name, QString *error = nullptr);

} // namespace RememberedLogin
